// The list panel bound to the award file, driven as the user drives it: keys, clicks, the wheel,
// the scroll bars and the quick-search field, on the imported sample list and on 100,000 awards.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include "app/awardfiles.h"
#include "app/awardlist.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "engine/strconv.h"
#include "tests/forms/listpanelfixture.h"
#include "tests/ui/uitestsupport.h"
#include "ui/qtbridge.h"

namespace {

class ListPanel : public ListPanelTest {
 protected:
  void SetUp() override {
    ListPanelTest::SetUp();
    ImportSamples();
    names_ = Order(kKeyName);
  }
  std::vector<OrderEntry> names_;
};

TEST_F(ListPanel, BoundPanelShowsTheFirstPageInNameOrder) {
  MakePanel(700, 400);
  ASSERT_TRUE(panel_->IsReady());
  EXPECT_EQ(panel_->GetKeyNr(), kKeyName);
  ASSERT_GT(panel_->VisibleRows, 5);
  EXPECT_EQ(panel_->Grid->RowCount(), panel_->VisibleRows + 1);
  for (int r = 1; r <= panel_->VisibleRows; ++r) {
    EXPECT_EQ(ToAnsi(panel_->Grid->Cells(2, r)), names_[static_cast<size_t>(r - 1)].Name) << r;
  }
  EXPECT_EQ(panel_->CurrentRef(), names_[0].Ref);
  // Titles and widths from the header: (length + 1) character widths, the last column widened.
  EXPECT_EQ(panel_->Grid->ColCount(), 7);
  EXPECT_EQ(panel_->Grid->Cells(1, 0), QStringLiteral("Nr.  "));
  EXPECT_EQ(panel_->Grid->ColWidths(1), 6 * panel_->CharWidth);
  EXPECT_EQ(panel_->Grid->ColWidths(2), 30 * panel_->CharWidth);
  // Sort box: six orders, none chosen, the prompt shown; 291 awards give 290 bar positions.
  EXPECT_EQ(panel_->SortBox->count(), 6);
  EXPECT_EQ(panel_->SortBox->ItemIndex(), -1);
  EXPECT_EQ(panel_->SortBox->Text(), QStringLiteral("Sortierung"));
  EXPECT_TRUE(panel_->SortBox->isEnabled());
  EXPECT_EQ(panel_->VertBar->maximum(), static_cast<int>(names_.size()) - 1);
  EXPECT_EQ(panel_->VertBar->value(), 0);
  EXPECT_TRUE(panel_->SearchEdit->text().isEmpty());
  // The navigation buttons with their hints; both close buttons hidden until the program shows
  // them.
  const QStringList hints = {"Dateianfang",        "vorige Seite",  "voriger Datensatz",
                             "nächster Datensatz", "nächste Seite", "Dateiende"};
  for (int i = 0; i < 6; ++i) {
    auto* b = panel_->NavBar->findChild<TToolButton*>(QStringLiteral("NavButton%1").arg(i));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->toolTip(), hints[i]);
    EXPECT_FALSE(b->icon().isNull());
  }
  EXPECT_TRUE(panel_->CloseButton->isHidden());
  EXPECT_TRUE(panel_->CloseButton2->isHidden());
  EXPECT_EQ(panel_->CloseButton->toolTip(), QStringLiteral("Schließen der Liste"));
  QObject* closed = nullptr;
  panel_->OnBrowCloseBtnKlick = [&closed](QObject* sender) { closed = sender; };
  panel_->CloseButton->show();
  QTest::mouseClick(panel_->CloseButton, Qt::LeftButton);
  EXPECT_EQ(closed, panel_->CloseButton);
  panel_->OnBrowCloseBtnKlick = nullptr;
}

