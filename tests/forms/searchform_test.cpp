// The extended search window over real award files: the sample list imported through the
// program's own import, and generated lists of the publisher's format with own awards and notes.
#include "forms/searchform.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/awardlist.h"
#include "app/awardlistactions.h"
#include "app/colorscheme.h"
#include "app/owndata.h"
#include "app/searchwalk.h"
#include "app/textfiles.h"
#include "bench/award_sample.h"
#include "browserqt/qvedit.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "engine/strconv.h"
#include "tests/app/appfixture.h"
#include "tests/ui/uitestsupport.h"
#include "ui/animate.h"
#include "ui/controltable.h"
#include "ui/flatbutton.h"
#include "ui/qtbridge.h"
#include "ui/stringgrid.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNameColumnForTests = 2;

struct Where {
  bool Fields = true;
  bool Text = false;
  bool Note = false;
  bool Similar = false;
};

// One grid row as its four cells.
using GridRow = std::vector<std::string>;

class SearchFormTest : public AppTest {
 protected:
  void TearDown() override {
    form_.reset();
    AppTest::TearDown();
  }

  // The sample list of the repository, imported as the user imports it.
  void ImportSampleList() {
    for (const char* f : {"DIPLOME.DBF", "DIPLOME.DBT"}) {
      fs::copy_file(fs::path(SAMPLES_DIR) / f, fs::path(dir_.Path()) / f);
    }
    Import();
  }
  // A generated list of the publisher's format with own awards and own notes.
  void ImportGeneratedList(int awards) {
    SampleCounts counts;
    std::string error;
    ASSERT_TRUE(WriteSampleFiles(dir_.Path(), awards, counts, error)) << error;
    Import();
    ASSERT_EQ(Awards().DiplomFile()->LiveRecordCount(), counts.Awards());
  }
  void Import() {
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();  // as the start does: the import first saves the own awards of it
    ImportSummary s;
    ASSERT_TRUE(ImportList(false, &s));
    ASSERT_TRUE(s.TableRead);
    ASSERT_GT(s.Added, 200);
  }

