/*
 * Exercises the application's control layer on real Qt widgets: edge docking, forms built from a
 * control table, modal results and Esc handling, the string grid's geometry, painting, input and
 * scrolling, and the scroll bar, combo box, memo, animation and page control wrappers. Each test
 * builds its widgets on the stack or as children of a form, drives them with QTest or hand-made
 * events, and checks geometry, state or the callbacks they fire. OnNextModal from the test support
 * registers a callback that drives a modal form while ShowModal blocks, so it must be called
 * before each ShowModal.
 */
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <map>
#include <string>

#include "tests/ui/uitestsupport.h"
#include "ui/animate.h"
#include "ui/controltable.h"
#include "ui/flatbutton.h"
#include "ui/forms.h"
#include "ui/stringgrid.h"
#include "ui/vkeys.h"

namespace {

// Top and bottom take the full width first, and left and right share the height between them. With
// 700x606, bottom starts at 606-44=562, the side columns are 562-81=481 high, right starts at
// 700-25=675, and client gets 700-50=650 by 481.
TEST(Align, DocksChildrenToTheEdgesAndFillsTheRest) {
  TForm form(nullptr, "form");
  auto* top = new TPanel(&form, "top");
  auto* bottom = new TPanel(&form, "bottom");
  auto* left = new TPanel(&form, "left");
  auto* right = new TPanel(&form, "right");
  auto* client = new TPanel(&form, "client");
  auto* free = new TPanel(&form, "free");
  top->resize(10, 81);
  bottom->resize(10, 44);
  left->resize(25, 10);
  right->resize(25, 10);
  free->setGeometry(3, 4, 5, 6);
  // Client is aligned before the edges, so the expected layout shows the result does not depend on
  // the order of SetAlign calls.
  SetAlign(client, TAlign::alClient);
  SetAlign(top, TAlign::alTop);
  SetAlign(bottom, TAlign::alBottom);
  SetAlign(left, TAlign::alLeft);
  SetAlign(right, TAlign::alRight);
  form.resize(700, 606);
  form.show();
  EXPECT_EQ(QRect(0, 0, 700, 81), top->geometry());
  EXPECT_EQ(QRect(0, 562, 700, 44), bottom->geometry());
  EXPECT_EQ(QRect(0, 81, 25, 481), left->geometry());
  EXPECT_EQ(QRect(675, 81, 25, 481), right->geometry());
  EXPECT_EQ(QRect(25, 81, 650, 481), client->geometry());
  // A child left at alNone keeps the geometry it was given.
  EXPECT_EQ(QRect(3, 4, 5, 6), free->geometry());
  form.resize(500, 300);
  QApplication::processEvents();
  // After the resize, client is 500-25-25=450 wide and 300-81-44=175 high.
  EXPECT_EQ(QRect(25, 81, 450, 175), client->geometry());
  // A bevelled panel arranges inside its bevels.
  client->SetBevels(TBevelCut::bvRaised, TBevelCut::bvLowered, 1);
  auto* inner = new TPanel(client, "inner");
  SetAlign(inner, TAlign::alClient);
  // A raised outer and a lowered inner bevel of width 1 take 2 pixels per side, so the inner panel
  // is 450-4=446 by 175-4=171 at (2,2).
  EXPECT_EQ(QRect(2, 2, 446, 171), inner->geometry());
}

// Two alTop panels stack in creation order, so client starts at 30+20=50.
TEST(Align, HiddenChildrenTakeNoRoomAndRedockFollowsASizeChange) {
  TForm form(nullptr, "form");
  auto* top = new TPanel(&form, "top");
  auto* bar = new TPanel(&form, "bar");
  auto* client = new TPanel(&form, "client");
  top->resize(10, 30);
  bar->resize(10, 20);
  SetAlign(top, TAlign::alTop);
  SetAlign(bar, TAlign::alTop);
  SetAlign(client, TAlign::alClient);
  form.resize(200, 100);
  form.show();
  EXPECT_EQ(QRect(0, 50, 200, 50), client->geometry());
  bar->hide();
  Redock(&form);
  // The hidden bar gives up its 20 pixels only after Redock, leaving client at y 30 and 100-30=70
  // high.
  EXPECT_EQ(QRect(0, 30, 200, 70), client->geometry());
  top->resize(200, 40);
  Redock(&form);
  // A docked child's new height is honoured on the next Redock.
  EXPECT_EQ(QRect(0, 40, 200, 60), client->geometry());
  SetAlign(top, TAlign::alNone);
  EXPECT_EQ(TAlign::alNone, AlignOf(top));
  // Switching top to alNone re-lays the form at once, with no Redock, so client fills all 200x100.
  EXPECT_EQ(QRect(0, 0, 200, 100), client->geometry());
}

// A form whose fixed-place components come from a table.
class TableForm : public TForm {
 public:
  TableForm() : TForm(nullptr, "tableform") {
    auto* panel = new TPanel(this, "panel");
    panel->resize(300, 200);
    // Each row gives the parent's object name, the new control's name, its kind, its caption, its
    // rectangle and optionally a member function to run on click. A zero width and height mean the
    // control keeps its size hint.
    static const TControlRow<TableForm> kRows[] = {
        {"panel", "label", TControlKind::BoldLabel, "Suchbegriff", {12, 8, 0, 0}},
        {"panel", "box", TControlKind::CheckBox, "Datenfelder", {12, 32, 0, 0}},
        {"panel", "button", TControlKind::Button, "Start", {12, 60, 150, 30}, &TableForm::Start},
        {"panel",
         "flat",
         TControlKind::FlatButton,
         "löschen",
         {12, 96, 120, 30},
         &TableForm::Delete},
    };
    // The panel must exist before PlaceControls, because rows find their parent by object name.
    PlaceControls<TableForm>(this, kRows);
  }
  // Counters read by the test to prove that each row's handler was wired to its control.
  int starts = 0;
  int deletes = 0;

