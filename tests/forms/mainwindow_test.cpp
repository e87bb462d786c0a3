#include "forms/mainwindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "app/awardentry.h"
#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/awardlistactions.h"
#include "app/stationdata.h"
#include "browserqt/qvedit.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "forms/changereportform.h"
#include "forms/entryform.h"
#include "forms/formresources.h"
#include "forms/glyphs.h"
#include "forms/logimportdialog.h"
#include "forms/searchform.h"
#include "tests/support/testsupport.h"
#include "tests/ui/textfit.h"
#include "tests/ui/uitestsupport.h"
#include "ui/controltable.h"
#include "ui/flatbutton.h"
#include "ui/help.h"
#include "ui/jpegimage.h"
#include "ui/menus.h"
#include "ui/qtbridge.h"
#include "ui/uiroutines.h"
#include "userlog/logimport.h"
#include "userlog/qsofile.h"

namespace {

// The window started in a fresh program folder holding the sample published list.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    for (const char* f : {"DIPLOME.DBF", "DIPLOME.DBT"}) {
      ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/") + f, QString::fromLatin1(f)));
    }
    HaltOnSevere = false;
    window_ = std::make_unique<Tdiplomhauptwin>();
  }
  void TearDown() override {
    window_.reset();
    EXPECT_EQ(IFDResult, 0);
    ASSERT_EQ(chdir(oldDir_), 0);
  }
  int32_t AwardCount() { return Awards().DiplomFile()->LiveRecordCount(); }

  TempDir dir_;
  char oldDir_[4096] = {};
  std::unique_ptr<Tdiplomhauptwin> window_;
};

TEST_F(MainWindowTest, RightButtonsKeepTenPixelsToTheEdgeAtEveryWidth) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // Narrower than its minimum, the window stops shrinking before the buttons overlap.
  for (int asked : {700, 640, 560, 300, 900}) {
    window_->resize(asked, 606);
    QApplication::processEvents();
    const int width = window_->width();
    EXPECT_EQ(std::max(asked, window_->minimumWidth()), width);
    EXPECT_LT(Control<TSpeedButton>(window_.get(), "btnDiplomSuche")->geometry().right(),
              Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->x());
    const int row = Control<TPanel>(window_.get(), "panelUntenDiplome")->width();
    EXPECT_EQ(row - 10,
              Control<TSpeedButton>(window_.get(), "btnDiplomHilfe")->geometry().right() + 1)
        << width;
    EXPECT_EQ(Control<TSpeedButton>(window_.get(), "btnDiplomHilfe")->x(),
              Control<TSpeedButton>(window_.get(), "btnDiplomEnde")->geometry().right() + 1);
    EXPECT_EQ(Control<TSpeedButton>(window_.get(), "btnDiplomEnde")->x(),
              Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->geometry().right() + 1);
    EXPECT_EQ(Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->x(),
              Control<TProgressBar>(window_.get(), "DiplomProgressBar")->x());
    EXPECT_EQ(width - 50, Control<TPanel>(window_.get(), "panelReportTitel")->width());
    const QRect box = Control<TGradientBox>(window_.get(), "panelDipAuswertungBox")->rect();
    EXPECT_EQ(box.adjusted(4, 4, -4, -4),
              Control<TPanel>(window_.get(), "panelDipAuswertung")->geometry());
  }
}

TEST_F(MainWindowTest, ImportButtonFillsTheListAfterTheQuestion) {
  window_->show();
  ASSERT_EQ(0, AwardCount());
  // No: nothing is read.
  OnNextModal([](QWidget* box) { ButtonWithText(box, "&Nein")->click(); });
  Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->click();
  EXPECT_EQ(0, AwardCount());
  bool barSeen = false;
  OnNextModal([&](QWidget* box) {
    ButtonWithText(box, "&Ja")->click();
    QTimer::singleShot(0, [&] {
      barSeen = barSeen || Control<TProgressBar>(window_.get(), "DiplomProgressBar")->isVisible();
    });
  });
  Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->click();
  EXPECT_TRUE(barSeen);  // the window handled messages while the bar was up
  EXPECT_GT(AwardCount(), 100);
  EXPECT_FALSE(Control<TProgressBar>(window_.get(), "DiplomProgressBar")->isVisible());
}

// After an import that changed the list, the changes are shown in a dialog of their own; a
// first import (nothing to compare with) and an unchanged list show none.
TEST_F(MainWindowTest, ChangedListIsShownAfterTheImport) {
  window_->show();
  const auto import = [this](QString* reportShown) {
    OnNextModal([reportShown](QWidget* box) {
      ButtonWithText(box, "&Ja")->click();
      if (reportShown == nullptr) return;
      OnNextModal([reportShown](QWidget* report) {
        auto* form = qobject_cast<TChangeReportForm*>(report);
        if (form == nullptr) return;
        auto* table = Control<QTableWidget>(form, "Table");
        for (int c = 0; c < table->columnCount(); ++c) {
          *reportShown += table->item(0, c)->text() + "|";
        }
        *reportShown += QString::number(table->rowCount());
        Control<QPushButton>(form, "btnSchliessen")->click();
      });
    });
    Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->click();
  };
  import(nullptr);
  import(nullptr);
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  QFile table(QStringLiteral("DIPLOME.DBF"));
  ASSERT_TRUE(table.open(QIODevice::ReadWrite));
  QByteArray bytes = table.readAll();
  const int headerLen = uint8_t(bytes[8]) | (uint8_t(bytes[9]) << 8);
  int row = headerLen;
  while (bytes[row] != ' ') row += 318;
  bytes.replace(row + 1, 9, "Umbenannt");
  table.seek(0);
  table.write(bytes);
  table.close();
  QString shown;
  import(&shown);
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("geändert|"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("|Umbenannt"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Name: \""))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("||1"))) << shown.toStdString();
}