TEST_F(ListPanel, InitBrowFailuresNameTheirStep) {
  struct Case {
    const char* marker;
    bool refuseInit;
    bool noFile;
  };
  for (const Case& c : {Case{"FNr 1", true, false}, Case{"FNr 3", false, true}}) {
    int removed = 0;  // outlives the panel, whose destruction raises OnEntf_brDats too
    QWidget window;
    TqvBrow panel(&window);
    panel.OnInit_brDats = [&] { return !c.refuseInit; };
    panel.OnEntf_brDats = [&] { ++removed; };
    try {
      panel.InitBrow(c.noFile ? nullptr : Awards().DiplomFile(), kKeyName, "", "", false);
      ADD_FAILURE() << c.marker;
    } catch (const EConstructorInvalid& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Fehler beim Erstellen der Liste! (") + c.marker + ")");
    }
    EXPECT_EQ(removed, 1) << c.marker;
    EXPECT_FALSE(panel.IsReady());
    EXPECT_EQ(panel.GetKeyNr(), 0);
    panel.GoLastPage();  // nothing happens without an engine
    EXPECT_EQ(panel.ReadCurrent(), 5);
  }
  // A bound panel raises OnEntf_brDats once more when its owner destroys it.
  int removed = 0;
  {
    QWidget window;
    auto* panel = new TqvBrow(&window);
    panel->OnEntf_brDats = [&] { ++removed; };
    EXPECT_TRUE(panel->InitBrow(Awards().DiplomFile(), kKeyName, "", "", false));
    EXPECT_EQ(removed, 0);
  }
  EXPECT_EQ(removed, 1);
}

TEST_F(ListPanel, SortBoxWithOneOrNoOrderIsDisabled) {
  for (int orders : {0, 1}) {
    MakePanel(600, 300, [orders](TqvBrow& p) {
      p.OnInitSortList = [&p, orders] {
        p.SortBox->clear();
        if (orders == 1) p.SortBox->addItem(QStringLiteral("Name"));
      };
    });
    EXPECT_FALSE(panel_->SortBox->isEnabled()) << orders;
    EXPECT_EQ(panel_->SortBox->ItemIndex(), orders == 1 ? 0 : -1);
    EXPECT_EQ(panel_->SortBox->Text(),
              orders == 1 ? QStringLiteral("Name") : QStringLiteral("Sortierung"));
    binding_.reset();
    window_.reset();
  }
}

TEST_F(ListPanel, TitleClickSortsAndKeepsTheRecordUnderTheCursor) {
  MakePanel(900, 400);
  for (int i = 0; i < 3; ++i) Key(panel_->Grid, Qt::Key_Down);
  const int32_t ref = panel_->CurrentRef();
  ASSERT_EQ(ref, names_[3].Ref);
  int headers = 0;
  panel_->OnSetHeaderFooter = [&] {
    ++headers;
    binding_->BrowDiplomSetHeaderFooter();
  };
  // Column 0 has no order: nothing happens.
  QTest::mouseClick(panel_->Grid, Qt::LeftButton, {}, panel_->Grid->CellRect(0, 0).center());
  EXPECT_EQ(panel_->GetKeyNr(), kKeyName);
  EXPECT_EQ(headers, 0);
  // "Prefix" sorts by key 7 and selects that order in the box.
  QTest::mouseClick(panel_->Grid, Qt::LeftButton, {}, panel_->Grid->CellRect(3, 0).center());
  EXPECT_EQ(panel_->GetKeyNr(), kKeyPrefix);
  EXPECT_EQ(panel_->SortBox->Text(), QStringLiteral("Prefix"));
  EXPECT_EQ(panel_->CurrentRef(), ref);
  EXPECT_EQ(headers, 1);
  // The order already shown, chosen again in the box, does nothing.
  const long written = panel_->CellsWritten();
  panel_->SortBox->SetItemIndex(5);
  emit panel_->SortBox->activated(5);
  EXPECT_EQ(headers, 1);
  EXPECT_EQ(panel_->CellsWritten(), written);
  // The box chooses "Diplomnummer": the same award stays under the cursor.
  panel_->SortBox->SetItemIndex(3);
  emit panel_->SortBox->activated(3);
  EXPECT_EQ(panel_->GetKeyNr(), kKeyDipNr);
  EXPECT_EQ(panel_->CurrentRef(), ref);
  EXPECT_EQ(headers, 2);
}

