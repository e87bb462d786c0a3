#include "forms/standingsform.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "forms/awardunitsform.h"
#include "forms/standingsmodel.h"
#include "tests/forms/formfixture.h"
#include "tests/forms/fourcontactlog.h"
#include "tests/ui/textfit.h"
#include "userlog/logimport.h"
#include "userlog/logloader.h"

namespace {

// A contact more: Austria confirmed, Italy worked.
constexpr const char* kMoreLog =
    "<EOH>\n"
    "<CALL:6>OE1AAA <QSO_DATE:8>20240401 <TIME_ON:4>0800 <BAND:3>20m <MODE:2>CW <DXCC:3>206 "
    "<QSL_RCVD:1>Y <EOR>\n"
    "<CALL:5>I1AAA <QSO_DATE:8>20240402 <TIME_ON:4>0800 <BAND:3>20m <MODE:2>CW <DXCC:3>248 <EOR>\n";

class StandingsFormTest : public SampleListTest {
 protected:
  void SetUp() override {
    SampleListTest::SetUp();
    ImportText("log.adi", kFourContactLog);
    // Award 28 (prefix DL, 25 points needed) counts entities confirmed by card.
    Put("Zaehlregeln.txt", "28;*;;;;N;;dxcc;;;card\r\n");
  }
  void ImportText(const char* name, const char* text) {
    Put(name, text);
    ASSERT_TRUE(ImportLog(name).Result.Ok());
  }
  // Waits until the form has counted every award.
  static void WaitCounted(TStandingsForm& form) {
    for (int i = 0; i < 500 && !form.CountingDone(); ++i) QTest::qWait(10);
    ASSERT_TRUE(form.CountingDone());
  }
  static QAbstractItemModel* View(TStandingsForm& form) {
    return form.findChild<QTableView*>("Table")->model();
  }
  static QStringList Column(TStandingsForm& form, int column) {
    QStringList out;
    QAbstractItemModel* m = View(form);
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
    return out;
  }
  // The row of the award with that number, -1 when the view does not show it.
  static int RowOf(TStandingsForm& form, int number) {
    return int(Column(form, kColNr).indexOf(QString::number(number)));
  }
  static QString Cell(TStandingsForm& form, int number, int column) {
    const int row = RowOf(form, number);
    return row < 0 ? QString() : View(form)->index(row, column).data().toString();
  }
};

// The table holds every award with a rule or a prefix, with the counting's figures, closest first
// (as progress --all); a column title sorts by that column, numbers as numbers.
TEST_F(StandingsFormTest, ShowsTheFiguresClosestFirstAndSortsByAnyColumn) {
  RuleSet rules;
  LoadedLog log;
  ASSERT_TRUE(LoadRulesAndLog(rules, log).Ok());
  std::vector<AwardStanding> expected;
  ASSERT_TRUE(AllStandings(rules, log, expected));
  TStandingsForm form(nullptr);
  WaitCounted(form);
  QStringList numbers;
  for (const AwardStanding& s : expected) numbers << QString::number(s.Number);
  EXPECT_EQ(Column(form, kColNr), numbers);
  EXPECT_EQ(Cell(form, 28, kColUnit), "dxcc");
  EXPECT_EQ(Cell(form, 28, kColWorked), "3");
  EXPECT_EQ(Cell(form, 28, kColConfirmed), "2");
  EXPECT_EQ(Cell(form, 28, kColGoal), "25");
  EXPECT_EQ(Cell(form, 28, kColMissing), "23");
  EXPECT_EQ(Cell(form, 28, kColShare), "8 %");

  auto* header = form.findChild<QTableView*>("Table")->horizontalHeader();
  header->setSortIndicator(kColNr, Qt::AscendingOrder);
  std::vector<int> byNumber;
  for (const QString& n : Column(form, kColNr)) byNumber.push_back(n.toInt());
  EXPECT_TRUE(std::is_sorted(byNumber.begin(), byNumber.end()));
  EXPECT_EQ(byNumber.size(), expected.size());
  header->setSortIndicator(kColWorked, Qt::DescendingOrder);
  EXPECT_EQ(Column(form, kColWorked).front(), "3");
}

// The quick filter takes a number's beginning or a part of the name in any case; "nur offene
// Diplome" leaves out the awards whose points are reached.
TEST_F(StandingsFormTest, FiltersByNumberNameAndOpen) {
  // 30 contacts more: award 28, counting every contact toward its 25 points, is reached (and
  // so are the other awards of the prefix DL).
  std::string many = "<EOH>\n";
  for (int i = 0; i < 30; ++i) {
    const std::string call = "DL" + std::to_string(i) + "AA";
    many += "<CALL:" + std::to_string(call.size()) + ">" + call +
            " <QSO_DATE:8>20240501 <TIME_ON:4>1000 <BAND:3>20m <MODE:2>CW <EOR>\n";
  }
  ImportText("many.adi", many.c_str());
  Put("Zaehlregeln.txt", "28;*;;;;N\r\n");
  TStandingsForm form(nullptr);
  WaitCounted(form);
  const int all = View(form)->rowCount();
  ASSERT_EQ(Cell(form, 28, kColMissing), "0");
  auto* filter = form.findChild<QLineEdit*>("eFilter");
  filter->setText("28");
  for (const QString& n : Column(form, kColNr)) EXPECT_TRUE(n.startsWith("28")) << n.toStdString();
  EXPECT_GE(RowOf(form, 28), 0);
  const QString name = Cell(form, 28, kColName);
  const QString part = name.mid(1, 5);
  filter->setText(part.toUpper());
  EXPECT_GE(RowOf(form, 28), 0);
  for (const QString& n : Column(form, kColName))
    EXPECT_TRUE(n.contains(part, Qt::CaseInsensitive)) << n.toStdString();
  filter->clear();
  EXPECT_EQ(View(form)->rowCount(), all);
  const auto reached = Column(form, kColMissing).count("0");
  ASSERT_GT(reached, 0);
  form.findChild<QCheckBox*>("cbOffen")->setChecked(true);
  EXPECT_EQ(RowOf(form, 28), -1);
  EXPECT_EQ(View(form)->rowCount(), all - reached);
  for (const QString& missing : Column(form, kColMissing)) EXPECT_NE(missing, "0");
}

// The sort and the filter are taken up again when the window opens anew.
TEST_F(StandingsFormTest, SortAndFilterSurviveReopening) {
  {
    TStandingsForm form(nullptr);
    form.findChild<QLineEdit*>("eFilter")->setText("Diplom");
    form.findChild<QCheckBox*>("cbOffen")->setChecked(true);
    form.findChild<QTableView*>("Table")->horizontalHeader()->setSortIndicator(kColName,
                                                                               Qt::AscendingOrder);
    form.show();
    form.close();
  }
  EXPECT_NE(Content("Diplomstand.txt").find("sort;1;auf\r\nfilter;Diplom\r\noffen;J\r\n"),
            std::string::npos);
  TStandingsForm form(nullptr);
  auto* header = form.findChild<QTableView*>("Table")->horizontalHeader();
  EXPECT_EQ(header->sortIndicatorSection(), kColName);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(form.findChild<QLineEdit*>("eFilter")->text(), "Diplom");
  EXPECT_TRUE(form.findChild<QCheckBox*>("cbOffen")->isChecked());
}

// A view file that cannot be read opens the default view and is not written over.
TEST_F(StandingsFormTest, AnUnreadableViewFileIsLeftAlone) {
  ASSERT_TRUE(QDir().mkdir("Diplomstand.txt"));  // a folder of that name cannot be read as lines
  TStandingsForm form(nullptr);
  form.findChild<QLineEdit*>("eFilter")->setText("x");
  form.show();
  form.close();
  EXPECT_TRUE(QFileInfo("Diplomstand.txt").isDir());
}

// After a log import the open window counts anew.
TEST_F(StandingsFormTest, CountsAnewAfterAnImport) {
  TStandingsForm form(nullptr);
  WaitCounted(form);
  ASSERT_EQ(Cell(form, 28, kColConfirmed), "2");
  ImportText("more.adi", kMoreLog);
  form.Refresh();
  WaitCounted(form);
  EXPECT_EQ(Cell(form, 28, kColWorked), "4");
  EXPECT_EQ(Cell(form, 28, kColConfirmed), "3");
}

// Enter on a row shows that award in depth.
TEST_F(StandingsFormTest, EnterShowsTheAwardInDepth) {
  TStandingsForm form(nullptr);
  WaitCounted(form);
  form.findChild<QLineEdit*>("eFilter")->setText("28");
  auto* table = form.findChild<QTableView*>("Table");
  table->setCurrentIndex(table->model()->index(RowOf(form, 28), 0));
  QString title;
  InNextModal<TAwardUnitsForm>([&title](TAwardUnitsForm* units) {
    title = units->windowTitle();
    units->reject();
  });
  QTest::keyClick(table, Qt::Key_Return);
  EXPECT_TRUE(title.startsWith("Diplom 28: ")) << title.toStdString();
}

// One award in depth: its units with their state, every contact with its reason, the units to
// ask a card for, and those exported as CSV.
TEST_F(StandingsFormTest, OneAwardInDepth) {
  RuleSet rules;
  LoadedLog log;
  ASSERT_TRUE(LoadRulesAndLog(rules, log).Ok());
  AwardToCount award{28, "Diplom 28", 25, *rules.Find(28)};
  TAwardUnitsForm form(nullptr, award, log);
  auto* units = form.findChild<QTableWidget*>("Units");
  ASSERT_EQ(units->rowCount(), 3);
  QStringList states;
  for (int r = 0; r < 3; ++r) states << units->item(r, 0)->text() + "=" + units->item(r, 1)->text();
  EXPECT_TRUE(states.filter("206").first().endsWith(QString::fromUtf8("=gearbeitet")));
  EXPECT_TRUE(states.filter("230").first().endsWith(QString::fromUtf8("=bestätigt")));
  auto* contacts = form.findChild<QTableWidget*>("Contacts");
  ASSERT_EQ(contacts->rowCount(), 4);
  QStringList reasons;
  for (int r = 0; r < 4; ++r)
    reasons << contacts->item(r, 0)->text() + ":" + contacts->item(r, 7)->text();
  EXPECT_TRUE(reasons.contains(
      QString::fromUtf8("OE3XYZ:") +
      QString::fromUtf8(VerdictText(QsoVerdict::kNotConfirmed, LogLanguage::kGerman).data())))
      << reasons.join(", ").toStdString();
  auto* open = form.findChild<QTableWidget*>("Unconfirmed");
  ASSERT_EQ(open->rowCount(), 1);
  EXPECT_EQ(open->item(0, 1)->text(), "OE3XYZ");
  ASSERT_TRUE(form.ExportPage(QDir::current().absoluteFilePath("karten.csv")));
  const std::string csv = Content("karten.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Einheit,Rufzeichen,Datum,Zeit,Band,Betriebsart");
  EXPECT_NE(csv.find(",OE3XYZ,31.12.2023,23:59,40m,CW\r\n"), std::string::npos) << csv;
  EXPECT_EQ(csv, UnconfirmedCsv(log, log.Explain(award.Rule)));  // the file as the list writes it
}

// The standings exported as CSV are the rows as the view shows them.
TEST_F(StandingsFormTest, ExportsTheRowsShown) {
  TStandingsForm form(nullptr);
  WaitCounted(form);
  form.findChild<QLineEdit*>("eFilter")->setText("28");
  ASSERT_TRUE(form.ExportTo(QDir::current().absoluteFilePath("stand.csv")));
  const std::string csv = Content("stand.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "Nr,Name,Einheit,gearbeitet,bestaetigt,zaehlt,Ziel,fehlt");
  EXPECT_NE(csv.find("\r\n28,"), std::string::npos);
  EXPECT_NE(csv.find(",dxcc,3,2,2,25,23\r\n"), std::string::npos) << csv;
  EXPECT_EQ(size_t(std::count(csv.begin(), csv.end(), '\n')), size_t(View(form)->rowCount() + 1));
}

// No text of the two windows is cut (the test runs again at the screen scales 1.5 and 2, see the
// test list), and their pictures for the gallery at that scale.
// What a contact is good for: typed while the counting runs, answered once it is done; the award
// counting DL stations lists a station of the log as counted, a new one as new, new ones first;
// a band no band has is told, not listed.
TEST_F(StandingsFormTest, WhatAContactIsGoodFor) {
  Put("Zaehlregeln.txt", "28;DL;;;;J\r\n");
  TStandingsForm form(nullptr);
  auto* call = form.findChild<QLineEdit*>("eRufzeichen");
  auto* table = form.findChild<QTableWidget*>("NutzenTable");
  ASSERT_NE(call, nullptr);
  ASSERT_NE(table, nullptr);
  const auto rowOf28 = [table] {
    for (int r = 0; r < table->rowCount(); ++r)
      if (table->item(r, 0)->text() == "28") return r;
    return -1;
  };
  QTest::keyClicks(call, "dl1abc/p");
  WaitCounted(form);
  int row = rowOf28();
  ASSERT_GE(row, 0);
  EXPECT_EQ(table->item(row, 1)->text(), QString::fromUtf8("schon gezählt"));
  EXPECT_EQ(table->item(row, 2)->text(), "DL1ABC");

  call->setText("DL9NEW");
  row = rowOf28();
  ASSERT_GE(row, 0);
  EXPECT_EQ(table->item(row, 1)->text(), "neu");
  EXPECT_EQ(table->item(row, 2)->text(), "DL9NEW");
  for (int r = 0; r < row; ++r)
    EXPECT_NE(table->item(r, 1)->text(), QString::fromUtf8("schon gezählt"));
  EXPECT_TRUE(
      form.findChild<QLabel*>("lNutzen")->text().startsWith(QString::fromUtf8("zählt für ")));

  form.findChild<QLineEdit*>("eBand")->setText("20m;");
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_FALSE(form.findChild<QLabel*>("lNutzen")->text().isEmpty());
  call->clear();
  EXPECT_TRUE(table->isHidden());
}

TEST_F(StandingsFormTest, NoTextCutAndPictures) {
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  const auto check = [&out](const char* name, QWidget* w) {
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_TRUE(CutTexts(w).isEmpty()) << name << ": " << CutTexts(w).join("; ").toStdString();
    const QString file = QStringLiteral("%1@%2x.png").arg(name).arg(w->devicePixelRatioF());
    EXPECT_TRUE(w->grab().save(out.filePath(file)));
  };
  TStandingsForm form(nullptr);
  WaitCounted(form);
  form.findChild<QLineEdit*>("eRufzeichen")->setText("DL9NEW");
  check("standings", &form);
  RuleSet rules;
  LoadedLog log;
  ASSERT_TRUE(LoadRulesAndLog(rules, log).Ok());
  TAwardUnitsForm units(nullptr, {28, "Diplom 28", 25, *rules.Find(28)}, log);
  check("awardunits", &units);
}

}  // namespace