// The texts of a Qt file dialog the user reads: its labels and its buttons.
QStringList DialogTexts(QWidget* dialog) {
  QStringList texts;
  for (auto* l : dialog->findChildren<QLabel*>()) texts << l->text();
  for (auto* b : dialog->findChildren<QAbstractButton*>()) texts << b->text();
  return texts;
}

// Types a file name into a Qt file dialog's name field, as the user does.
void TypeFileName(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
}

// The popup's sheet entry prints the sheet of the award under the cursor; without a printer it
// asks where the PDF goes (Qt's file dialog, in German), with the applicant from the station
// data; the next sheet's dialog opens in the folder chosen.
TEST_F(MainWindowTest, PopupPrintsTheApplicationSheetOfTheCursorAward) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed";
  ASSERT_TRUE(TApplication::Instance()->QtTextsGerman());
  ASSERT_TRUE(SaveStation({"DL9ZZZ", "", "", "", ""}).Ok());
  window_->show();
  OnNextModal([](QWidget* box) { ButtonWithText(box, "&Ja")->click(); });
  Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->click();
  AwardRecord cursor;
  ASSERT_TRUE(Awards().ReadAward(window_->List()->CurrentAwardRef(), cursor));
  const int32_t nr = cursor.GetInt(diplom::DipNr);
  const QString name = QString::fromLatin1(cursor.Get(diplom::DName));
  const QString folder = QString::fromStdString(dir_.Path()) + "/Antraege";
  ASSERT_TRUE(QDir().mkpath(folder));
  QStringList texts;
  QString proposed;
  QString told;
  OnNextModal([&](QWidget* chooser) {
    auto* files = qobject_cast<QFileDialog*>(chooser);
    ASSERT_NE(files, nullptr) << chooser->metaObject()->className();
    texts = DialogTexts(files);
    proposed = files->findChild<QLineEdit*>("fileNameEdit")->text();
    CatchMessage(told);
    // The name typed whole, as a user may: selectFile raced the dialog's listing of the folder
    // on a busy machine.
    TypeFileName(files, folder + QStringLiteral("/antrag"));
    static_cast<QDialog*>(files)->accept();  // as the dialog's Save button does
  });
  const auto print = [this] {
    Control<TPopupMenu>(window_.get(), "popupDiplome")
        ->ItemByCaption(QStringLiteral("Diplomantrag drucken"))
        ->trigger();
  };
  print();
  EXPECT_EQ(proposed, QStringLiteral("Diplomantrag-%1.pdf").arg(nr));
  for (const char* german : {"Speichern", "Abbrechen", "Dateiname:", "Suchen in:"}) {
    EXPECT_TRUE(texts.join("|").remove('&').contains(QString::fromUtf8(german)))
        << german << ": " << texts.join("|").toStdString();
  }
  const QString pdf = window_->LastSheetPdf();
  EXPECT_EQ(pdf, folder + "/antrag.pdf");
  EXPECT_EQ(told, QString::fromUtf8("Der Diplomantrag wurde in die Datei \"%1\" geschrieben.")
                      .arg(folder + "/antrag.pdf"));
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {"-enc", "UTF-8", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString printed = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(printed.contains(name)) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("Rufzeichen")));
  EXPECT_TRUE(printed.contains(QStringLiteral("DL9ZZZ")));
  // The next sheet's dialog opens where the last one went; cancelling it writes nothing.
  QString openedIn;
  OnNextModal([&](QWidget* chooser) {
    openedIn = qobject_cast<QFileDialog*>(chooser)->directory().absolutePath();
    static_cast<QDialog*>(chooser)->reject();
  });
  print();
  EXPECT_EQ(openedIn, folder);
  EXPECT_TRUE(window_->LastSheetPdf().isEmpty());
}

// The sheet entry goes through the window's busy lock as every other action does: while another
// action's dialog is up it does nothing.
TEST_F(MainWindowTest, ThePopupsSheetEntryWaitsForTheActionUnderWay) {
  window_->show();
  OnNextModal([](QWidget* box) { ButtonWithText(box, "&Ja")->click(); });
  Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->click();
  bool busy = false;
  OnNextModal([&](QWidget* search) {
    busy = window_->Busy();
    // A note naming a PDF would mean the sheet was made: it is closed so that the test ends.
    QTimer::singleShot(3000, search, [search] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal != nullptr && modal != search) modal->close();
    });
    Control<TPopupMenu>(window_.get(), "popupDiplome")
        ->ItemByCaption(QStringLiteral("Diplomantrag drucken"))
        ->trigger();
    Control<TButton>(search, "btnabbruch")->click();
  });
  Control<TSpeedButton>(window_.get(), "btnDiplomSuche")->click();
  EXPECT_TRUE(busy);
  EXPECT_TRUE(window_->LastSheetPdf().isEmpty()) << window_->LastSheetPdf().toStdString();
}