  TDiplomSucheForm& Form() {
    if (!form_) form_ = std::make_unique<TDiplomSucheForm>(nullptr);
    return *form_;
  }
  static void Choose(TDiplomSucheForm& f, const QString& term, Where w) {
    Control<TCheckBox>(&f, "eDatenfeld")->SetChecked(w.Fields);
    Control<TCheckBox>(&f, "eDipText")->SetChecked(w.Text);
    Control<TCheckBox>(&f, "eEigText")->SetChecked(w.Note);
    Control<TCheckBox>(&f, "efuzzy")->SetChecked(w.Similar);
    Control<TqvEdit>(&f, "eName")->setText(term);
  }
  // Types the term, ticks the boxes and presses "Suche starten"; the search has ended on return.
  void Search(const QString& term, Where w) {
    Choose(Form(), term, w);
    ASSERT_TRUE(Control<TButton>(&Form(), "btnstart")->isEnabled());
    Control<TButton>(&Form(), "btnstart")->click();
    ASSERT_FALSE(Form().Searching());
  }
  static std::vector<GridRow> Rows(TDiplomSucheForm& f) {
    std::vector<GridRow> rows;
    for (int r = 1; r < Control<TStringGrid>(&f, "egrid")->RowCount(); ++r) {
      if (Control<TStringGrid>(&f, "egrid")->Cells(2, r).isEmpty()) continue;
      GridRow row;
      for (int c = 0; c < 4; ++c)
        row.push_back(ToAnsi(Control<TStringGrid>(&f, "egrid")->Cells(c, r)));
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<GridRow> Rows() { return Rows(Form()); }
  static int32_t NumberOf(const GridRow& row) {
    int32_t n = 0;
    return ResultCellNumber(row[1], n) ? n : 0;
  }
  std::set<int32_t> Numbers() {
    std::set<int32_t> n;
    for (const GridRow& r : Rows()) n.insert(NumberOf(r));
    return n;
  }
  static std::string Name(const GridRow& row) { return std::string(TrimBlanksRight(row[2])); }
  static std::string_view TrimBlanksRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  }
  // The grid row at a point of the grid, clicked with the mouse.
  static void ClickRow(TDiplomSucheForm& f, int row, bool twice = false) {
    const QPoint at = Control<TStringGrid>(&f, "egrid")->CellRect(2, row).center();
    ASSERT_FALSE(Control<TStringGrid>(&f, "egrid")->CellRect(2, row).isEmpty())
        << "row " << row << " not in view";
    // A double click is a click followed by the double-click event, as a real mouse gives it.
    QTest::mouseClick(Control<TStringGrid>(&f, "egrid"), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(Control<TStringGrid>(&f, "egrid"), Qt::LeftButton, {}, at);
  }
  static int RowOf(TDiplomSucheForm& f, int32_t number) {
    for (int r = 1; r < Control<TStringGrid>(&f, "egrid")->RowCount(); ++r) {
      int32_t n = 0;
      if (ResultCellNumber(ToAnsi(Control<TStringGrid>(&f, "egrid")->Cells(1, r)), n) &&
          n == number)
        return r;
    }
    return -1;
  }

  std::unique_ptr<TDiplomSucheForm> form_;
};

TEST_F(SearchFormTest, OpensIdleWithTheTermFieldFirstAndStartOnlyForATerm) {
  TDiplomSucheForm& f = Form();
  EXPECT_EQ(f.windowTitle(), "erweiterte Suche");
  EXPECT_EQ(f.size(), QSize(518, 489));
  EXPECT_EQ(f.font().family(), "Arial");
  EXPECT_EQ(f.font().pointSize(), 12);
  EXPECT_EQ(f.HelpContext, 700002002);
  EXPECT_EQ(Control<TLabel>(&f, "lCaption1")->text(), "Diplom-Datenbank");
  EXPECT_EQ(Control<TLabel>(&f, "lCaption2")->text(), "erweiterte Suche");
  EXPECT_TRUE(Control<TCheckBox>(&f, "eDatenfeld")->Checked());
  EXPECT_FALSE(Control<TCheckBox>(&f, "eDipText")->Checked());
  EXPECT_FALSE(Control<TCheckBox>(&f, "eEigText")->Checked());
  EXPECT_FALSE(Control<TCheckBox>(&f, "efuzzy")->Checked());
  EXPECT_EQ(Control<TqvEdit>(&f, "eName")->maxLength(), 255);
  for (QWidget* w : std::initializer_list<QWidget*>{
           Control<TButton>(&f, "btnstart"), Control<TButton>(&f, "btnanhalten"),
           Control<TFlatButton>(&f, "btnloesch"), Control<TButton>(&f, "btnok"),
           Control<TStringGrid>(&f, "egrid")}) {
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  }
  EXPECT_TRUE(Control<TButton>(&f, "btnneu")->isEnabled());
  EXPECT_TRUE(Control<TButton>(&f, "btnabbruch")->Cancel);
  EXPECT_EQ(Control<TButton>(&f, "btnok")->ModalResult, mrOk);
  EXPECT_EQ(Control<TButton>(&f, "BitBtn1")->ModalResult, mrCancel);
  EXPECT_EQ(Control<TButton>(&f, "btnstart")->text(), "&Suche starten");
  EXPECT_EQ(Control<TButton>(&f, "btnanhalten")->text(), "an&halten");
  EXPECT_EQ(Control<TButton>(&f, "btnneu")->text(), "&Neue Suche");
  EXPECT_EQ(Control<TAnimate>(&f, "Animate")->FrameCount(), 23);
  EXPECT_FALSE(Control<TAnimate>(&f, "Animate")->Active());
  // The grid: four titled columns of the designed widths, 18-pixel rows, row selection.
  const int widths[] = {59, 78, 195, 167};
  const char* titles[] = {"Treffer", "Nummer", "Name", "Kurztext"};
  ASSERT_EQ(Control<TStringGrid>(&f, "egrid")->ColCount(), 4);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(Control<TStringGrid>(&f, "egrid")->ColWidths(c), widths[c]);
    EXPECT_EQ(Control<TStringGrid>(&f, "egrid")->Cells(c, 0), titles[c]);
  }
  EXPECT_EQ(Control<TStringGrid>(&f, "egrid")->FixedRows(), 1);
  EXPECT_EQ(Control<TStringGrid>(&f, "egrid")->FixedCols(), 0);
  EXPECT_EQ(Control<TStringGrid>(&f, "egrid")->DefaultRowHeight(), 18);
  EXPECT_TRUE(Control<TStringGrid>(&f, "egrid")->Options() & goRowSelect);
  EXPECT_TRUE(Control<TStringGrid>(&f, "egrid")->Options() & goColSizing);

  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  EXPECT_EQ(QApplication::focusWidget(), Control<TqvEdit>(&f, "eName"));
  QTest::keyClicks(Control<TqvEdit>(&f, "eName"), "   ");
  EXPECT_FALSE(Control<TButton>(&f, "btnstart")->isEnabled());  // blanks are no term
  QTest::keyClicks(Control<TqvEdit>(&f, "eName"), "x");
  EXPECT_TRUE(Control<TButton>(&f, "btnstart")->isEnabled());
  EXPECT_TRUE(Control<TButton>(&f, "btnstart")->isDefault());
  EXPECT_FALSE(Control<TButton>(&f, "btnneu")->isDefault());
  Control<TqvEdit>(&f, "eName")->clear();
  EXPECT_FALSE(Control<TButton>(&f, "btnstart")->isEnabled());
}

TEST_F(SearchFormTest, FindsByNameWhateverIsTickedAndByTheAwardNumber) {
  ImportSampleList();
  // Only "Ausschreibung" ticked: a term of the name still finds the award.
  Search("berge-award berlin", {false, true, false, false});
  EXPECT_EQ(Numbers(), (std::set<int32_t>{58715, 98539}));
  for (const GridRow& r : Rows()) EXPECT_EQ(r[0], std::string(7, ' '));  // no hit column

  // Digits only: the award with that number, though none of its fields holds the digits.
  Control<TButton>(&Form(), "btnneu")->click();
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(2528));
  ASSERT_EQ(IFDResult, 0);
  for (const StrField field :
       {diplom::DName, diplom::DAusgeber, diplom::DAusschreibung, diplom::MVorname,
        diplom::MNachname, diplom::MLandKZ, diplom::MPLZ, diplom::MOrt, diplom::MStrasse,
        diplom::MCall, diplom::Kurztext, diplom::DPrefix}) {
    ASSERT_EQ(Awards().DiplomCurrent().Get(field).find("2528"), std::string::npos);
  }
  Search("2528", {});
  EXPECT_EQ(Numbers().count(2528), 1u);
  const GridRow row = Rows().at(static_cast<size_t>(RowOf(Form(), 2528) - 1));
  EXPECT_EQ(Name(row), "Landkreise-Trophy Berlin");
  EXPECT_EQ(row[1], "    2528");