TEST_F(ListPanel, HandCursorOnlyOverSortableTitles) {
  MakePanel(900, 400);
  QTest::mouseMove(panel_->Grid, panel_->Grid->CellRect(2, 0).center());
  EXPECT_EQ(panel_->Grid->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(panel_->Grid, panel_->Grid->CellRect(0, 0).center());
  EXPECT_NE(panel_->Grid->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(panel_->Grid, panel_->Grid->CellRect(2, 2).center());
  EXPECT_NE(panel_->Grid->cursor().shape(), Qt::PointingHandCursor);
}

// The first entry at or after a name; Order() gives the expected answers independently.
size_t FirstAtOrAfter(const std::vector<OrderEntry>& order, const std::string& upper) {
  for (size_t i = 0; i < order.size(); ++i) {
    if (std::string(KeyUpcase(order[i].Name).View()) >= upper) return i;
  }
  return order.size();
}

TEST_F(ListPanel, QuickSearchInTheNameOrder) {
  MakePanel(700, 400);
  const size_t bruecken = FirstAtOrAfter(names_, "BR\xDC");
  const size_t bahnhoefeC = FirstAtOrAfter(names_,
                                           "BAHNH\xD6"
                                           "FE-AWARD C");
  ASSERT_LT(bruecken, names_.size());
  ASSERT_GT(bahnhoefeC, 0u);
  struct Case {
    QString typed;
    int32_t expected;
  };
  const Case cases[] = {
      {QStringLiteral("brü"), names_[bruecken].Ref},  // at a name, lower case, umlaut
      {QStringLiteral("bahnhöfe-award c"), names_[bahnhoefeC - 1].Ref},  // between: the one before
      {QStringLiteral("a"), names_[0].Ref},  // before every name: the first
  };
  for (const Case& c : cases) {
    panel_->SearchEdit->clear();
    panel_->GoLastPage();
    Type(c.typed);
    EXPECT_EQ(panel_->CurrentRef(), c.expected) << c.typed.toStdString();
    EXPECT_EQ(panel_->SearchEdit->text(), c.typed);
  }
  // Deleting the text down to nothing searches nothing: the list stays.
  const int32_t before = panel_->CurrentRef();
  panel_->SearchEdit->setFocus();
  for (int i = 0; i < 20; ++i) Key(panel_->SearchEdit, Qt::Key_Backspace);
  EXPECT_TRUE(panel_->SearchEdit->text().isEmpty());
  EXPECT_EQ(panel_->CurrentRef(), before);
}

// The number order searches number keys. A number that an award has finds that award; a
// number that none has shows the award just before it (the panel's rule for a text that no key
// begins with).
TEST_F(ListPanel, QuickSearchInTheNumberOrder) {
  MakePanel(700, 400);
  panel_->SortBox->SetItemIndex(3);
  panel_->SortChanged();
  ASSERT_EQ(panel_->GetKeyNr(), kKeyDipNr);
  std::vector<std::pair<int32_t, int32_t>> numbers;  // (number, reference) in the number order
  for (const OrderEntry& e : Order(kKeyDipNr)) {
    Awards().DiplomFile()->GetRecByRef(e.Ref);
    numbers.emplace_back(Awards().DiplomCurrent().GetInt(diplom::DipNr), e.Ref);
  }
  const auto firstFrom = [&](int32_t nr) {
    return std::find_if(numbers.begin(), numbers.end(), [nr](auto& p) { return p.first >= nr; });
  };
  const auto at123 = firstFrom(123);
  ASSERT_NE(at123, numbers.begin());
  ASSERT_NE(at123->first, 123);  // the sample list has no award 123
  const auto existing = numbers.begin() + 40;
  struct Case {
    std::string typed;
    int32_t expected;
  };
  const Case cases[] = {{std::to_string(existing->first), existing->second},
                        {"123", std::prev(at123)->second}};
  for (const Case& c : cases) {
    panel_->SearchEdit->clear();
    panel_->GoLastPage();
    Type(QString::fromStdString(c.typed));
    EXPECT_EQ(panel_->CurrentRef(), c.expected) << c.typed;
  }
  // "12x" is no number: the conversion error is shown and the list does not move.
  const int32_t before = panel_->CurrentRef();
  QString shown;
  OnNextModal([&shown](QWidget* w) {
    for (auto* l : w->findChildren<QLabel*>()) shown += l->text();
    if (auto* ok = ButtonWithText(w, QStringLiteral("OK")))
      ok->click();
    else
      w->close();
  });
  Key(panel_->SearchEdit, Qt::Key_Backspace);
  Type(QStringLiteral("x"));
  EXPECT_TRUE(shown.contains(QStringLiteral("'12x' ist kein gültiger Integerwert")))
      << shown.toStdString();
  EXPECT_EQ(panel_->CurrentRef(), before);
}

TEST_F(ListPanel, EnterInTheSearchField) {
  for (bool searchHandler : {true, false}) {
    int enters = 0;
    int searchEnters = 0;
    MakePanel(700, 400, [&](TqvBrow& p) {
      p.OnBrowEnter = [&] { ++enters; };
      if (searchHandler) p.OnBrowSuchfeldEnter = [&] { ++searchEnters; };
    });
    Type(QStringLiteral("berge"));
    Key(panel_->SearchEdit, Qt::Key_Return);
    EXPECT_EQ(searchEnters, searchHandler ? 1 : 0);
    EXPECT_EQ(enters, searchHandler ? 0 : 1);
    // The search text stays only for the search field's own Enter handler.
    EXPECT_EQ(panel_->SearchEdit->text().isEmpty(), !searchHandler);
    panel_->Grid->setFocus();
    Key(panel_->Grid, Qt::Key_Return);
    EXPECT_EQ(enters, searchHandler ? 1 : 2);
    binding_.reset();
    window_.reset();
  }
}

TEST_F(ListPanel, DownInTheGridEmptiesTheSearchFieldWithoutSearching) {
  MakePanel(700, 400);
  Type(QStringLiteral("berge"));
  const size_t at = FirstAtOrAfter(names_, "BERGE");
  ASSERT_EQ(panel_->CurrentRef(), names_[at].Ref);
  panel_->Grid->setFocus();
  Key(panel_->Grid, Qt::Key_Down);
  EXPECT_TRUE(panel_->SearchEdit->text().isEmpty());
  EXPECT_EQ(panel_->CurrentRef(), names_[at + 1].Ref);  // moved one row, not searched again
}

// The sort box and the search field hand their keys to the list: paging works from both; Down
// moves the list from the search field but stays with the sort box; Left stays with the field.
TEST_F(ListPanel, KeysFromTheSortBoxAndTheSearchField) {
  MakePanel(700, 300);
  const size_t v = panel_->VisibleRows;
  panel_->SortBox->setFocus();
  Key(panel_->SortBox, Qt::Key_PageDown);
  EXPECT_EQ(panel_->CurrentRef(), names_[v].Ref);
  // Down stays with the box, which chooses its first order; the award under the cursor stays.
  Key(panel_->SortBox, Qt::Key_Down);
  EXPECT_EQ(panel_->GetKeyNr(), kKeyAusgeber);
  EXPECT_EQ(panel_->CurrentRef(), names_[v].Ref);
  panel_->SortBox->SetItemIndex(4);
  emit panel_->SortBox->activated(4);
  ASSERT_EQ(panel_->GetKeyNr(), kKeyName);
  Type(QStringLiteral("be"));
  const size_t at = FirstAtOrAfter(names_, "BE");
  ASSERT_EQ(panel_->CurrentRef(), names_[at].Ref);
  Key(panel_->SearchEdit, Qt::Key_Left);
  EXPECT_EQ(panel_->SearchEdit->cursorPosition(), 1);
  EXPECT_EQ(panel_->SearchEdit->text(), QStringLiteral("be"));
  Key(panel_->SearchEdit, Qt::Key_Down);
  EXPECT_EQ(panel_->CurrentRef(), names_[at + 1].Ref);
  EXPECT_TRUE(panel_->SearchEdit->text().isEmpty());
}

TEST_F(ListPanel, KeysMoveTheCursorRecord) {
  MakePanel(700, 300);
  const size_t n = names_.size();
  const size_t v = panel_->VisibleRows;
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    size_t expected;  // position in the name order
  };
  const Step steps[] = {
      {Qt::Key_Down, Qt::NoModifier, 1},
      {Qt::Key_PageDown, Qt::NoModifier, 1 + v},
      {Qt::Key_PageUp, Qt::NoModifier, 1},
      {Qt::Key_Up, Qt::NoModifier, 0},
      {Qt::Key_Up, Qt::NoModifier, 0},  // at the start: stays
      {Qt::Key_End, Qt::ControlModifier, n - 1},
      {Qt::Key_Down, Qt::NoModifier, n - 1},  // at the end: stays
      {Qt::Key_Up, Qt::NoModifier, n - 2},
      {Qt::Key_PageDown, Qt::NoModifier, n - 1},  // nothing moved: the last row
      {Qt::Key_Home, Qt::ControlModifier, 0},
      {Qt::Key_PageDown, Qt::ControlModifier, n - 1},
      {Qt::Key_PageUp, Qt::ControlModifier, 0},
      {Qt::Key_End, Qt::NoModifier, 0},  // End and Home move columns, not records
      {Qt::Key_Home, Qt::NoModifier, 0},
  };
  int i = 0;
  for (const Step& s : steps) {
    Key(panel_->Grid, s.key, s.mods);
    EXPECT_EQ(panel_->CurrentRef(), names_[s.expected].Ref) << "step " << i;
    EXPECT_EQ(panel_->Grid->Row(), panel_->Browser()->GetCurRow()) << "step " << i;
    EXPECT_EQ(CursorCell(), names_[s.expected].Name) << "step " << i;
    ++i;
  }
}

// While an engine operation runs (here: a frame entered, as while the engine asks or reports
// progress and the window handles messages), the panel leaves the engine alone.
TEST_F(ListPanel, NothingHappensWhileTheEngineIsBusy) {
  MakePanel(700, 300);
  ASSERT_TRUE(FrameEnterEngine(0x7FFF));
  EXPECT_FALSE(panel_->IsReady());
  const long written = panel_->CellsWritten();
  Key(panel_->Grid, Qt::Key_PageDown);
  Key(panel_->Grid, Qt::Key_Down);
  QTest::mouseClick(panel_->Grid, Qt::LeftButton, {}, panel_->Grid->CellRect(2, 5).center());
  panel_->ThumbGoto(30);
  Type(QStringLiteral("z"));
  EXPECT_EQ(panel_->ReadCurrent(), 5);
  FrameExit();
  EXPECT_TRUE(panel_->IsReady());
  EXPECT_EQ(panel_->CellsWritten(), written);
  EXPECT_EQ(panel_->Browser()->GetCurRow(), 1);
  EXPECT_EQ(panel_->CurrentRef(), names_[0].Ref);
}

TEST_F(ListPanel, ColumnKeysAndTheHorizontalBar) {
  MakePanel(300, 300);
  Key(panel_->Grid, Qt::Key_Right);
  Key(panel_->Grid, Qt::Key_Right);
  EXPECT_EQ(panel_->Grid->LeftCol(), 2);
  EXPECT_EQ(panel_->HorzBar->maximum(), panel_->Grid->ColCount() - 1);
  Key(panel_->Grid, Qt::Key_End);
  EXPECT_EQ(panel_->Grid->LeftCol(), panel_->Grid->ColCount() - 1);
  Key(panel_->Grid, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(panel_->Grid->LeftCol(), panel_->Grid->ColCount() - 2);
  // A row step keeps the column shown.
  Key(panel_->Grid, Qt::Key_Down);
  EXPECT_EQ(panel_->Grid->LeftCol(), panel_->Grid->ColCount() - 2);
  Key(panel_->Grid, Qt::Key_Home);
  EXPECT_EQ(panel_->Grid->LeftCol(), 0);
  panel_->HorzBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(panel_->Grid->LeftCol(), 1);
  panel_->HorzBar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(panel_->Grid->LeftCol(), 0);
}

TEST_F(ListPanel, MouseClicksWheelAndDoubleClick) {
  std::vector<int> modes;
  int rightAsked = 0;
  int scrolls = 0;
  int doubles = 0;
  std::string doubleName;
  MakePanel(700, 400, [&](TqvBrow& p) {
    p.OnAddSelectRow = [&](int m) { modes.push_back(m); };
    p.OnGetSelectRow = [&] { return ++rightAsked, true; };
    p.OnBrowScroll = [&] { ++scrolls; };
    p.OnBrowDoppelKlick = [&] {
      ++doubles;
      doubleName = Awards().DiplomCurrent().Get(diplom::DName);
    };
  });
  TStringGrid* g = panel_->Grid;
  QTest::mouseClick(g, Qt::LeftButton, {}, g->CellRect(2, 3).center());
  EXPECT_EQ(panel_->CurrentRef(), names_[2].Ref);
  QTest::mouseClick(g, Qt::LeftButton, Qt::ControlModifier, g->CellRect(2, 4).center());
  QTest::mouseClick(g, Qt::LeftButton, Qt::ShiftModifier, g->CellRect(2, 5).center());
  QTest::mouseClick(g, Qt::RightButton, {}, g->CellRect(2, 2).center());
  EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 1}));
  EXPECT_EQ(rightAsked, 1);
  EXPECT_EQ(panel_->CurrentRef(), names_[1].Ref);
  QTest::mouseDClick(g, Qt::LeftButton, {}, g->CellRect(2, 2).center());
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(doubleName, names_[1].Name);
  // The wheel moves one row per step and tells the application first.
  QWheelEvent down(g->CellRect(2, 2).center(), g->mapToGlobal(g->CellRect(2, 2).center()), QPoint(),
                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(g, &down);
  EXPECT_EQ(panel_->CurrentRef(), names_[2].Ref);
  EXPECT_EQ(scrolls, 1);
  QWheelEvent up(g->CellRect(2, 2).center(), g->mapToGlobal(g->CellRect(2, 2).center()), QPoint(),
                 QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(g, &up);
  QApplication::sendEvent(g, &up);
  EXPECT_EQ(panel_->CurrentRef(), names_[0].Ref);
  EXPECT_EQ(scrolls, 3);
  // A navigation button tells the application too, then moves.
  panel_->NavBar->findChild<TToolButton*>(QStringLiteral("NavButton5"))->click();
  EXPECT_EQ(scrolls, 4);
  EXPECT_EQ(panel_->CurrentRef(), names_.back().Ref);
}

TEST_F(ListPanel, PanelTooLowForOneRowGrowsByARow) {
  MakePanel(700, 400);
  const int rowHeight = panel_->Grid->DefaultRowHeight();
  // Room for the bars and the title row only.
  const int low = panel_->height() - panel_->Grid->height() + rowHeight + 8;
  panel_->resize(700, low);
  QApplication::processEvents();
  EXPECT_EQ(panel_->VisibleRows, 1);
  EXPECT_EQ(panel_->height(), low + rowHeight);
  EXPECT_EQ(panel_->Browser()->GetRows(), 1);
  EXPECT_EQ(ToAnsi(panel_->Grid->Cells(2, 1)), names_[0].Name);
  // Growing again shows more rows, taken from the index.
  panel_->resize(700, 400);
  QApplication::processEvents();
  EXPECT_GT(panel_->VisibleRows, 5);
  EXPECT_EQ(ToAnsi(panel_->Grid->Cells(2, 5)), names_[4].Name);
}

TEST_F(ListPanel, CellsAreWrittenOnlyWhenTheirTextChanges) {
  MakePanel(700, 400);
  const long start = panel_->CellsWritten();
  panel_->Repaint(false);
  panel_->Repaint(true);
  EXPECT_EQ(panel_->CellsWritten(), start);
  Key(panel_->Grid, Qt::Key_Down);  // the cursor moves inside the window: no text changes
  EXPECT_EQ(panel_->CellsWritten(), start);
  Key(panel_->Grid, Qt::Key_PageDown);  // a new page: at most every cell once
  const long page = panel_->CellsWritten() - start;
  EXPECT_GT(page, 0);
  EXPECT_LE(page, panel_->VisibleRows * panel_->Grid->ColCount());
  // The same page again writes nothing.
  panel_->RefreshBrow();
  EXPECT_EQ(panel_->CellsWritten(), start + page);
}

TEST_F(ListPanel, DeleteAsksThenRemovesTheRecordFromTheAwardFile) {
  MakePanel(700, 400);
  Key(panel_->Grid, Qt::Key_Down);
  const int32_t live = Awards().DiplomFile()->LiveRecordCount();
  user_.answers = {false};
  Key(panel_->Grid, Qt::Key_Delete);
  ASSERT_EQ(user_.questions.size(), 1u);
  EXPECT_EQ(user_.questions[0], " L\xF6schen Datensatz");
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), live);
  user_.answers = {true};
  Key(panel_->Grid, Qt::Key_Delete);
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), live - 1);
  EXPECT_EQ(panel_->CurrentRef(), names_[2].Ref);  // the next award under the cursor
  EXPECT_EQ(CursorCell(), names_[2].Name);
}