// The popup's log entry asks for the file, reads it into the log with the progress in the
// window, and tells what it read; the rule entry opens the rule dialog of the cursor award.
TEST_F(MainWindowTest, PopupImportsALogAndOpensTheRuleDialog) {
  window_->show();
  OnNextModal([](QWidget* box) { ButtonWithText(box, "&Ja")->click(); });
  Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->click();
  QString told;
  bool progressShown = false;
  auto* bar = window_->findChild<QProgressBar*>("eFortschritt");
  ASSERT_NE(bar, nullptr);
  QStringList texts;
  OnNextModal([&](QWidget* chooser) {
    auto* files = qobject_cast<QFileDialog*>(chooser);
    ASSERT_NE(files, nullptr) << chooser->metaObject()->className();
    texts = DialogTexts(files);
    CatchMessage(told);
    // The bar is shown while the log is stored.
    QObject::connect(bar, &QProgressBar::valueChanged, [&] { progressShown |= bar->isVisible(); });
    TypeFileName(files, QStringLiteral(ADIF_DIR "/utf8.adx"));
    static_cast<QDialog*>(files)->accept();  // as the dialog's Open button does
  });
  Control<TPopupMenu>(window_.get(), "popupDiplome")
      ->ItemByCaption(QStringLiteral("Logbuch einlesen (ADIF)"))
      ->trigger();
  EXPECT_EQ(told, QString::fromUtf8("utf8.adx: 4 QSOs gelesen, 4 neu im Logbuch, 0 ergänzt, 0 neu "
                                    "bestätigt, 0 waren schon da, 0 Datensätze übersprungen."));
  EXPECT_TRUE(progressShown);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(LogQsoCount(), 4);
  // Qt's own dialog speaks German (Qt's translations are loaded at start-up).
  for (const char* german :
       {"Öffnen", "Abbrechen", "Dateiname:", "Suchen in:", "Dateien des Typs:"}) {
    EXPECT_TRUE(texts.join("|").remove('&').contains(QString::fromUtf8(german)))
        << german << ": " << texts.join("|").toStdString();
  }
  // The next log's dialog opens in the folder the last log came from; F1 and its Hilfe button
  // show the log's help page.
  QString openedIn;
  QString helpPage;
  QTemporaryDir helpDir;
  TApplication::Instance()->HelpFile = helpDir.filePath("Zertano.hlp");  // the build's help
  OnNextModal([&](QWidget* chooser) {
    openedIn = qobject_cast<QFileDialog*>(chooser)->directory().absolutePath();
    chooser->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(chooser));
    QTest::keyClick(chooser->focusWidget() ? chooser->focusWidget() : chooser, Qt::Key_F1);
    if (auto* help = TApplication::Instance()->HelpWindow()) helpPage = help->CurrentPage();
    TApplication::Instance()->HelpCommand(HELP_QUIT, 0);
    ButtonWithText(chooser, "Hilfe")->click();
    if (auto* help = TApplication::Instance()->HelpWindow()) {
      EXPECT_TRUE(help->isVisible());
      helpPage += "|" + help->CurrentPage();
    }
    TApplication::Instance()->HelpCommand(HELP_QUIT, 0);
    static_cast<QDialog*>(chooser)->reject();
  });
  Control<TPopupMenu>(window_.get(), "popupDiplome")
      ->ItemByCaption(QStringLiteral("Logbuch einlesen (ADIF)"))
      ->trigger();
  EXPECT_EQ(openedIn, QDir(QStringLiteral(ADIF_DIR)).absolutePath());
  EXPECT_EQ(helpPage, QStringLiteral("700002005.html|700002005.html"));
  delete TApplication::Instance()->HelpWindow();
  QString title;
  OnNextModal([&](QWidget* form) {
    title = form->windowTitle();
    form->close();
  });
  Control<TPopupMenu>(window_.get(), "popupDiplome")
      ->ItemByCaption(QString::fromUtf8("Zählregel und QSOs"))
      ->trigger();
  EXPECT_TRUE(title.startsWith(QString::fromUtf8("Zählregel: "))) << title.toStdString();
}

// The summary names what became of the contacts in the log: added, filled in, confirmed, there.
TEST(LogImportSummaryText, NamesMergedAndConfirmedContacts) {
  LogImportSummary s;
  s.Parsed = true;
  s.Records = 10;
  s.Stored = {.Added = 1, .Confirmed = 2, .Merged = 3, .AlreadyThere = 4, .Differing = 5};
  EXPECT_EQ(
      LogImportResultText(QStringLiteral("/tmp/lotw.adi"), s),
      QString::fromUtf8("lotw.adi: 10 QSOs gelesen, 1 neu im Logbuch, 3 ergänzt, 2 neu "
                        "bestätigt, 4 waren schon da, 0 Datensätze übersprungen.\n5 Werte weichen "
                        "vom Logbuch ab; die "
                        "des Logbuchs bleiben."));
  s.Stored.Differing = 0;
  EXPECT_FALSE(LogImportResultText(QStringLiteral("lotw.adi"), s).contains(QLatin1Char('\n')));
}