  // With "Datenfelder" not ticked, the number is not looked at.
  Control<TButton>(&Form(), "btnneu")->click();
  Search("2528", {false, true, true, false});
  EXPECT_EQ(Numbers().count(2528), 0u);
}

TEST_F(SearchFormTest, SimilarHitsShowTheirPercentAfterTheExactOnes) {
  ImportSampleList();
  Search("DIPLON", {true, false, false, true});
  ASSERT_FALSE(Rows().empty());
  for (const GridRow& r : Rows()) {
    EXPECT_EQ(r[0], " 64%:  ") << Name(r);
    EXPECT_NE(Name(r).find("Diplom"), std::string::npos) << Name(r);
  }

  Control<TButton>(&Form(), "btnneu")->click();
  Search("BERLIN AWARD", {true, false, false, true});
  std::set<int32_t> at85;
  for (const GridRow& r : Rows()) {
    if (r[0] == " 85%:  ") at85.insert(NumberOf(r));
  }
  // "Berge-Award Berlin" twice, "Sternwarten-Award Berlin", "Städte-Award Berlin".
  EXPECT_EQ(at85, (std::set<int32_t>{58715, 98539, 48151, 32634}));

  // Exact hits carry 100 % and come first; then the similar ones, best first.
  Control<TButton>(&Form(), "btnneu")->click();
  Search("Berlin", {true, true, false, true});
  const auto rows = Rows();
  ASSERT_GT(rows.size(), 16u);
  int last = 101;
  size_t exact = 0;
  for (const GridRow& r : rows) {
    const int percent = std::stoi(r[0].substr(0, 3));
    EXPECT_LE(percent, last) << Name(r);
    EXPECT_EQ(r[0].substr(3), "%:  ");
    last = percent;
    if (percent == 100) ++exact;
  }
  EXPECT_EQ(exact, 16u);
  EXPECT_LT(exact, rows.size());
  EXPECT_EQ(ToAnsi(Control<TLabel>(&Form(), "lergebnis")->text()),
            std::string(FormatNumberPicture("######", static_cast<int32_t>(rows.size())).View()) +
                " Eintr\xE4ge");
}