 private:
  void Start() { ++starts; }
  void Delete() { ++deletes; }
};

TEST(ControlTable, MakesPlacesAndWiresEachRowsComponent) {
  TableForm form;
  auto* label = Control<TLabel>(&form, "label");
  EXPECT_EQ("panel", label->parentWidget()->objectName());
  EXPECT_TRUE(label->font().bold());
  EXPECT_EQ(QPoint(12, 8), label->pos());
  // The label's size hint already accounts for the bold font.
  EXPECT_EQ(label->sizeHint(), label->size());  // an empty size: as large as its caption
  auto* box = Control<TCheckBox>(&form, "box");
  // A check box with an empty size takes its size hint at the given position.
  EXPECT_EQ(QRect(QPoint(12, 32), box->sizeHint()), box->geometry());
  auto* button = Control<TButton>(&form, "button");
  EXPECT_EQ(QRect(12, 60, 150, 30), button->geometry());
  auto* flat = Control<TFlatButton>(&form, "flat");
  EXPECT_EQ(QString::fromUtf8("löschen"), flat->text());
  // One click on each button must reach exactly one handler, so the counts below are 1 and 1.
  button->click();
  flat->click();
  EXPECT_EQ(1, form.starts);
  EXPECT_EQ(1, form.deletes);
}

// ModalResult on a button closes the form with that value once its OnClick has run, unless OnClick
// resets the form's result to mrNone.
TEST(Form, ButtonsCloseTheModalFormWithTheirResult) {
  TForm form(nullptr, "TDiplomEingabe");
  auto* ok = new TButton(&form, "BitBtn1", "OK");
  auto* cancel = new TButton(&form, "BitBtn2", "Abbrechen");
  ok->ModalResult = mrOk;
  cancel->ModalResult = mrCancel;
  cancel->Cancel = true;
  bool keepOpen = true;
  int okClicks = 0;
  ok->OnClick = [&] {
    ++okClicks;
    if (keepOpen) form.SetModalResult(mrNone);  // the check failed: stay open
  };
  form.resize(300, 100);
  // The first click is vetoed, and 50 ms later the form must still be visible. The second click,
  // with keepOpen cleared, ends ShowModal with mrOk after two clicks.
  OnNextModal([&](QWidget*) {
    ok->click();
    QTimer::singleShot(50, [&] {
      EXPECT_TRUE(form.isVisible());
      keepOpen = false;
      ok->click();
    });
  });
  EXPECT_EQ(mrOk, form.ShowModal());
  EXPECT_EQ(2, okClicks);
  // Esc presses the button marked Cancel, which yields that button's mrCancel.
  OnNextModal([&](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(mrCancel, form.ShowModal());
  cancel->Cancel = false;
  // With no button marked Cancel, Esc still closes the form with mrCancel.
  OnNextModal([&](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(mrCancel, form.ShowModal());
}

// A form may hold plain Qt buttons beside its own: type tests must find only the layer's classes,
// and Esc must take the layer's Cancel button, never read one from a button of another class.
TEST(Form, TypeTestsSeeOnlyTheLayersOwnComponents) {
  TForm form(nullptr, "TDiplomSucheForm");
  auto* cancel = new TButton(&form, "BitBtn2", "Abbrechen");
  cancel->ModalResult = mrNo;
  cancel->Cancel = true;
  // The button box holds plain QPushButtons, which findChildren<TButton*> must not count.
  new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
  auto* panel = new TPanel(&form, "panel");
  auto* first = new TSpeedButton(panel, "first", "1");
  auto* second = new TSpeedButton(panel, "second", "2");
  new QToolButton(panel);
  new QPushButton(panel);
  first->GroupIndex = second->GroupIndex = 1;

  // Only the layer's one TButton is found, and the QToolButton and QPushButton on the panel do not
  // count as speed buttons either.
  EXPECT_EQ(1, form.findChildren<TButton*>().size());
  EXPECT_EQ(2, panel->findChildren<TSpeedButton*>().size());
  first->SetDown(true);
  second->SetDown(true);
  // Speed buttons with the same nonzero GroupIndex act as a radio group: pressing the second one
  // releases the first.
  EXPECT_FALSE(first->Down());
  EXPECT_TRUE(second->Down());

  form.resize(300, 100);
  OnNextModal([&](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  // Esc picks the layer's Cancel button and returns its mrNo, not the button box's cancel.
  EXPECT_EQ(mrNo, form.ShowModal());
}

// Esc in the main window's list neither closes nor hides the window.
TEST(MainForm, EscapeNeverHidesTheMainWindow) {
  TMainForm window(nullptr, "Tdiplomhauptwin");
  auto* grid = new TStringGrid(&window, "Grid");
  grid->SetColCount(2);
  grid->SetRowCount(3);
  SetAlign(grid, TAlign::alClient);
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Escape);
  QTest::keyClick(&window, Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_TRUE(window.isVisible());
  // The main window is not a dialog, so Qt's dialog Esc handling cannot reject it.
  EXPECT_FALSE(window.inherits("QDialog"));
  EXPECT_EQ(grid->geometry(), QRect(0, 0, 300, 200));
}

TEST(Form, ScreenCentredWithItsClientSize) {
  TForm form(nullptr, "search");
  form.ScreenCenter = true;
  form.resize(518, 489);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The size passed to resize stays the client size and is not shrunk by the frame.
  EXPECT_EQ(QSize(518, 489), form.size());
  const QRect screen = form.screen()->availableGeometry();
  // Centring compares frame centres and allows 1 pixel for rounding odd differences.
  EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(form.frameGeometry().center().y() - screen.center().y()), 1);
}

struct GridFixture {
  TStringGrid grid{nullptr, "Grid"};
  GridFixture() {
    grid.SetFixedCols(0);
    grid.SetColCount(4);
    grid.SetRowCount(6);
    grid.SetDefaultRowHeight(18);
    // Columns are 50, 60, 70 and 80 wide, and each row is 18 high plus one grid line.
    for (int c = 0; c < 4; ++c) grid.SetColWidths(c, 50 + c * 10);
    grid.resize(400, 200);
  }
};

TEST(StringGrid, CellsGeometryAndLeftColumn) {
  GridFixture f;
  TStringGrid& g = f.grid;
  g.SetCells(2, 3, "Berlin");
  EXPECT_EQ("Berlin", g.Cells(2, 3));
  // Empty and out-of-range cells both read as an empty string.
  EXPECT_EQ("", g.Cells(3, 5));
  EXPECT_EQ("", g.Cells(9, 9));
  // Inside a 2-pixel border, columns 50, 60, 70 wide plus one grid line each.
  EXPECT_EQ(QRect(2, 2, 50, 18), g.CellRect(0, 0));
  // Column 2 starts after columns 0 and 1 with their lines: 2+51+61=114. Row 3 starts at
  // 2+19*3=59.
  EXPECT_EQ(QRect(2 + 51 + 61, 2 + 19 * 3, 70, 18), g.CellRect(2, 3));
  int col = -1;
  int row = -1;
  // (120,60) lies in column 2 (x 114 to 183) and row 3 (y 59 to 76).
  EXPECT_TRUE(g.MouseToCell(QPoint(120, 60), col, row));
  EXPECT_EQ(2, col);
  EXPECT_EQ(3, row);
  EXPECT_FALSE(g.MouseToCell(QPoint(395, 60), col, row));  // right of the last column
  g.SetLeftCol(2);
  EXPECT_EQ(2, g.LeftCol());
  // A column scrolled out of view to the left has an empty rectangle, and the new left column
  // starts at the border.
  EXPECT_TRUE(g.CellRect(0, 1).isEmpty());
  EXPECT_EQ(2, g.CellRect(2, 1).left());
  g.SetFixedCols(1);
  // LeftCol may not sit inside the fixed columns, so it is clamped to the first scrollable column.
  EXPECT_EQ(1, g.LeftCol());
  g.SetLeftCol(2);
  EXPECT_EQ(2 + 51, g.CellRect(2, 1).left());  // the fixed column stays in view
  g.SetLeftCol(99);
  // LeftCol stops at the last column, 3, however far it is asked to go.
  EXPECT_EQ(3, g.LeftCol());
  g.SetRowCount(3);
  // Shrinking the row count drops the text of the removed rows.
  EXPECT_EQ("", g.Cells(2, 3));
}

// With DefaultDrawing off, OnDrawCell paints each cell on the grid's Canvas.
TEST(StringGrid, OwnerDrawingGetsEveryVisibleCellWithItsState) {
  GridFixture f;
  TStringGrid& g = f.grid;
  g.SetOptions(g.Options() | goRowSelect);
  g.DefaultDrawing = false;
  g.SetRow(2);
  std::map<std::pair<int, int>, TGridDrawState> drawn;
  g.OnDrawCell = [&](int c, int r, const QRect& rect, TGridDrawState s) {
    drawn[{c, r}] = s;
    g.Canvas()->fillRect(rect, Qt::red);
  };
  const QImage img = Snapshot(&g);
  // All 4x6=24 cells fit in 400x200 and each is drawn once.
  EXPECT_EQ(24u, drawn.size());
  // Row 0 is a fixed title row even with no fixed columns.
  EXPECT_TRUE(drawn[std::make_pair(1, 0)] & gdFixed);
  // goRowSelect marks every cell of the current row 2 as selected.
  EXPECT_TRUE(drawn[std::make_pair(3, 2)] & gdSelected);
  EXPECT_FALSE(drawn[std::make_pair(3, 1)] & (gdSelected | gdFixed));
  // The owner's red fill reaches the snapshot, so nothing paints over it.
  EXPECT_EQ(qRgb(255, 0, 0), img.pixel(g.CellRect(1, 4).center()));
}

TEST(StringGrid, MouseKeysAndWheelReachTheOwnerFirst) {
  GridFixture f;
  TStringGrid& g = f.grid;
  g.show();
  std::vector<std::tuple<Qt::MouseButton, TShiftState, int, int>> downs;
  g.OnMouseDown = [&](Qt::MouseButton b, TShiftState s, int x, int y) {
    downs.emplace_back(b, s, x, y);
  };
  // A click on a data row makes it current, and OnMouseDown receives the Ctrl modifier as ssCtrl.
  QTest::mouseClick(&g, Qt::LeftButton, Qt::ControlModifier, g.CellRect(1, 4).center());
  EXPECT_EQ(4, g.Row());
  ASSERT_EQ(1u, downs.size());
  EXPECT_EQ(ssCtrl, std::get<1>(downs[0]));
  QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, g.CellRect(1, 0).center());
  EXPECT_EQ(4, g.Row());  // a title click does not move the current row
  EXPECT_EQ(2u, downs.size());

  std::vector<int> keys;
  g.OnKeyDown = [&](int& key, TShiftState) {
    keys.push_back(key);
    if (key == VK_DOWN) key = 0;  // taken over by the owner
  };
  // The owner sets the Down key to 0, so the grid does not move. Up is passed on and moves from
  // row 4 to 3.
  QTest::keyClick(&g, Qt::Key_Down);
  EXPECT_EQ(4, g.Row());
  QTest::keyClick(&g, Qt::Key_Up);
  EXPECT_EQ(3, g.Row());
  QTest::keyClick(&g, Qt::Key_5, Qt::KeypadModifier);
  // Keypad digits are reported as VK_NUMPAD0 plus the digit.
  EXPECT_EQ((std::vector<int>{VK_DOWN, VK_UP, VK_NUMPAD0 + 5}), keys);

  int wheelUps = 0;
  g.OnMouseWheelUp = [&](TShiftState, QPoint, bool& handled) {
    ++wheelUps;
    handled = true;
  };
  QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&g, &up);
  // A wheel turn the owner marks handled leaves the current row alone.
  EXPECT_EQ(1, wheelUps);
  EXPECT_EQ(3, g.Row());
  QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&g, &down);
  EXPECT_EQ(4, g.Row());  // unhandled: the grid moves on by itself

  int doubles = 0;
  g.OnDblClick = [&] { ++doubles; };
  QTest::mouseDClick(&g, Qt::LeftButton, Qt::NoModifier, g.CellRect(1, 2).center());
  EXPECT_EQ(1, doubles);
}

// The search form's result grid: a title row and six data rows in view, four columns a little
// wider than the grid.
struct ResultGridFixture {
  TStringGrid grid{nullptr, "Grid"};
  explicit ResultGridFixture(int rows) {
    grid.SetFixedCols(0);
    grid.SetColCount(4);
    grid.SetRowCount(rows);
    grid.SetDefaultRowHeight(18);
    grid.SetOptions(grid.Options() | goRowSelect);
    grid.SetScrollBars(true);
    const int widths[] = {59, 78, 195, 167};
    for (int c = 0; c < 4; ++c) grid.SetColWidths(c, widths[c]);
    // The height is the 2-pixel border on each side, plus seven rows of 18 with a grid line each,
    // plus 18 more. The columns need 499+4 lines+4 border=507, one pixel more than 506.
    grid.resize(506, 4 + 7 * 19 + 18);
    grid.show();
  }
  // Looks up the grid's scroll bar by orientation among its child QScrollBars, or null if there is
  // none.
  QScrollBar* Bar(Qt::Orientation o) {
    for (auto* bar : grid.findChildren<QScrollBar*>()) {
      if (bar->orientation() == o) return bar;
    }
    return nullptr;
  }
  // The current row lies wholly among the rows in view.
  bool CurrentInView() const {
    const QRect cell = grid.CellRect(0, grid.Row());
    // The current row must have a non-empty cell that lies wholly in the client area, and must not
    // be above TopRow.
    return !cell.isEmpty() && grid.ClientRect().contains(cell) && grid.TopRow() <= grid.Row();
  }
};

TEST(StringGrid, KeysAndWheelKeepTheCurrentRowInView) {
  struct Case {
    int rows;
    Qt::Key key;  // Qt::Key_unknown: the wheel, turned towards the user
    int presses;
    int upsAfter;
    int expectedRow;
  };
  for (const Case& c : {
           // Each case starts on row 1. Ten rows and ten Downs stop on the last row, 9. With 89
           // rows, 30 Downs reach 31 and 3 Ups give 28. 100 Downs stop at 88, and 88 Downs then 40
           // Ups give 48. Each PageDown moves six rows, so three give 1+18=19, and twenty clamp at
           // 88 before two Ups give 86. Each wheel notch moves one row: 1+12=13.
           Case{10, Qt::Key_Down, 10, 0, 9},
           Case{89, Qt::Key_Down, 10, 0, 11},
           Case{89, Qt::Key_Down, 30, 3, 28},
           Case{89, Qt::Key_Down, 100, 0, 88},
           Case{89, Qt::Key_Down, 88, 40, 48},
           Case{89, Qt::Key_PageDown, 3, 0, 19},
           Case{89, Qt::Key_PageDown, 20, 2, 86},
           Case{89, Qt::Key_unknown, 12, 0, 13},
           Case{7, Qt::Key_Down, 6, 0, 6},
       }) {
    ResultGridFixture f(c.rows);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    // Clicking a cell of row 1 gives every case the same starting row.
    QTest::mouseClick(&f.grid, Qt::LeftButton, {}, f.grid.CellRect(2, 1).center());
    ASSERT_EQ(f.grid.Row(), 1);
    const std::string what = std::to_string(c.rows) + " rows, " + std::to_string(c.presses) +
                             " presses of " + std::to_string(c.key);
    for (int i = 0; i < c.presses; ++i) {
      if (c.key == Qt::Key_unknown) {
        QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f.grid, &down);
      } else {
        QTest::keyClick(&f.grid, c.key);
      }
      // The view is checked after every step, not just at the end, so a single lagging scroll
      // fails the case.
      ASSERT_TRUE(f.CurrentInView()) << what << ", after " << i + 1;
    }
    for (int i = 0; i < c.upsAfter; ++i) {
      QTest::keyClick(&f.grid, Qt::Key_Up);
      ASSERT_TRUE(f.CurrentInView()) << what << ", after " << i + 1 << " up";
    }
    EXPECT_EQ(f.grid.Row(), c.expectedRow) << what;
  }
}

TEST(StringGrid, BarsAppearWhenTheContentNeedsThemAndReachItsEnd) {
  ResultGridFixture f(2);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
  QScrollBar* vertical = f.Bar(Qt::Vertical);
  QScrollBar* horizontal = f.Bar(Qt::Horizontal);
  ASSERT_NE(vertical, nullptr);
  ASSERT_NE(horizontal, nullptr);
  EXPECT_FALSE(vertical->isVisible());   // one row fits
  EXPECT_TRUE(horizontal->isVisible());  // the four columns do not
  // The horizontal bar lies outside the client area and covers no cells.
  EXPECT_FALSE(f.grid.ClientRect().intersects(horizontal->geometry()));

  f.grid.SetRowCount(89);
  EXPECT_TRUE(vertical->isVisible());
  EXPECT_FALSE(f.grid.ClientRect().intersects(vertical->geometry()));
  // At the bar's maximum the last row, 88, must lie wholly in view.
  vertical->setValue(vertical->maximum());
  const QRect last = f.grid.CellRect(0, 88);
  EXPECT_TRUE(f.grid.ClientRect().contains(last)) << f.grid.TopRow();
  // The keys move the bar along.
  QTest::mouseClick(&f.grid, Qt::LeftButton, {}, last.center());
  for (int i = 0; i < 20; ++i) QTest::keyClick(&f.grid, Qt::Key_Up);
  // Twenty Ups from row 88 scroll the view with the keys. The vertical bar's value counts from the
  // first data row, so TopRow is one more than it.
  EXPECT_EQ(vertical->value() + 1, f.grid.TopRow());

  horizontal->setValue(horizontal->maximum());
  const QRect lastColumn = f.grid.CellRect(3, f.grid.TopRow());
  EXPECT_FALSE(lastColumn.isEmpty());
  EXPECT_LE(lastColumn.right(), f.grid.ClientRect().right());

  // Rows enough to fit again hide the bar and show from the first row.
  f.grid.SetRowCount(3);
  EXPECT_FALSE(vertical->isVisible());
  // When all rows fit again, the bar hides and TopRow goes back to 1, the first data row.
  EXPECT_EQ(f.grid.TopRow(), 1);
}

TEST(StringGrid, TitleBordersSizeColumns) {
  GridFixture f;
  TStringGrid& g = f.grid;
  g.SetOptions(g.Options() | goColSizing);
  g.show();
  const QRect title = g.CellRect(0, 0);
  // The grab point is the first pixel past the title cell's right edge, on the column line.
  const QPoint border(title.right() + 1, title.center().y());
  QTest::mousePress(&g, Qt::LeftButton, Qt::NoModifier, border);
  QMouseEvent move(QEvent::MouseMove, QPointF(border + QPoint(30, 0)),
                   QPointF(g.mapToGlobal(border + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&g, &move);
  QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, border + QPoint(30, 0));
  // Dragging the border 30 pixels widens column 0 from 50 to 80.
  EXPECT_EQ(80, g.ColWidths(0));
}

TEST(ScrollBar, UserActionsArriveWithTheirScrollCodes) {
  TScrollBar bar(nullptr, "VertBar", Qt::Vertical);
  // From the steps below: range 0 to 63, page step 5, line step 1.
  bar.SetParams(0, 63, 5, 1);
  bar.SetPosition(10);
  std::vector<std::pair<TScrollCode, int>> seen;
  bar.OnScroll = [&](TScrollCode code, int& pos) { seen.emplace_back(code, pos); };
  bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
  bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
  bar.triggerAction(QAbstractSlider::SliderPageStepSub);
  bar.triggerAction(QAbstractSlider::SliderToMinimum);
  bar.triggerAction(QAbstractSlider::SliderToMaximum);
  // Each action reports its code and the new position: 10+1=11, back to 10, 10+5=15, back to 10,
  // then the range ends 0 and 63.
  const std::vector<std::pair<TScrollCode, int>> want = {
      {TScrollCode::scLineDown, 11}, {TScrollCode::scLineUp, 10}, {TScrollCode::scPageDown, 15},
      {TScrollCode::scPageUp, 10},   {TScrollCode::scTop, 0},     {TScrollCode::scBottom, 63}};
  EXPECT_EQ(want, seen);
  seen.clear();
  // Dragging the slider reports scTrack while moving, then scPosition with the final value and
  // scEndScroll when released.
  bar.setSliderDown(true);
  bar.setSliderPosition(40);
  bar.setSliderDown(false);
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(std::make_pair(TScrollCode::scTrack, 40), seen[0]);
  EXPECT_EQ(std::make_pair(TScrollCode::scPosition, 40), seen[1]);
  EXPECT_EQ(TScrollCode::scEndScroll, seen[2].first);
}

TEST(ComboBox, ReportsOnlyTheUsersChoicesAndShowsAPromptWithoutSelection) {
  TComboBox box(nullptr, "SortBox");
  box.addItems({"Ausgeber", "Name"});
  int changes = 0;
  box.OnChange = [&] { ++changes; };
  // With index -1 the box shows the prompt text, and neither SetItemIndex nor SetText fires
  // OnChange.
  box.SetItemIndex(-1);
  box.SetText("Sortierung");
  EXPECT_EQ("Sortierung", box.Text());
  box.SetItemIndex(1);
  EXPECT_EQ(0, changes);
  EXPECT_EQ("Name", box.Text());
  box.show();
  // Only the user's key moves the box and fires OnChange: Up goes from index 1 to 0.
  QTest::keyClick(&box, Qt::Key_Up);
  EXPECT_EQ(1, changes);
  EXPECT_EQ(0, box.ItemIndex());
  // In csDropDown style the text can be set freely, not only to one of the items.
  box.SetStyle(TComboStyle::csDropDown);
  box.SetText("frei");
  EXPECT_EQ("frei", box.Text());
}

TEST(Memo, KeyPressSeesEscapeAndMaySwallowKeys) {
  TMemo memo(nullptr, "Memo1");
  std::vector<int> pressed;
  memo.OnKeyPress = [&](char& key) {
    pressed.push_back(static_cast<unsigned char>(key));
    // Setting the key to 0 drops the character, so the memo keeps only "ab".
    if (key == 'x') key = 0;
  };
  memo.show();
  QTest::keyClicks(&memo, "axb");
  QTest::keyClick(&memo, Qt::Key_Escape);
  // Esc reaches OnKeyPress as character 27.
  EXPECT_EQ((std::vector<int>{'a', 'x', 'b', 27}), pressed);
  EXPECT_EQ(QStringList{"ab"}, memo.Lines());
  memo.SetLines({"eins", "zwei"});
  EXPECT_EQ((QStringList{"eins", "zwei"}), memo.Lines());
}

TEST(Animate, PlaysTheFramesUntilStopped) {
  TAnimate animate(nullptr, "Animate");
  animate.SetFrames(FindFileFrames());
  // The frame list loaded by the test support holds 23 frames, numbered from 1.
  EXPECT_EQ(23, animate.FrameCount());
  // A repeat count of 0 keeps playing, wrapping from frame 23 back to 1 while staying active.
  animate.Play(1, 23, 0);
  EXPECT_TRUE(animate.Active());
  ASSERT_TRUE(QTest::qWaitFor([&] { return animate.CurrentFrame() == 23; }, 5000));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return animate.CurrentFrame() == 1; }, 5000));  // and round again
  EXPECT_TRUE(animate.Active());
  animate.Stop();
  EXPECT_FALSE(animate.Active());
  // One repeat of frames 20 to 22 ends with the animation inactive on frame 22.
  animate.Play(20, 22, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !animate.Active(); }, 5000));
  EXPECT_EQ(22, animate.CurrentFrame());
}

TEST(StringGrid, RightClickOpensItsPopupMenu) {
  GridFixture f;
  QMenu menu;
  menu.addAction("Neu");
  f.grid.PopupMenu = &menu;
  f.grid.show();
  // A mouse context-menu event at (20,40) must show the grid's PopupMenu.
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 40), f.grid.mapToGlobal(QPoint(20, 40)));
  QApplication::sendEvent(&f.grid, &e);
  EXPECT_TRUE(menu.isVisible());
  menu.close();
}

TEST(PageControl, PagesTabsAndActivePage) {
  TPageControl pages(nullptr, "pcLC");
  auto* list = new TTabSheet(&pages, "psDiplome", "Diplome");
  auto* info = new TTabSheet(&pages, "psAuswertungen", "Auswertungen");
  pages.AddPage(list);
  pages.AddPage(info);
  pages.SetFlatButtons(true);
  EXPECT_EQ("Auswertungen", pages.tabText(1));
  pages.SetActivePage(info);
  EXPECT_EQ(info, pages.ActivePage());
  // Hiding a tab leaves its page in the control but makes the tab invisible.
  pages.SetTabVisible(list, false);
  EXPECT_FALSE(pages.isTabVisible(0));
}

}  // namespace