TEST_F(MainWindowTest, HiddenExportButtonDoesNothingEvenWhenShown) {
  EXPECT_FALSE(Control<TSpeedButton>(window_.get(), "btnExport")->isVisible());
  window_->show();
  Control<TSpeedButton>(window_.get(), "btnExport")->show();
  const QStringList before = QDir(".").entryList(QDir::Files);
  Control<TSpeedButton>(window_.get(), "btnExport")->click();
  QApplication::processEvents();
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  EXPECT_EQ(before, QDir(".").entryList(QDir::Files));
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(MainWindowTest, InformationPageAndPopupMenu) {
  EXPECT_EQ(QStringLiteral("Diplome (Version 3.1)"), window_->windowTitle());
  EXPECT_EQ(Control<TTabSheet>(window_.get(), "psDiplome"),
            Control<TPageControl>(window_.get(), "pcLC")->ActivePage());
  EXPECT_EQ(QSize(221, 221), Control<TImage>(window_.get(), "Image1")->pixmap().size());
  EXPECT_EQ(QString::fromLatin1(ProductAddress), Control<TLabel>(window_.get(), "Label10")->text());
  auto* heading = window_->findChild<TLabel*>("Label2");
  ASSERT_NE(nullptr, heading);
  EXPECT_EQ(QStringLiteral("Die wesentlichen Features des Programms"), heading->text());
  EXPECT_EQ(7, Control<TTabSheet>(window_.get(), "psAuswertungen")->findChildren<TShape*>().size());

  QStringList items;
  for (QAction* a : Control<TPopupMenu>(window_.get(), "popupDiplome")->actions())
    items << (a->isSeparator() ? "-" : a->text());
  // The list's own items, then the additions behind their own separator: the application sheet,
  // the log import, the counting rule, the standings and the station data.
  EXPECT_EQ(QStringList({"Neu", "Ändern", "Löschen", "-", "erweiterte Suche", "Datenbank einlesen",
                         "-", "Schließen", "-", "Diplomantrag drucken", "Logbuch einlesen (ADIF)",
                         "Zählregel und QSOs", "Diplomstand", "Eigene Stationsdaten"}),
            items);
  // "Schließen" closes the window, as the button does.
  window_->show();
  Control<TPopupMenu>(window_.get(), "popupDiplome")
      ->ItemByCaption(QStringLiteral("Schließen"))
      ->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(window_->isVisible());
}

// The window over the imported sample list.
class FilledWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(ImportList(false));
    RepositionList(*window_->List());
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Runs `act` and returns the class name of the modal window it opened (closed again with Esc),
  // or "" when none opened.
  std::string ModalOpenedBy(const std::function<void()>& act) {
    std::string seen;
    OnNextModal([&seen](QWidget* w) {
      seen = w->metaObject()->className();
      QTest::keyClick(w, Qt::Key_Escape);
    });
    act();
    QApplication::processEvents();
    return seen;
  }
};

// Every button and its popup item reach their action.
TEST_F(FilledWindowTest, EveryButtonAndMenuItemReachesItsAction) {
  const struct {
    TSpeedButton* button;
    const char* item;
    std::string modal;
  } actions[] = {
      {Control<TSpeedButton>(window_.get(), "btnDiplomNeu"), "Neu", "TDiplomEingabe"},
      {Control<TSpeedButton>(window_.get(), "btnDiplomAendern"), "Ändern", "TDiplomEingabe"},
      {Control<TSpeedButton>(window_.get(), "btnDiplomSuche"), "erweiterte Suche",
       "TDiplomSucheForm"},
      {Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen"), "Datenbank einlesen",
       "QMessageBox"}};
  for (const auto& a : actions) {
    EXPECT_EQ(a.modal, ModalOpenedBy([&] { a.button->click(); })) << a.item;
    TMenuItem* item = Control<TPopupMenu>(window_.get(), "popupDiplome")
                          ->ItemByCaption(QString::fromUtf8(a.item));
    ASSERT_NE(nullptr, item) << a.item;
    EXPECT_EQ(a.modal, ModalOpenedBy([&] { item->trigger(); })) << a.item;
  }
  // "Löschen" deletes the award under the cursor without a question, button and item alike.
  const int32_t before = AwardCount();
  Control<TSpeedButton>(window_.get(), "btnDiplomLoeschen")->click();
  EXPECT_EQ(before - 1, AwardCount());
  Control<TPopupMenu>(window_.get(), "popupDiplome")
      ->ItemByCaption(QString::fromUtf8("Löschen"))
      ->trigger();
  EXPECT_EQ(before - 2, AwardCount());
  // "Hilfe" shows the contents page.
  TApplication::Instance()->HelpFile = dir_.File("Zertano.hlp").c_str();
  Control<TSpeedButton>(window_.get(), "btnDiplomHilfe")->click();
  ASSERT_NE(nullptr, TApplication::Instance()->HelpWindow());
  EXPECT_EQ(QStringLiteral("index.html"), TApplication::Instance()->HelpWindow()->CurrentPage());
  TApplication::Instance()->HelpCommand(HELP_QUIT, 0);
  // The list's double click and Enter open the change form too.
  TStringGrid* grid = Control<TqvBrow>(window_.get(), "BrowDiplom")->Grid;
  EXPECT_EQ("TDiplomEingabe", ModalOpenedBy([&] {
              QTest::mouseDClick(grid, Qt::LeftButton, {}, grid->CellRect(2, 2).center());
            }));
  Control<TSpeedButton>(window_.get(), "btnDiplomEnde")->click();
  QApplication::processEvents();
  EXPECT_FALSE(window_->isVisible());
}