TEST_F(SearchFormTest, EachStartShowsTheResultsOfThatSearchAlone) {
  ImportSampleList();
  Form().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  Search("Landkreise-Trophy Berlin", {});
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Control<TLabel>(&Form(), "lergebnis")->text(), "1 Eintrag");
  EXPECT_TRUE(Control<TFlatButton>(&Form(), "btnloesch")->isEnabled());
  EXPECT_TRUE(Control<TStringGrid>(&Form(), "egrid")->isEnabled());
  EXPECT_TRUE(Control<TButton>(&Form(), "btnneu")->isDefault());
  EXPECT_FALSE(Control<TButton>(&Form(), "btnanhalten")->isEnabled());
  ClickRow(Form(), 1);

  std::set<int32_t> first;
  for (int start = 0; start < 2; ++start) {  // started once and again: the same two
    Search("Berge-Award Berlin", {});
    ASSERT_EQ(Rows().size(), 2u) << start;
    EXPECT_EQ(Form().Results().size(), 2u);
    EXPECT_EQ(Control<TLabel>(&Form(), "lergebnis")->text(), "     2 Einträge");
    EXPECT_EQ(Numbers().size(), 2u);
    if (start == 0) first = Numbers();
    EXPECT_EQ(Numbers(), first);
    EXPECT_EQ(Control<TStringGrid>(&Form(), "egrid")->Row(), 1);
    EXPECT_FALSE(Control<TButton>(&Form(), "btnok")->isEnabled());  // no row chosen yet
  }

  ClickRow(Form(), 1);
  EXPECT_TRUE(Control<TButton>(&Form(), "btnok")->isEnabled());
  EXPECT_TRUE(Control<TButton>(&Form(), "btnok")->isDefault());
  Control<TButton>(&Form(), "btnneu")->click();
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Control<TLabel>(&Form(), "lergebnis")->text(), "");
  EXPECT_EQ(Control<TStringGrid>(&Form(), "egrid")->Row(), 1);
  EXPECT_FALSE(Control<TStringGrid>(&Form(), "egrid")->isEnabled());
  EXPECT_FALSE(Control<TButton>(&Form(), "btnok")->isEnabled());
  EXPECT_FALSE(Control<TFlatButton>(&Form(), "btnloesch")->isEnabled());
  Search("Berge-Award Berlin", {});
  EXPECT_EQ(Rows().size(), 2u);
}

// The main list of the tests: the browser engine over the award file in the order "Name", with
// the panel interface the actions use.
class ListAndSearch : public SearchFormTest {
 protected:
  void SetUp() override {
    SearchFormTest::SetUp();
    ImportSampleList();
    browser_ = std::make_unique<TKBrowser>(Awards().DiplomFile(), kKeyName, "", "", false, 10, 1);
    browser_->SetRows(10);
    panel_ = std::make_unique<BrowserListPanel>(*browser_, owner_);
  }
  void TearDown() override {
    panel_.reset();
    browser_.reset();
    SearchFormTest::TearDown();
  }
  int32_t CursorNumber() {
    const std::string row(browser_->Row(browser_->GetCurRow()).Line(1).View());
    return std::stoi(row.substr(2, 5));
  }
  // Runs "erweiterte Suche" from the main list, acting on the window while it is shown.
  void RunExtendedSearch(std::function<void(TDiplomSucheForm&)> act) {
    QWidget listWidget;
    OnNextModal([act](QWidget* modal) {
      auto* form = qobject_cast<TDiplomSucheForm*>(modal);
      ASSERT_NE(form, nullptr);
      act(*form);
      // A failed step inside leaves the window open: it is closed so that the test ends.
      if (form->isVisible() && form->ModalResult() == mrNone) form->done(mrCancel);
    });
    ExtendedSearch(&listWidget, *panel_);
  }

  AwardRowOwner owner_;
  std::unique_ptr<TKBrowser> browser_;
  std::unique_ptr<BrowserListPanel> panel_;
};

