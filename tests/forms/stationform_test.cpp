#include "forms/stationform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/colorscheme.h"
#include "forms/formhelp.h"
#include "tests/app/appfixture.h"
#include "tests/forms/formfixture.h"
#include "tests/ui/textfit.h"

namespace {

using StationFormTest = AppTest;

// The fields show the file's data; OK writes what was typed, normalized, into the file.
TEST_F(StationFormTest, OkWritesTheTypedData) {
  ASSERT_TRUE(SaveStation({"DL1ABC", "Alt", "", "", ""}).Ok());
  StationData old;
  ASSERT_TRUE(LoadStation(old).Ok());
  TStationForm form(nullptr, old);
  EXPECT_EQ(form.findChild<QLineEdit*>("eRufzeichen")->text(), "DL1ABC");
  form.findChild<QLineEdit*>("eRufzeichen")->setText("dl9zzz");
  form.findChild<QLineEdit*>("eName")->setText(QString::fromUtf8("Jörg Müller"));
  form.findChild<QPlainTextEdit*>("eAnschrift")->setPlainText("Weg 1\n12345 Ort\n");
  form.findChild<QLineEdit*>("eLocator")->setText("jo62qm");
  form.accept();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  const std::string file = Content(kStationFile);
  EXPECT_NE(file.find("\r\nRufzeichen=DL9ZZZ\r\nName=J\xF6rg M\xFC"
                      "ller\r\nAnschrift=Weg 1\r\nAnschrift=12345 Ort\r\nDOK=\r\n"
                      "Locator=JO62qm\r\n"),
            std::string::npos)
      << file;
  EXPECT_EQ(form.Saved().Call, "DL9ZZZ");
}

// A field that cannot be kept, or a character the files' character set lacks, is told and the
// dialog stays open; the file is not touched.
TEST_F(StationFormTest, RefusesWhatCannotBeKept) {
  ASSERT_TRUE(SaveStation({"DL1ABC", "", "", "", ""}).Ok());
  const std::string file = Content(kStationFile);
  const struct {
    const char* field;
    const char* text;
    const char* told;
  } cases[] = {{"eLocator", "JO6", "\"JO6\" ist kein Locator (etwa JO62 oder JO62qm)."},
               {"eName", "Łukasz", "\"Łukasz\" enthält ein Zeichen, das die Dateien"}};
  for (const auto& c : cases) {
    TStationForm form(nullptr, StationData());
    form.findChild<QLineEdit*>(c.field)->setText(QString::fromUtf8(c.text));
    QString told;
    CatchMessage(told);
    form.accept();
    EXPECT_NE(form.result(), QDialog::Accepted) << c.text;
    EXPECT_TRUE(told.startsWith(QString::fromUtf8(c.told))) << told.toStdString();
    EXPECT_EQ(Content(kStationFile), file);
  }
}

// A file that is no station file is told with its line and left alone: no dialog opens on it.
TEST_F(StationFormTest, ABrokenFileIsToldAndNotOpened) {
  Put(kStationFile, "Rufzeichen=DL1ABC\r\nStrasse=Weg 1\r\n");
  QString told;
  CatchMessage(told);
  EditStationData(nullptr);
  EXPECT_EQ(told, QString::fromUtf8("Stationsdaten.txt, Zeile 2: unbekannte Angabe \"Strasse\".\n"
                                    "Die Datei bleibt, wie sie ist."));
  EXPECT_EQ(Content(kStationFile), "Rufzeichen=DL1ABC\r\nStrasse=Weg 1\r\n");
}

// The program's own window handling: its colours, F1 and "Hilfe" open its help page, no text
// is cut.
TEST_F(StationFormTest, StyledHelpAndNothingCut) {
  TApplication* app = TApplication::Instance();
  QTemporaryDir helpDir;
  app->HelpFile = helpDir.filePath("Zertano.hlp");  // no help beside it: the build's help is used
  TStationForm form(nullptr,
                    {"DL9ZZZ", "Hans Muster", "Musterweg 1\n12345 Musterstadt", "A01", "JO62qm"});
  EXPECT_EQ(form.Color(), PanelColor);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(CutTexts(&form).isEmpty()) << CutTexts(&form).join("; ").toStdString();
  for (const bool byKey : {true, false}) {
    if (byKey) {
      QTest::keyClick(form.findChild<QLineEdit*>("eName"), Qt::Key_F1);
    } else {
      form.findChild<QPushButton*>("btnhilfe")->click();
    }
    ASSERT_NE(app->HelpWindow(), nullptr);
    EXPECT_TRUE(app->HelpWindow()->isVisible());
    EXPECT_EQ(app->HelpWindow()->CurrentPage(), QString::number(kHelpStationData) + ".html");
    app->HelpCommand(HELP_QUIT, 0);
  }
  delete app->HelpWindow();
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  EXPECT_TRUE(Snapshot(&form).save(out.filePath("station.png")));
}

}  // namespace
