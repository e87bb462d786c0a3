#include "forms/changereportform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "forms/formhelp.h"
#include "tests/forms/formfixture.h"
#include "ui/controltable.h"

namespace {

using ChangeReportTest = AppTest;

ListChanges Sample() {
  ListChanges c;
  c.Compared = true;
  AwardChange added;
  added.Type = AwardChange::kNew;
  added.DipNr = 9;
  added.Name = "Zugspitze";
  AwardChange changed;
  changed.Type = AwardChange::kChanged;
  changed.DipNr = 120;
  changed.Name = "K\xFCstendiplom";
  changed.Fields = {{"Ausgeber", "DARC", "RSGB"}, {"Ausschreibung", "", "", true}};
  changed.HiddenByOwn = true;
  AwardChange gone;
  gone.Type = AwardChange::kWithdrawn;
  gone.DipNr = 13;
  gone.Name = "Alpen";
  c.Awards = {added, gone, changed};
  return c;
}

QStringList Column(QTableWidget* t, int col) {
  QStringList out;
  for (int r = 0; r < t->rowCount(); ++r) out << t->item(r, col)->text();
  return out;
}

// Rows by award number (numerically), other orders by a click on a column title; the own-award
// mark and the changed fields in their columns.
TEST_F(ChangeReportTest, RowsSortByEveryColumn) {
  TChangeReportForm form(nullptr, Sample(), "", "");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(Column(Control<QTableWidget>(&form, "Table"), 1), (QStringList{"9", "13", "120"}));
  EXPECT_EQ(
      Column(Control<QTableWidget>(&form, "Table"), 0),
      (QStringList{"neu", QString::fromUtf8("zurückgezogen"), QString::fromUtf8("geändert")}));
  EXPECT_EQ(Control<QTableWidget>(&form, "Table")->item(2, 3)->text(),
            QString::fromUtf8("Ausgeber: \"DARC\" → \"RSGB\"; Ausschreibung"));
  EXPECT_EQ(Column(Control<QTableWidget>(&form, "Table"), 4), (QStringList{"", "", "ja"}));
  QHeaderView* header = Control<QTableWidget>(&form, "Table")->horizontalHeader();
  const QPoint title(header->sectionViewportPosition(2) + header->sectionSize(2) / 2,
                     header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
  if (header->sortIndicatorOrder() == Qt::DescendingOrder) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
  }
  EXPECT_EQ(Column(Control<QTableWidget>(&form, "Table"), 2),
            (QStringList{"Alpen", QString::fromUtf8("Küstendiplom"), "Zugspitze"}));
}

// Above the rows the report file's summary line, below them where the report was saved (the
// full name of the file in the program folder), or that it was saved nowhere.
TEST_F(ChangeReportTest, ShowsTheSummaryLineAndTheSavedFile) {
  TChangeReportForm form(nullptr, Sample(), "", "Listenaenderungen-2026-12-13.txt");
  EXPECT_EQ(Control<QLabel>(&form, "lSumme")->text(),
            QString::fromUtf8("neu: 1, zurückgezogen: 1, geändert: 1, davon mit eigenem Diplom "
                              "gleicher Nummer: 1"));
  EXPECT_EQ(Control<QLabel>(&form, "lDatei")->text(),
            QString::fromUtf8("Der Bericht wurde in der Datei \"%1\" gespeichert.")
                .arg(QDir::current().absoluteFilePath("Listenaenderungen-2026-12-13.txt")));
  EXPECT_NE(ChangeReportText(Sample(), "13.12.2026 20:00")
                .find("\n" + ChangeSummaryText(Sample()) + "\n"),
            std::string::npos);
  TChangeReportForm unsaved(nullptr, Sample(), "", "");
  EXPECT_EQ(Control<QLabel>(&unsaved, "lDatei")->text(),
            QString::fromUtf8("Der Bericht wurde in keiner Datei gespeichert."));
}

// The program's own window handling, as the other dialogs have it: the form's colours, centred on
// the screen, and F1 opens its help page.
TEST_F(ChangeReportTest, StyledCentredAndF1ShowsItsHelpPage) {
  TApplication* app = TApplication::Instance();
  QTemporaryDir helpDir;
  app->HelpFile = helpDir.filePath("Zertano.hlp");  // no help beside it: the build's help is used
  TChangeReportForm form(nullptr, Sample(), "", "");
  EXPECT_EQ(form.Color(), PanelColor);
  form.resize(600, 400);  // within the test screen, which is narrower than the form
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(form.frameGeometry().center().y() - screen.center().y()), 1);
  QTest::keyClick(Control<QTableWidget>(&form, "Table"), Qt::Key_F1);
  ASSERT_NE(app->HelpWindow(), nullptr);
  EXPECT_TRUE(app->HelpWindow()->isVisible());
  EXPECT_EQ(app->HelpWindow()->CurrentPage(), QString::number(kHelpChangeReport) + ".html");
  app->HelpCommand(HELP_QUIT, 0);
  Control<QPushButton>(&form, "btnHilfe")->click();
  EXPECT_TRUE(app->HelpWindow()->isVisible());
  EXPECT_EQ(app->HelpWindow()->CurrentPage(), QString::number(kHelpChangeReport) + ".html");
  app->HelpCommand(HELP_QUIT, 0);
  delete app->HelpWindow();
}

// Without a printer the report goes to a PDF named as the report file, in the program directory.
TEST_F(ChangeReportTest, PrintingWithoutAPrinterWritesAPdf) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed";
  const ListChanges c = Sample();
  TChangeReportForm form(nullptr, c, ChangeReportText(c, "13.12.2026 20:00"),
                         "Listenaenderungen-2026-12-13.txt");
  InNextModal<QMessageBox>([](QMessageBox* box) { box->buttons().first()->click(); });
  Control<QPushButton>(&form, "btnDrucken")->click();
  ASSERT_TRUE(form.LastPdf().endsWith("/Listenaenderungen-2026-12-13.pdf"))
      << form.LastPdf().toStdString();
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {"-enc", "UTF-8", form.LastPdf(), "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString printed = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(printed.contains(QString::fromUtf8("geändert 120: Küstendiplom")))
      << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("Ausgeber: \"DARC\" -> \"RSGB\"")));
}

}  // namespace