TEST_F(ListAndSearch, UebernehmenPutsTheChosenAwardUnderTheListCursorWhateverRowWasCurrent) {
  // 98539 shares its name with 58715; the list must show the one chosen.
  const struct {
    int32_t number;
    bool doubleClick;
  } choices[] = {{98539, false}, {58715, true}, {2528, false}};
  for (const auto& choice : choices) {
    for (const uint16_t cursor : {1, 5, 10}) {
      ASSERT_EQ(browser_->GoFirst(owner_), 0);
      browser_->SetCurRow(cursor);
      RunExtendedSearch([&](TDiplomSucheForm& f) {
        Choose(f, "Berlin", {});
        Control<TButton>(&f, "btnstart")->click();
        const int row = RowOf(f, choice.number);
        ASSERT_GT(row, 0);
        Control<TStringGrid>(&f, "egrid")->SetTopRow(row);
        ClickRow(f, row, choice.doubleClick);
        if (!choice.doubleClick) Control<TButton>(&f, "btnok")->click();
      });
      EXPECT_EQ(CursorNumber(), choice.number) << "from cursor row " << cursor;
    }
  }
}

// Many results: the grid scrolls, the keys move the highlighted row past the sixth one without
// losing it from view, and "Übernehmen" takes the row the user sees highlighted.
TEST_F(ListAndSearch, KeysScrollTheResultsAndUebernehmenTakesTheHighlightedRow) {
  int32_t highlighted = 0;
  RunExtendedSearch([&](TDiplomSucheForm& f) {
    Choose(f, "Berlin", {true, true, true, true});
    Control<TButton>(&f, "btnstart")->click();
    auto* grid = Control<TStringGrid>(&f, "egrid");
    if (Rows(f).size() < 12u) {
      ADD_FAILURE() << Rows(f).size() << " results";
      Control<TButton>(&f, "btnabbruch")->click();
      return;
    }
    QScrollBar* bar = nullptr;
    for (auto* b : grid->findChildren<QScrollBar*>()) {
      if (b->orientation() == Qt::Vertical) bar = b;
    }
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    ClickRow(f, 1);
    for (int i = 0; i < 10; ++i) {
      QTest::keyClick(grid, Qt::Key_Down);
      const QRect cell = grid->CellRect(kNameColumnForTests, grid->Row());
      ASSERT_TRUE(!cell.isEmpty() && grid->ClientRect().contains(cell)) << "after " << i + 1;
    }
    EXPECT_EQ(grid->Row(), 11);
    EXPECT_GT(bar->value(), 0);
    ASSERT_TRUE(ResultCellNumber(ToAnsi(grid->Cells(1, grid->Row())), highlighted));
    QTest::keyClick(grid, Qt::Key_Return);  // "Übernehmen" is the default button now
  });
  EXPECT_EQ(CursorNumber(), highlighted);
}

// Found awards deleted, then the window cancelled: the list shows none of them any more and its
// cursor award can be read.
TEST_F(ListAndSearch, DeletedFoundAwardsLeaveTheListAlsoWhenTheWindowIsCancelled) {
  SearchResults found;
  SearchAwards("BERLIN", {true, false, false, false}, found, nullptr);
  ASSERT_GT(found.size(), 1u);
  std::set<int32_t> deleted;
  for (const auto& line : found) deleted.insert(ResultNumber(line).value_or(0));
  ASSERT_TRUE(GoToFoundAward(*panel_, *deleted.begin()));
  ASSERT_EQ(deleted.count(CursorNumber()), 1u);
  RunExtendedSearch([](TDiplomSucheForm& f) {
    Choose(f, "Berlin", {});
    Control<TButton>(&f, "btnstart")->click();
    OnNextModal([](QWidget* box) { ButtonWithText(box, "&Ja")->click(); });
    Control<TFlatButton>(&f, "btnloesch")->click();
    Control<TButton>(&f, "btnabbruch")->click();
  });
  AwardRecord cursor;
  EXPECT_TRUE(Awards().ReadAward(panel_->CurrentAwardRef(), cursor));
  for (int r = 1; r <= browser_->GetRows(); ++r) {
    const std::string line(browser_->Row(r).Line(1).View());
    int32_t n = 0;
    if (line.size() >= 7 && ResultCellNumber(line.substr(2, 5), n)) {
      EXPECT_EQ(deleted.count(n), 0u) << line;
    }
  }
}

