// Marking contacts of an award in the award in depth: the marks file, the counting, the lists of
// submitted, confirmed and blocked contacts and the standings row, through the window's actions.
#include "forms/awardunitsform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "forms/standingsform.h"
#include "forms/standingsmodel.h"
#include "tests/forms/formfixture.h"
#include "tests/forms/fourcontactlog.h"
#include "tests/ui/textfit.h"
#include "userlog/logimport.h"
#include "userlog/logloader.h"

namespace {

// As the file holds them: by award, then date and time.
constexpr const char* kSubmittedLines =
    "28;OE3XYZ;31.12.2023;2359;40m;CW;eingereicht\r\n"
    "28;DL1ABC;15.03.2024;1304;20m;SSB;eingereicht\r\n";
constexpr const char* kBlockedLine = "28;F5AAA;29.02.2020;1200;80m;CW;gesperrt\r\n";

class AwardMarksFormTest : public SampleListTest {
 protected:
  void SetUp() override {
    SampleListTest::SetUp();
    Put("log.adi", kFourContactLog);
    ASSERT_TRUE(ImportLog("log.adi").Result.Ok());
    Put("Zaehlregeln.txt", "28;*;;;;N;;dxcc;;;card\r\n");
  }
  template <class W>
  static W* Child(QWidget* form, const char* name) {
    W* w = form->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static QStringList Column(const QTableWidget* t, int column) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << t->item(r, column)->text();
    return out;
  }
  // Shows the page and selects the rows whose first cell is one of `firsts`.
  static void Select(TAwardUnitsForm* form, const char* page, const QStringList& firsts) {
    auto* table = Child<QTableWidget>(form, page);
    Child<QTabWidget>(form, "Pages")->setCurrentWidget(table);
    table->clearSelection();
    for (int r = 0; r < table->rowCount(); ++r) {
      if (!firsts.contains(table->item(r, 0)->text())) continue;
      table->selectionModel()->select(table->model()->index(r, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  static void Click(TAwardUnitsForm* form, const char* button) {
    QTest::mouseClick(Child<QPushButton>(form, button), Qt::LeftButton);
  }
  // The marks file without its comment lines.
  static std::string MarkLines() {
    std::string out;
    const std::string all = Content(kMarkFile);
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find('\n', at);
      const std::string line = all.substr(at, end == std::string::npos ? end : end + 1 - at);
      if (line[0] != '#') out += line;
      at = end == std::string::npos ? all.size() : end + 1;
    }
    return out;
  }
  // The verdict and the mark shown for a call on the contacts page.
  static QString ReasonOf(TAwardUnitsForm* form, const QString& call) {
    auto* t = Child<QTableWidget>(form, "Contacts");
    const int row = int(Column(t, 0).indexOf(call));
    return row < 0 ? QString() : t->item(row, 7)->text() + "|" + t->item(row, 8)->text();
  }
  // Waits for the counting and puts the cursor on award 28.
  static void OpenAward28(TStandingsForm& form) {
    for (int i = 0; i < 500 && !form.CountingDone(); ++i) QTest::qWait(10);
    ASSERT_TRUE(form.CountingDone());
    ASSERT_EQ(StandingsCell(form, kColWorked), "3");
    auto* table = form.findChild<QTableView*>("Table");
    for (int r = 0; r < table->model()->rowCount(); ++r)
      if (table->model()->index(r, kColNr).data().toString() == "28")
        table->setCurrentIndex(table->model()->index(r, 0));
  }
  static QString StandingsCell(TStandingsForm& form, int column) {
    QAbstractItemModel* m = form.findChild<QTableView*>("Table")->model();
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->index(r, kColNr).data().toString() == "28")
        return m->index(r, column).data().toString();
    return {};
  }
};

// From the standings window: two contacts marked submitted and one blocked through the buttons
// are written to the marks file, the blocked one no longer counts (its entity is lost) in the
// window and in the standings row, the three lists show them and export as CSV; clearing the
// marks takes them out of the file and brings the figures back.
TEST_F(AwardMarksFormTest, MarksFromTheWindowAreSavedCountedAndListed) {
  TStandingsForm standings(nullptr);
  OpenAward28(standings);
  bool ran = false;
  InNextModal<TAwardUnitsForm>([&](TAwardUnitsForm* form) {
    ran = true;
    const QString blocked =
        QString::fromUtf8(VerdictText(QsoVerdict::kBlocked, LogLanguage::kGerman).data());
    Select(form, "Contacts", {"DL1ABC", "OE3XYZ"});
    Click(form, "btnEingereicht");
    Select(form, "Contacts", {"F5AAA"});
    Click(form, "btnGesperrt");
    EXPECT_EQ(MarkLines(), std::string(kBlockedLine) + kSubmittedLines);
    EXPECT_EQ(ReasonOf(form, "F5AAA"), blocked + "|gesperrt");
    EXPECT_TRUE(ReasonOf(form, "OE3XYZ").endsWith("|eingereicht"));
    EXPECT_TRUE(ReasonOf(form, "DL2XYZ").endsWith("|"));
    const QString stand = Child<QLabel>(form, "lStand")->text();
    EXPECT_TRUE(stand.contains(QString::fromUtf8("gearbeitet 2, bestätigt 1")))
        << stand.toStdString();
    EXPECT_TRUE(stand.contains("eingereicht 2")) << stand.toStdString();
    EXPECT_EQ(StandingsCell(standings, kColWorked), "2");
    EXPECT_EQ(StandingsCell(standings, kColConfirmed), "1");
    EXPECT_EQ(StandingsCell(standings, kColSubmitted), "2");
    // Each list in log order: call, date, time, band, mode, unit.
    EXPECT_EQ(Column(Child<QTableWidget>(form, "Submitted"), 0), QStringList({"OE3XYZ", "DL1ABC"}));
    EXPECT_EQ(Column(Child<QTableWidget>(form, "Confirmed"), 0), QStringList({"DL1ABC"}));
    EXPECT_EQ(Column(Child<QTableWidget>(form, "Blocked"), 0), QStringList({"F5AAA"}));
    EXPECT_EQ(Column(Child<QTableWidget>(form, "Blocked"), 5), QStringList({"227 France"}));
    Child<QTabWidget>(form, "Pages")->setCurrentWidget(Child<QTableWidget>(form, "Submitted"));
    EXPECT_TRUE(form->ExportPage(QDir::current().absoluteFilePath("eingereicht.csv")));
    EXPECT_EQ(Content("eingereicht.csv"),
              "Rufzeichen,Datum,Zeit,Band,Betriebsart,Einheit\r\n"
              "OE3XYZ,31.12.2023,23:59,40m,CW,206 Austria\r\n"
              "DL1ABC,15.03.2024,13:04,20m,SSB,230 Fed. Rep. of Germany\r\n");

    Select(form, "Blocked", {"F5AAA"});
    Click(form, "btnEntfernen");
    EXPECT_EQ(MarkLines(), kSubmittedLines);
    Select(form, "Submitted", {"DL1ABC", "OE3XYZ"});
    Click(form, "btnEntfernen");
    EXPECT_EQ(MarkLines(), "");
    EXPECT_EQ(Child<QTableWidget>(form, "Submitted")->rowCount(), 0);
    EXPECT_EQ(Child<QTableWidget>(form, "Blocked")->rowCount(), 0);
    EXPECT_EQ(Column(Child<QTableWidget>(form, "Confirmed"), 0), QStringList({"F5AAA", "DL1ABC"}));
    EXPECT_EQ(ReasonOf(form, "F5AAA").section('|', 1), "");
    EXPECT_EQ(StandingsCell(standings, kColWorked), "3");
    EXPECT_EQ(StandingsCell(standings, kColSubmitted), "0");
    form->reject();
  });
  standings.ShowCurrentAward();
  EXPECT_TRUE(ran);
}

// The standings counted anew while the award in depth is open (a log import told it): the award
// in depth keeps the log it shows and marks there, and the new counting takes the marks file.
TEST_F(AwardMarksFormTest, MarksWhileTheStandingsCountAnew) {
  TStandingsForm standings(nullptr);
  OpenAward28(standings);
  bool ran = false;
  InNextModal<TAwardUnitsForm>([&](TAwardUnitsForm* form) {
    ran = true;
    standings.Refresh();
    Select(form, "Contacts", {"F5AAA"});
    Click(form, "btnGesperrt");
    EXPECT_EQ(MarkLines(), kBlockedLine);
    EXPECT_EQ(ReasonOf(form, "F5AAA").section('|', 1), "gesperrt");
    for (int i = 0; i < 500 && !standings.CountingDone(); ++i) QTest::qWait(10);
    EXPECT_EQ(StandingsCell(standings, kColWorked), "2");
    form->reject();
  });
  standings.ShowCurrentAward();
  EXPECT_TRUE(ran);
}

// A marks file that cannot be read (a folder of that name, a damaged line) is told and left as
// it is: nothing is marked, the log is not handed new marks.
TEST_F(AwardMarksFormTest, AnUnreadableMarksFileIsNotWrittenOver) {
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "folder" : "damaged line");
    QDir().rmdir(kMarkFile);
    QFile::remove(kMarkFile);
    const std::string damaged =
        std::string(kBlockedLine) + "28;DL1ABC;32.13.2024;1304;20m;SSB;gesperrt\r\n";
    if (folder) {
      ASSERT_TRUE(QDir().mkdir(kMarkFile));
    } else {
      Put(kMarkFile, damaged);
    }
    RuleSet rules;
    LoadedLog log;
    ASSERT_TRUE(LoadRulesAndLog(rules, log).Ok());
    TAwardUnitsForm form(nullptr, {28, "Diplom 28", 25, *rules.Find(28)}, log);
    bool handed = false;
    form.OnMarksChanged = [&handed](const AwardMarks&) { handed = true; };
    QString told;
    OnNextModal([&told](QWidget* box) {
      told = box->findChild<QLabel*>("qt_msgbox_label")->text();
      box->close();
    });
    Select(&form, "Contacts", {"F5AAA"});
    EXPECT_FALSE(form.MarkSelected(QsoMark::kBlocked));
    EXPECT_TRUE(told.contains(kMarkFile)) << told.toStdString();
    EXPECT_FALSE(handed);
    if (folder) {
      EXPECT_TRUE(QFileInfo(kMarkFile).isDir());
    } else {
      EXPECT_EQ(Content(kMarkFile), damaged);
    }
    EXPECT_EQ(ReasonOf(&form, "F5AAA").section('|', 1), "");
  }
}

// On the units page only a unit of one contact is a contact to mark: the unit of two is passed
// over.
TEST_F(AwardMarksFormTest, OnTheUnitsPageOnlyUnitsOfOneContactAreMarked) {
  RuleSet rules;
  LoadedLog log;
  ASSERT_TRUE(LoadRulesAndLog(rules, log).Ok());
  TAwardUnitsForm form(nullptr, {28, "Diplom 28", 25, *rules.Find(28)}, log);
  form.OnMarksChanged = [&log](const AwardMarks& marks) { log.SetMarks(marks); };
  Select(&form, "Units", Column(Child<QTableWidget>(&form, "Units"), 0));
  ASSERT_TRUE(form.MarkSelected(QsoMark::kSubmitted));
  EXPECT_EQ(MarkLines(),
            "28;F5AAA;29.02.2020;1200;80m;CW;eingereicht\r\n"
            "28;OE3XYZ;31.12.2023;2359;40m;CW;eingereicht\r\n");
  EXPECT_EQ(Child<QTableWidget>(&form, "Submitted")->rowCount(), 2);
}

// The window with marks set cuts none of its texts (six pages, two rows of buttons; run again at
// the scales 1.5 and 2), and its picture for the gallery at the screen's scale.
TEST_F(AwardMarksFormTest, PictureWithMarks) {
  Put(kMarkFile, std::string(kSubmittedLines) + kBlockedLine);
  RuleSet rules;
  LoadedLog log;
  AwardMarks marks;
  ASSERT_TRUE(LoadRulesAndLog(rules, log, marks).Ok());
  TAwardUnitsForm form(nullptr, {28, "Diplom 28", 25, *rules.Find(28)}, log);
  Child<QTabWidget>(&form, "Pages")->setCurrentWidget(Child<QTableWidget>(&form, "Contacts"));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(CutTexts(&form).isEmpty()) << CutTexts(&form).join("; ").toStdString();
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  const QString file = QStringLiteral("awardunits-marks@%1x.png").arg(form.devicePixelRatioF());
  EXPECT_TRUE(form.grab().save(out.filePath(file)));
}

}  // namespace