// A double click fills the form from the panel's read of the row: the award of that row, whatever
// award was read last before the click.
TEST_F(FilledWindowTest, DoubleClickOpensTheFormOnTheRowsAward) {
  TqvBrow* list = Control<TqvBrow>(window_.get(), "BrowDiplom");
  const QPoint cell = list->Grid->CellRect(2, 3).center();
  QTest::mouseClick(list->Grid, Qt::LeftButton, {}, cell);
  AwardRecord row;
  ASSERT_TRUE(Awards().ReadAward(list->CurrentRef(), row));
  // Another award is the last one read before the click.
  Awards().ForEachAward(kKeyDipNr, [&row](const AwardRecord& r) {
    return r.Get(diplom::DName) == row.Get(diplom::DName);
  });
  ASSERT_NE(Awards().DiplomCurrent().Get(diplom::DName), row.Get(diplom::DName));
  std::string shown;
  OnNextModal([&shown](QWidget* w) {
    shown = ToAnsi(Control<TqvEdit>(w, "eDName")->text());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  QTest::mouseDClick(list->Grid, Qt::LeftButton, {}, cell);
  QApplication::processEvents();
  EXPECT_EQ(shown, row.Get(diplom::DName));
}

// No handler for Enter in the quick-search field: Enter there opens the change form of the row.
TEST_F(FilledWindowTest, EnterInTheQuickSearchFieldOpensTheChangeForm) {
  Control<TqvBrow>(window_.get(), "BrowDiplom")->SearchEdit->setFocus();
  QTest::keyClicks(Control<TqvBrow>(window_.get(), "BrowDiplom")->SearchEdit, "Leucht");
  EXPECT_EQ("TDiplomEingabe", ModalOpenedBy([&] {
              QTest::keyClick(Control<TqvBrow>(window_.get(), "BrowDiplom")->SearchEdit,
                              Qt::Key_Return);
            }));
  // Esc in the list closes nothing.
  QTest::keyClick(Control<TqvBrow>(window_.get(), "BrowDiplom")->Grid, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(window_->isVisible());
}

// A start longer than the threshold shows the window while the award file is built (its bar
// moving), a quicker one only when it is ready.
TEST_F(MainWindowTest, ALongStartShowsTheWindowWhileTheListIsBuilt) {
  OnNextModal([](QWidget* box) { ButtonWithText(box, "&Ja")->click(); });
  Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->click();
  ASSERT_GT(AwardCount(), 0);
  const qint64 usual = Tdiplomhauptwin::ShowStartAfterMs;
  for (const qint64 after : {usual, qint64{0}}) {
    SCOPED_TRACE(after);
    window_.reset();
    Tdiplomhauptwin::ShowStartAfterMs = after;
    window_ = std::make_unique<Tdiplomhauptwin>();
    Tdiplomhauptwin::ShowStartAfterMs = usual;
    EXPECT_EQ(window_->isVisible(), after == 0);
    EXPECT_FALSE(Control<TProgressBar>(window_.get(), "DiplomProgressBar")->isVisible());
  }
}

// A damaged index or missing record files at start-up: the window opens with the index rebuilt
// (its progress shown in the bottom panel), the list complete and the own award kept.
TEST_F(MainWindowTest, StartsWithADamagedIndexOrMissingRecordFiles) {
  ASSERT_TRUE(ImportList(false));
  AwardEntry entry = LoadAwardForm(NewAwardRecord(), 0);
  entry[EntryField::eDName] = "Eigenes Diplom";
  ASSERT_TRUE(SaveAwardForm(entry).Saved);
  const int32_t awards = AwardCount();
  const struct {
    const char* name;
    std::function<void()> damage;
    bool rebuildShown;
  } cases[] = {
      {"import copy index overwritten",
       [] {
         QFile ix(QStringLiteral("QXDIPDT.IX"));
         ASSERT_TRUE(ix.open(QIODevice::ReadWrite));
         ix.write(QByteArray(64, '\x5A'));
       },
       true},
      {"import copy index missing", [] { ASSERT_TRUE(QFile::remove("QXDIPDT.IX")); }, true},
      {"award file missing",
       [] {
         ASSERT_TRUE(QFile::remove("QXDIPD.DAT"));
         ASSERT_TRUE(QFile::remove("QXDIPD.IX"));
       },
       false},
  };
  for (const auto& c : cases) {
    window_.reset();
    const std::vector<uint8_t> own = ReadFileBytes(dir_.File("QXDIPEIG.DAT"));
    ASSERT_FALSE(own.empty());
    c.damage();
    window_ = std::make_unique<Tdiplomhauptwin>();
    EXPECT_EQ(awards, AwardCount()) << c.name;
    EXPECT_FALSE(Control<TProgressBar>(window_.get(), "eFortschritt")->isVisible()) << c.name;
    if (c.rebuildShown) {
      EXPECT_TRUE(
          Control<TLabel>(window_.get(), "eFortschrittlabel")->text().contains("Indexaufbau Datei"))
          << c.name;
    }
    window_.reset();
    EXPECT_EQ(own, ReadFileBytes(dir_.File("QXDIPEIG.DAT"))) << c.name;
    window_ = std::make_unique<Tdiplomhauptwin>();
  }
}

TEST(Jpeg, DecodesOurPictureAndRefusesADamagedOne) {
  InitFormResources();
  QFile file(QStringLiteral(":/forms/infopicture.jpg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  QString error;
  const QImage picture = DecodeJpeg(data, &error);
  ASSERT_EQ(QSize(221, 221), picture.size()) << error.toStdString();
  // The same pixels as Qt's own reader gives, within the rounding of two IDCTs.
  const QImage reference = QImage::fromData(data, "JPG").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), reference.size());
  int worst = 0;
  for (int y = 0; y < 221; y += 7) {
    for (int x = 0; x < 221; x += 7) {
      worst = std::max(worst, std::abs(qRed(picture.pixel(x, y)) - qRed(reference.pixel(x, y))));
    }
  }
  EXPECT_LE(worst, 3);
  for (const QByteArray& bad :
       {data.left(data.size() / 2), QByteArray("not a picture"), QByteArray()}) {
    error.clear();
    EXPECT_TRUE(DecodeJpeg(bad, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST_F(MainWindowTest, WindowGrabbedToPictures) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  EXPECT_TRUE(window_->grab().save(out.filePath("mainwindow-diplome.png")));
  Control<TPageControl>(window_.get(), "pcLC")
      ->SetActivePage(Control<TTabSheet>(window_.get(), "psAuswertungen"));
  QApplication::processEvents();
  EXPECT_TRUE(window_->grab().save(out.filePath("mainwindow-auswertungen.png")));
  Control<TPageControl>(window_.get(), "pcLC")
      ->SetActivePage(Control<TTabSheet>(window_.get(), "psDiplome"));
  window_->resize(window_->minimumWidth(), 450);
  QApplication::processEvents();
  EXPECT_TRUE(window_->grab().save(out.filePath("mainwindow-narrow.png")));
}

TEST_F(MainWindowTest, WindowWithTheListGrabbedAtTwiceTheSize) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  OnNextModal([](QWidget* box) { ButtonWithText(box, "&Ja")->click(); });
  Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->click();
  QApplication::processEvents();
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  EXPECT_TRUE(window_->grab().save(out.filePath("mainwindow-list.png")));
  EXPECT_TRUE(Snapshot2x(window_.get()).save(out.filePath("mainwindow-list@2x.png")));
}

// The window as the screen shows it, in the screen's own pixels (twice as many each way at the
// scale 2), in the gallery folder: NAME@SCALEx.png.
void SaveAtScreenScale(const std::string& name, QWidget* w) {
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  const QString file = QStringLiteral("screen-%1@%2x.png")
                           .arg(QString::fromStdString(name))
                           .arg(w->devicePixelRatioF());
  EXPECT_TRUE(w->grab().save(out.filePath(file))) << file.toStdString();
}

// Every window the user meets, in the program's fonts: no caption, label, box item, grid title
// or popup item is cut by its widget. The test runs again at the screen scales 1.5 and 2
// (QT_SCALE_FACTOR, see the test list) and leaves each window's picture at that scale.
TEST_F(FilledWindowTest, NoWindowCutsItsTexts) {
  std::map<std::string, QStringList> cut;
  const auto check = [&cut](const std::string& name, QWidget* w) {
    QApplication::processEvents();
    cut[name] = CutTexts(w);
    SaveAtScreenScale(name, w);
  };
  auto* pages = Control<TPageControl>(window_.get(), "pcLC");
  check("mainwindow", window_.get());
  // The list's numbers, prefixes and dates, whole in every row shown.
  textfit::Report cells;
  textfit::CheckGridCells(cells, Control<TqvBrow>(window_.get(), "BrowDiplom")->Grid, {1, 3, 4});
  cut["list-cells"] = cells.cut;
  pages->SetActivePage(Control<TTabSheet>(window_.get(), "psAuswertungen"));
  check("mainwindow-auswertungen", window_.get());
  pages->SetActivePage(Control<TTabSheet>(window_.get(), "psDiplome"));

  auto* menu = Control<TPopupMenu>(window_.get(), "popupDiplome");
  menu->popup(window_->mapToGlobal(QPoint(100, 200)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  textfit::Report items;
  textfit::CheckMenu(items, menu, QFont(QStringLiteral("Arial"), 9));
  cut["popup"] = items.cut;
  menu->close();

  OnNextModal([&](QWidget* form) {
    check("entryform", form);
    OnNextModal([&](QWidget* memo) {
      check("memodiplom", memo);
      QTest::keyClick(Control<TMemo>(memo, "Memo1"), Qt::Key_Escape);
    });
    Control<TFlatButton>(form, "btnFilterausschreibung")->click();
    QTest::keyClick(form, Qt::Key_Escape);
  });
  Control<TSpeedButton>(window_.get(), "btnDiplomAendern")->click();

  OnNextModal([&](QWidget* search) {
    check("searchform", search);
    QTest::keyClicks(Control<TqvEdit>(search, "eName"), "Berlin");
    Control<TButton>(search, "btnstart")->click();
    check("searchform-results", search);
    Control<TButton>(search, "btnabbruch")->click();
  });
  Control<TSpeedButton>(window_.get(), "btnDiplomSuche")->click();

  OnNextModal([&](QWidget* box) {
    check("question", box);
    ButtonWithText(box, "&Nein")->click();
  });
  Control<TSpeedButton>(window_.get(), "btnDiplomEinlesen")->click();

  EXPECT_EQ(9u, cut.size());
  for (const auto& [name, texts] : cut) {
    EXPECT_TRUE(texts.isEmpty()) << name << ": " << texts.join("; ").toStdString();
  }
}

// The sort box shows every order whole, in the window's font at the box width the window gives
// it (the general substitute font and the general style's wide box parts cut "Diplomnummer").
TEST_F(FilledWindowTest, SortBoxShowsEveryOrderWhole) {
  auto* box = Control<TComboBox>(window_.get(), "SortBox");
  ASSERT_EQ(100, box->width());
  ASSERT_EQ(6, box->count());
  textfit::Report r;
  textfit::CheckCombo(r, box);
  EXPECT_TRUE(r.cut.isEmpty()) << r.cut.join("; ").toStdString();
}

// Every action of the window and its dialogs is reachable from the keyboard: a table of
// (where the focus is, the keys) and what they must start.
TEST_F(FilledWindowTest, EveryActionIsReachableFromTheKeyboard) {
  TStringGrid* grid = Control<TqvBrow>(window_.get(), "BrowDiplom")->Grid;
  auto* menu = Control<TPopupMenu>(window_.get(), "popupDiplome");
  const auto button = [this](const char* name) {
    return Control<TSpeedButton>(window_.get(), name);
  };
  // Opens the popup from the keyboard, moves down to the entry and takes it.
  const auto menuEntry = [&](Qt::Key key, Qt::KeyboardModifiers mods, const char* entry) {
    grid->setFocus();
    QTest::keyClick(grid, key, mods);
    EXPECT_TRUE(menu->isVisible());
    menu->setActiveAction(nullptr);
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(menu, Qt::Key_Down);
      if (menu->activeAction() != nullptr && menu->activeAction()->text() == entry) break;
    }
    QTest::keyClick(menu, Qt::Key_Return);
  };
  const struct {
    const char* keys;
    std::function<void()> press;
    std::string modal;
  } table[] = {
      {"grid: Enter", [&] { grid->setFocus(), QTest::keyClick(grid, Qt::Key_Return); },
       "TDiplomEingabe"},
      {"menu key, Neu", [&] { menuEntry(Qt::Key_Menu, {}, "Neu"); }, "TDiplomEingabe"},
      {"Shift+F10, erweiterte Suche",
       [&] { menuEntry(Qt::Key_F10, Qt::ShiftModifier, "erweiterte Suche"); }, "TDiplomSucheForm"},
      {"menu key, Datenbank einlesen", [&] { menuEntry(Qt::Key_Menu, {}, "Datenbank einlesen"); },
       "QMessageBox"},
      {"Neu: Space",
       [&] {
         button("btnDiplomNeu")->setFocus(), QTest::keyClick(button("btnDiplomNeu"), Qt::Key_Space);
       },
       "TDiplomEingabe"},
      {"erweiterte Suche: Enter",
       [&] {
         button("btnDiplomSuche")->setFocus(),
             QTest::keyClick(button("btnDiplomSuche"), Qt::Key_Return);
       },
       "TDiplomSucheForm"},
      {"einlesen: Space",
       [&] {
         button("btnDiplomEinlesen")->setFocus(),
             QTest::keyClick(button("btnDiplomEinlesen"), Qt::Key_Space);
       },
       "QMessageBox"},
  };
  for (const auto& t : table) EXPECT_EQ(t.modal, ModalOpenedBy(t.press)) << t.keys;

  // The tab key reaches every button of the row, from the list on.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  grid->setFocus();
  QStringList reached;
  for (int i = 0; i < 20 && window_->focusWidget() != nullptr; ++i) {
    QTest::keyClick(window_->focusWidget(), Qt::Key_Tab);
    reached << window_->focusWidget()->objectName();
  }
  for (const char* name :
       {"btnDiplomNeu", "btnDiplomAendern", "btnDiplomLoeschen", "btnDiplomSuche",
        "btnDiplomEinlesen", "btnDiplomEnde", "btnDiplomHilfe"}) {
    EXPECT_TRUE(reached.contains(QString::fromLatin1(name)))
        << name << ": " << reached.join(" ").toStdString();
  }

  // Delete in the list deletes the award under the cursor after the question; Ctrl+Tab shows
  // the other page.
  const int32_t before = AwardCount();
  // On a busy machine Alt+J was now and then dropped, and the question waited for ever: the key
  // is given three times at most, and a box still open then is closed with a failure.
  OnNextModal([](QWidget* box) {
    QPointer<QWidget> open(box);
    for (int i = 0; i < 3 && open != nullptr && open->isVisible(); ++i) {
      box->activateWindow();
      (void)QTest::qWaitForWindowActive(box, 1000);
      QTest::keyClick(box, Qt::Key_J, Qt::AltModifier);
      QTest::qWait(100);
    }
    if (open != nullptr && open->isVisible()) {
      ADD_FAILURE() << "Alt+J left the question open";
      ButtonWithText(box, "&Ja")->click();
    }
  });
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(before - 1, AwardCount());
  QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Control<TTabSheet>(window_.get(), "psAuswertungen"),
            Control<TPageControl>(window_.get(), "pcLC")->ActivePage());

  // F1 shows the window's help page; Schließen by keyboard closes the window.
  TApplication::Instance()->HelpFile = dir_.File("Zertano.hlp").c_str();
  QTest::keyClick(window_.get(), Qt::Key_F1);
  ASSERT_NE(nullptr, TApplication::Instance()->HelpWindow());
  TApplication::Instance()->HelpCommand(HELP_QUIT, 0);
  button("btnDiplomEnde")->setFocus();
  QTest::keyClick(button("btnDiplomEnde"), Qt::Key_Space);
  QApplication::processEvents();
  EXPECT_FALSE(window_->isVisible());
}

// In the dialogs: the default buttons, Esc, the mnemonics of the search form and the flat
// buttons reached with the tab key.
TEST_F(FilledWindowTest, DialogActionsAreReachableFromTheKeyboard) {
  std::map<std::string, std::string> seen;
  // The entry form: Tab to "Notiz", Space opens the text dialog; Esc there closes it. Enter in a
  // field presses OK.
  OnNextModal([&](QWidget* form) {
    auto* note = Control<TFlatButton>(form, "btnFilterNotiz");
    for (int i = 0; i < 40 && form->focusWidget() != nullptr && form->focusWidget() != note; ++i)
      QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
    seen["entry form: Tab reaches Notiz"] = form->focusWidget() == note ? "yes" : "no";
    OnNextModal([&](QWidget* memo) {
      seen["entry form: Space on Notiz"] = memo->metaObject()->className();
      QTest::keyClick(Control<TMemo>(memo, "Memo1"), Qt::Key_Escape);
    });
    QTest::keyClick(note, Qt::Key_Space);
    QTest::keyClick(Control<TqvEdit>(form, "eDName"), Qt::Key_Return);
    QApplication::processEvents();  // the dialog closes from the event loop
    seen["entry form: Enter"] = form->isVisible() ? "open" : "closed";
    if (form->isVisible()) QTest::keyClick(form, Qt::Key_Escape);
  });
  Control<TSpeedButton>(window_.get(), "btnDiplomAendern")->click();

  // The search form: Alt+S starts, Down in the grid takes a row, Enter takes it over.
  OnNextModal([&](QWidget* search) {
    search->activateWindow();  // mnemonics work in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(search));
    QTest::keyClicks(Control<TqvEdit>(search, "eName"), "Berlin");
    // A mnemonic presses its button after a short show of the press.
    auto* results = Control<TStringGrid>(search, "egrid");
    const auto filled = [results] { return !results->Cells(1, 1).trimmed().isEmpty(); };
    QTest::keyClick(Control<TqvEdit>(search, "eName"), Qt::Key_S, Qt::AltModifier);
    seen["search: Alt+S"] = QTest::qWaitFor(filled, 2000) ? "results" : "no results";
    QTest::keyClick(search, Qt::Key_N, Qt::AltModifier);
    seen["search: Alt+N"] = QTest::qWaitFor([&] { return !filled(); }, 2000) ? "cleared" : "kept";
    QTest::keyClick(search, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor(filled, 2000));
    results->setFocus();
    QTest::keyClick(results, Qt::Key_Down);
    QTest::keyClick(results, Qt::Key_Return);
    QApplication::processEvents();
    seen["search: Enter in the grid"] = search->isVisible() ? "open" : "closed";
    if (search->isVisible()) Control<TButton>(search, "btnabbruch")->click();
  });
  Control<TSpeedButton>(window_.get(), "btnDiplomSuche")->click();

  const std::map<std::string, std::string> expected = {
      {"entry form: Tab reaches Notiz", "yes"},
      {"entry form: Space on Notiz", "Tmemodiplom"},
      {"entry form: Enter", "closed"},
      {"search: Alt+S", "results"},
      {"search: Alt+N", "cleared"},
      {"search: Enter in the grid", "closed"}};
  EXPECT_EQ(expected, seen);
}

// The buttons' glyphs are drawn for the screen's pixels: at the scale 2 a glyph has twice the
// pixels each way and finer edges than its single-size picture blown up.
TEST(ButtonGlyphs, DrawnAnewForTheScreensScale) {
  for (ButtonGlyphKind kind :
       {ButtonGlyphKind::New, ButtonGlyphKind::Search, ButtonGlyphKind::Help}) {
    const QIcon glyph = ButtonGlyph(kind);
    const QImage one = glyph.pixmap(kButtonGlyphSize, 1.0).toImage();
    const QImage two = glyph.pixmap(kButtonGlyphSize, 2.0).toImage();
    ASSERT_EQ(kButtonGlyphSize, one.size());
    ASSERT_EQ(kButtonGlyphSize * 2, two.size());
    const QImage blownUp = one.scaled(two.size()).convertToFormat(two.format());
    EXPECT_NE(blownUp, two);
  }
  // On a button, the glyph is painted from the pixels of the device it is painted on.
  QWidget row;
  auto* b = new TSpeedButton(&row, "b", "Neu");
  b->Layout = TButtonLayout::blGlyphTop;
  b->SetGlyph(ButtonGlyph(ButtonGlyphKind::New), kButtonGlyphSize);
  b->resize(60, 46);
  // The band of the glyph, above the caption.
  const QImage twice = Snapshot2x(b).copy(0, 0, 120, 56);
  const QImage once = Snapshot(b).copy(0, 0, 60, 28).scaled(twice.size());
  EXPECT_NE(once.convertToFormat(twice.format()), twice);
  EXPECT_EQ(kButtonGlyphSize, b->GlyphSize());
}

// The window names the first 20 records skipped, each with line and reason, and how many more.
TEST(LogImportText, NamesTheFirstTwentySkippedAndHowManyMore) {
  LogImportSummary s;
  s.Parsed = true;
  s.Records = 2;
  s.Stored.Added = 1;
  s.Stored.AlreadyThere = 1;
  for (int line = 1; line <= 23; ++line) {
    s.Skipped.push_back(LogResult::Fail(LogError::kQsoNoCall));
    s.Skipped.back().Line = line;
  }
  const QStringList lines = LogImportResultText("/a/log.adi", s).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 23);
  EXPECT_EQ(lines[0],
            QString::fromUtf8("log.adi: 2 QSOs gelesen, 1 neu im Logbuch, 0 ergänzt, 0 neu "
                              "bestätigt, 1 waren schon da, 23 Datensätze übersprungen."));
  EXPECT_EQ(lines[1], QString::fromUtf8("23 Datensätze wurden übersprungen:"));
  EXPECT_EQ(lines[2], QString::fromUtf8("Zeile 1: QSO ohne Rufzeichen (CALL)."));
  EXPECT_EQ(lines[21], QString::fromUtf8("Zeile 20: QSO ohne Rufzeichen (CALL)."));
  EXPECT_EQ(lines[22], QString::fromUtf8("… und 3 weitere."));
}

}  // namespace