TEST_F(ListPanel, DeleteOnAnUnreadableRowDeletesNothing) {
  MakePanel(700, 400);
  Key(panel_->Grid, Qt::Key_Down);
  // The award is removed behind the panel's back; its row still shows it.
  Awards().DiplomFile()->GetRecByRef(panel_->CurrentRef());
  ASSERT_EQ(IFDResult, 0);
  Awards().DiplomFile()->Delete(DeleteThen::kStay);
  ASSERT_EQ(IFDResult, 0);
  const int32_t live = Awards().DiplomFile()->LiveRecordCount();
  user_.answers = {true};
  Key(panel_->Grid, Qt::Key_Delete);
  EXPECT_EQ(user_.infos, std::vector<std::string>{"Datensatz konnte nicht gelesen werden"});
  EXPECT_TRUE(user_.questions.empty());
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), live);
}

TEST_F(ListPanel, ListActionsWorkOnThePanel) {
  MakePanel(700, 400);
  for (int i = 0; i < 4; ++i) Key(panel_->Grid, Qt::Key_Down);
  ASSERT_NE(names_[4].Name, names_[3].Name);  // a name of its own: the next award follows it
  ASSERT_NE(names_[4].Name, names_[5].Name);
  const int32_t live = Awards().DiplomFile()->LiveRecordCount();
  DeleteCurrentAward(*binding_);  // no question
  EXPECT_TRUE(user_.questions.empty());
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), live - 1);
  EXPECT_EQ(panel_->CurrentRef(), names_[5].Ref);
  // RepositionList puts the list on the award in the buffer.
  Awards().DiplomFile()->GetRecByRef(names_[100].Ref);
  RepositionList(*binding_);
  EXPECT_EQ(panel_->CurrentRef(), names_[100].Ref);
  EXPECT_EQ(CursorCell(), names_[100].Name);
  // The last award deleted: the list shows the one before it.
  Key(panel_->Grid, Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(panel_->CurrentRef(), names_.back().Ref);
  ASSERT_NE(names_[names_.size() - 2].Name, names_.back().Name);
  DeleteCurrentAward(*binding_);
  EXPECT_EQ(panel_->CurrentRef(), names_[names_.size() - 2].Ref);
}

TEST_F(ListPanel, EscMarksTheQuestionOnClosing) {
  MakePanel(700, 400);
  panel_->setWindowTitle(QString());
  panel_->SetCaption(QStringLiteral("Diplome"));
  bool can = false;
  panel_->CanCloseModule(can);
  EXPECT_TRUE(can);
  EXPECT_TRUE(user_.questions.empty());
  Key(panel_->Grid, Qt::Key_Escape);
  EXPECT_TRUE(panel_->AskOnClose());
  user_.answers = {false};
  panel_->CanCloseModule(can);
  EXPECT_FALSE(can);
  EXPECT_EQ(user_.questions, std::vector<std::string>{"Modul \"Diplome\" beenden"});
  EXPECT_FALSE(panel_->AskOnClose());
}

}  // namespace