TEST_F(ListAndSearch, AbbrechenAndHilfeLeaveTheListWhereItWas) {
  ASSERT_EQ(browser_->GoFirst(owner_), 0);
  browser_->SetCurRow(3);
  const int32_t before = CursorNumber();
  for (const char* button : {"btnabbruch", "BitBtn1"}) {
    RunExtendedSearch([&](TDiplomSucheForm& f) {
      Choose(f, "Berlin", {});
      Control<TButton>(&f, "btnstart")->click();
      ClickRow(f, 1);
      f.findChild<TButton*>(button)->click();
    });
    EXPECT_EQ(CursorNumber(), before) << button;
  }
  if (TApplication::Instance()->HelpWindow() != nullptr) {
    EXPECT_EQ(TApplication::Instance()->HelpWindow()->CurrentPage(), "700002002.html");
    TApplication::Instance()->HelpCommand(HELP_QUIT, 0);
  }
}

// Closing the window while the search runs (Esc, the window's close box, "Hilfe") stops the
// search first; the window closes when the search has ended, and the list stays where it was.
TEST_F(ListAndSearch, ClosingWhileSearchingStopsTheSearchAndThenCloses) {
  ASSERT_EQ(browser_->GoFirst(owner_), 0);
  browser_->SetCurRow(4);
  const int32_t before = CursorNumber();
  const int awards = Awards().DiplomFile()->LiveRecordCount();
  const std::function<void(TDiplomSucheForm&)> closers[] = {
      [](TDiplomSucheForm& f) { QTest::keyClick(&f, Qt::Key_Escape); },
      [](TDiplomSucheForm& f) { f.close(); },
      [](TDiplomSucheForm& f) { Control<TButton>(&f, "BitBtn1")->click(); },
  };
  for (const auto& closeIt : closers) {
    int tested = -1;
    bool visibleAfterSearch = true;
    RunExtendedSearch([&](TDiplomSucheForm& f) {
      ClickRow(f, 1);  // "Übernehmen" must not be what closes it
      QTimer::singleShot(0, &f, [&f, &closeIt] {
        if (f.Searching()) closeIt(f);
      });
      Choose(f, "Berlin", {true, true, true, true});
      Control<TButton>(&f, "btnstart")->click();
      tested = f.Tested();
      QTest::qWait(20);
      visibleAfterSearch = f.isVisible();
    });
    EXPECT_GE(tested, 0);
    EXPECT_LT(tested, awards);
    EXPECT_FALSE(visibleAfterSearch);
    EXPECT_EQ(CursorNumber(), before);
  }
  if (TApplication::Instance()->HelpWindow() != nullptr) {
    TApplication::Instance()->HelpCommand(HELP_QUIT, 0);
  }
}

// While the search lets messages through, the engine is between two calls and the main window is
// blocked by the modal search window: a click in the list does not reach it, and a list that
// reads rows meanwhile does not disturb the walk.
TEST_F(ListAndSearch, TheListCannotDisturbARunningSearch) {
  SearchResults expected;
  SearchAwards("BERLIN", {true, true, true, true}, expected, nullptr);
  QWidget mainWindow;
  auto* listButton = new TButton(&mainWindow, "BrowDiplom", "Liste");
  listButton->setGeometry(0, 0, 100, 30);
  int listClicks = 0;
  listButton->OnClick = [&] { ++listClicks; };
  mainWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
  int turnsWhileSearching = 0;
  bool busySeen = false;
  OnNextModal([&](QWidget* modal) {
    auto& f = *qobject_cast<TDiplomSucheForm*>(modal);
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
      if (!f.Searching()) return;
      ++turnsWhileSearching;
      busySeen = busySeen || EngineBusy();
      // Through the window system, as a real click comes, so that modality applies.
      QTest::mouseClick(mainWindow.windowHandle(), Qt::LeftButton, {},
                        listButton->geometry().center());
      panel_->GotoKey(QuickSearchKey("Z", kKeyName), 0);  // the list reads other awards
    });
    turn.start(0);
    Choose(f, "Berlin", {true, true, true, true});
    Control<TButton>(&f, "btnstart")->click();
    EXPECT_EQ(f.Results(), expected);
    Control<TButton>(&f, "btnabbruch")->click();
  });
  ExtendedSearch(&mainWindow, *panel_);
  EXPECT_GT(turnsWhileSearching, 0);
  EXPECT_FALSE(busySeen);
  EXPECT_EQ(listClicks, 0);
  // Without the search window the same click reaches the list.
  QTest::mouseClick(mainWindow.windowHandle(), Qt::LeftButton, {}, listButton->geometry().center());
  EXPECT_EQ(listClicks, 1);
}

// Counts the rewrites of one file in a folder (written to a new file, then renamed onto it).
class RewriteCounter {
 public:
  RewriteCounter(const std::string& dir, std::string name) : name_(std::move(name)) {
    fd_ = inotify_init1(IN_NONBLOCK);
    if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~RewriteCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  int Count() {
    alignas(inotify_event) char buf[8192];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) {
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0 && name_ == e->name) ++count_;
        p += sizeof(inotify_event) + e->len;
      }
    }
    return count_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int count_ = 0;
};

TEST_F(SearchFormTest, DeletingFoundAwardsRemovesThemEverywhereAndWritesTheOwnDataOnce) {
  ImportGeneratedList(300);
  const int before = Awards().DiplomFile()->LiveRecordCount();
  Search("Schlösser", {true, false, false, false});
  const std::set<int32_t> found = Numbers();
  // What the found awards have elsewhere: imported ones with texts, own ones with notes.
  struct Traces {
    std::string text, note;
    bool own = false, imported = false;
  };
  std::vector<std::pair<int32_t, Traces>> traces;
  Awards().OpenImportFile();
  for (const int32_t n : found) {
    Traces t;
    Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(n));
    ASSERT_EQ(IFDResult, 0);
    t.text = Awards().DiplomCurrent().Get(diplom::DText);
    t.note = Awards().DiplomCurrent().Get(diplom::EText);
    t.own = Awards().DiplomCurrent().GetChar(diplom::Eigen) == 'E';
    Awards().ImportFile()->FindRec(kImportKeyDipNr, LongToKey(n));
    t.imported = IFDResult == 0;
    traces.emplace_back(n, t);
  }
  Awards().CloseImportFile();
  const auto count = [&](auto pred) {
    return std::count_if(traces.begin(), traces.end(),
                         [&](const auto& t) { return pred(t.second); });
  };
  ASSERT_GE(count([](const Traces& t) { return t.own && !t.note.empty(); }), 2);
  ASSERT_GE(count([](const Traces& t) { return t.imported && !t.text.empty(); }), 2);

  RewriteCounter ownWrites(dir_.Path(), kOwnDataFile);
  ASSERT_TRUE(ownWrites.Ok());
  // "Nein" deletes nothing.
  OnNextModal([](QWidget* box) { ButtonWithText(box, "&Nein")->click(); });
  Control<TFlatButton>(&Form(), "btnloesch")->click();
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), before);
  EXPECT_EQ(Rows().size(), found.size());

  OnNextModal([](QWidget* box) {
    EXPECT_EQ(qobject_cast<QMessageBox*>(box)->text(),
              "Gefundene Datensätze aus der Datenbank löschen?");
    ButtonWithText(box, "&Ja")->click();
  });
  Control<TFlatButton>(&Form(), "btnloesch")->click();
  EXPECT_EQ(ownWrites.Count(), 1);
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), before - static_cast<int>(found.size()));
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(Control<TButton>(&Form(), "btnok")->isEnabled());
  Awards().OpenImportFile();
  const std::string ownData = Content(kOwnDataFile);
  for (const auto& [n, t] : traces) {
    Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(n));
    EXPECT_NE(IFDResult, 0) << n;
    Awards().ImportFile()->FindRec(kImportKeyDipNr, LongToKey(n));
    EXPECT_NE(IFDResult, 0) << n;
    std::string text;
    if (!t.text.empty()) {
      EXPECT_EQ(ReadText(t.text, text), kTextNotFound) << n;
    }
    if (!t.note.empty()) {
      EXPECT_EQ(ReadText(t.note, text), kTextNotFound) << n;
    }
    EXPECT_EQ(ownData.find(";" + std::to_string(n) + ";"), std::string::npos) << n;
  }
  Awards().CloseImportFile();
  // The own awards not found are still in the own data.
  EXPECT_NE(ownData.find("Seen-Diplom Graz"), std::string::npos);
}

// A search over 100,000 awards, stopped by "an&halten" from a timer: the results found so far are
// shown and the window is ready for the next search. The window is grabbed while it searches.
TEST_F(SearchFormTest, AnhaltenDuringALongSearchShowsTheResultsSoFar) {
  ImportGeneratedList(100000);
  const int awards = Awards().DiplomFile()->LiveRecordCount();
  TDiplomSucheForm& f = Form();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  Choose(f, "Leuchtturm", {true, true, true, true});
  QImage searching;
  int frameShown = 0;
  size_t foundWhenStopped = 0;
  // Pressed once some results are in and the animation has moved on.
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (!f.Searching() || f.Results().size() < 50 ||
        Control<TAnimate>(&f, "Animate")->CurrentFrame() < 2)
      return;
    press.stop();
    EXPECT_TRUE(Control<TAnimate>(&f, "Animate")->Active());
    frameShown = Control<TAnimate>(&f, "Animate")->CurrentFrame();
    searching = Snapshot(&f);
    EXPECT_FALSE(Control<TButton>(&f, "btnabbruch")->isEnabled());
    EXPECT_FALSE(Control<TButton>(&f, "btnstart")->isEnabled());
    EXPECT_TRUE(Control<TButton>(&f, "btnanhalten")->isDefault());
    foundWhenStopped = f.Results().size();
    QTest::mouseClick(Control<TButton>(&f, "btnanhalten"), Qt::LeftButton);
  });
  press.start(5);
  Control<TButton>(&f, "btnstart")->click();
  EXPECT_GT(f.Tested(), 0);
  EXPECT_LT(f.Tested(), awards);
  EXPECT_GT(frameShown, 1);
  // Everything found so far is in the grid.
  const auto rows = Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.size(), f.Results().size());
  EXPECT_EQ(f.Results().size(), foundWhenStopped);  // the stop came before the next award
  // The window is usable again.
  EXPECT_FALSE(Control<TAnimate>(&f, "Animate")->Active());
  EXPECT_TRUE(Control<TButton>(&f, "btnstart")->isEnabled());
  EXPECT_TRUE(Control<TButton>(&f, "btnabbruch")->isEnabled());
  EXPECT_TRUE(Control<TButton>(&f, "btnneu")->isDefault());
  EXPECT_FALSE(Control<TButton>(&f, "btnanhalten")->isEnabled());
  EXPECT_TRUE(Control<TStringGrid>(&f, "egrid")->isEnabled());
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  ASSERT_TRUE(searching.save(out.filePath("searchform_searching.png")));

  // A search of its own after "Neue Suche" runs to the end.
  Control<TButton>(&f, "btnneu")->click();
  Choose(f, "Leuchttürme-Diplom Essen", {});
  Control<TButton>(&f, "btnstart")->click();
  EXPECT_EQ(f.Tested(), awards);
  EXPECT_FALSE(Rows().empty());
}

// Pictures of the window for looking at: idle and with similarity results.
TEST_F(SearchFormTest, GrabsOfTheWindowIdleAndWithResults) {
  ImportSampleList();
  TDiplomSucheForm& f = Form();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  ASSERT_TRUE(Snapshot(&f).save(out.filePath("searchform_idle.png")));
  Search("BERLIN AWARD", {true, true, false, true});
  ClickRow(f, 2);
  QTest::qWait(20);
  const QImage results = Snapshot(&f);
  ASSERT_TRUE(results.save(out.filePath("searchform_results.png")));
  ASSERT_TRUE(Snapshot2x(&f).save(out.filePath("searchform_results@2x.png")));
  // The caption bar in the caption colour, the content panel white.
  auto* caption1 = f.findChild<TPanel*>("panelCaption1");
  EXPECT_EQ(ToQColor(CaptionColor).rgb(),
            results.pixel(caption1->mapTo(&f, QPoint(caption1->width() - 3, 3))));
  auto* body = f.findChild<TPanel*>("panelAllgemein");
  EXPECT_EQ(qRgb(255, 255, 255), results.pixel(body->mapTo(&f, QPoint(body->width() - 3, 3))));
}

}  // namespace
