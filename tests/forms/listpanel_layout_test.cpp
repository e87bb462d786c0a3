// The bottom bar at every width, the big list's scroll bar, and pictures of the bound panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/awardfiles.h"
#include "app/colorscheme.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/forms/listpanelfixture.h"
#include "tests/ui/textfit.h"
#include "tests/ui/uitestsupport.h"
#include "ui/qtbridge.h"

namespace {

class ListLayout : public ListPanelTest {
 protected:
  void SetUp() override {
    ListPanelTest::SetUp();
    ImportSamples();
  }
  void Resize(int w, int h = 300) {
    panel_->resize(w, h);
    QApplication::processEvents();
  }
};

struct Place {
  int x, y, w;
};
bool operator==(const Place& a, const Place& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w;
}
std::ostream& operator<<(std::ostream& o, const Place& p) {
  return o << "(" << p.x << "," << p.y << " w" << p.w << ")";
}
Place At(const QWidget* w) {
  return {w->x(), w->y(), w->width()};
}

// The bottom bar for bar widths W, with a navigation bar 90 wide and 19 high, a label 68 wide and
// boxes 22 high. A wide bar holds everything on one line; then the label goes and the sort box
// becomes an editable box; then the navigation bar takes a line of its own, centred; below 200
// pixels it goes and the second close button takes the search field's place.
TEST_F(ListLayout, BottomBarAtEveryWidth) {
  MakePanel(700, 300);
  ASSERT_EQ(panel_->NavBar->width(), 90);
  ASSERT_EQ(panel_->NavBar->height(), 19);
  ASSERT_EQ(panel_->SortLabel->width(), 68);
  ASSERT_EQ(panel_->SortBox->height(), 22);
  ASSERT_EQ(panel_->SearchEdit->height(), 22);
  struct Row {
    int W, barHeight;
    bool label;
    Place sort, search;
    QPoint image;
    bool nav;
    QPoint navAt;
    bool close2;
    Place close2At;
  };
  const Row rows[] = {
      {700, 26, true, {79, 2, 100}, {202, 2, 100}, {184, 5}, true, {606, 2}, false, {}},
      {400, 26, true, {79, 2, 100}, {202, 2, 100}, {184, 5}, true, {306, 2}, false, {}},
      {300, 26, false, {2, 2, 80}, {105, 2, 100}, {87, 5}, true, {206, 2}, false, {}},
      {260, 26, false, {2, 2, 75}, {100, 2, 60}, {82, 5}, true, {166, 2}, false, {}},
      {220, 47, false, {2, 23, 75}, {100, 23, 60}, {82, 26}, true, {65, 2}, false, {}},
      {199, 47, false, {2, 2, 75}, {100, 2, 60}, {82, 5}, false, {}, true, {100, 28, 60}},
      {150, 71, false, {2, 26, 75}, {2, 2, 60}, {82, 5}, false, {}, true, {2, 28, 60}},
  };
  for (const Row& r : rows) {
    Resize(r.W);
    SCOPED_TRACE("W=" + std::to_string(r.W));
    EXPECT_EQ(panel_->BottomBar->height(), r.barHeight);
    EXPECT_EQ(!panel_->SortLabel->isHidden(), r.label);
    EXPECT_EQ(panel_->SortBox->Style(),
              r.label ? TComboStyle::csDropDownList : TComboStyle::csDropDown);
    EXPECT_EQ(At(panel_->SortBox), r.sort);
    EXPECT_EQ(At(panel_->SearchEdit), r.search);
    EXPECT_EQ(panel_->SearchImage->pos(), r.image);
    EXPECT_EQ(!panel_->NavBar->isHidden(), r.nav);
    if (r.nav) {
      EXPECT_EQ(panel_->NavBar->pos(), r.navAt);
    }
    EXPECT_EQ(!panel_->CloseButton2->isHidden(), r.close2);
    if (r.close2) {
      EXPECT_EQ(At(panel_->CloseButton2), r.close2At);
    }
    // The grid and the bars fill what the bottom bar leaves.
    EXPECT_EQ(panel_->HorzBar->geometry().bottom() + 1, panel_->BottomBar->y());
  }
  // Back to wide: a drop-down list again, the label shown.
  Resize(700);
  EXPECT_FALSE(panel_->SortLabel->isHidden());
  EXPECT_EQ(panel_->SortBox->Style(), TComboStyle::csDropDownList);
}

TEST_F(ListLayout, PicturesOfTheBoundPanel) {
  MakePanel(700, 300);
  for (int i = 0; i < 3; ++i) QTest::keyClick(panel_->Grid, Qt::Key_Down);
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  for (int w : {700, 260, 190}) {
    Resize(w);
    const QImage img = Snapshot(panel_);
    ASSERT_TRUE(img.save(out.filePath(QStringLiteral("BrowDiplom-%1.png").arg(w))));
  }
  Resize(700);
  const QImage grid = Snapshot(panel_->Grid);
  const QRect cursor = panel_->Grid->CellRect(2, 4);
  const QRect sorted = panel_->Grid->CellRect(2, 0);  // "Name", the order shown
  const QRect title = panel_->Grid->CellRect(3, 0);
  const QRect plain = panel_->Grid->CellRect(2, 2);
  const auto inside = [](const QRect& r) { return QPoint(r.right() - 3, r.bottom() - 2); };
  EXPECT_EQ(grid.pixel(inside(cursor)), ToQColor(ListCursorColor).rgb());
  EXPECT_EQ(grid.pixel(inside(sorted)), ToQColor(ShiftColor(ListHeaderColor, 50)).rgb());
  EXPECT_EQ(grid.pixel(inside(title)), ToQColor(ListHeaderColor).rgb());
  EXPECT_EQ(grid.pixel(inside(plain)), ToQColor(ListRowColor).rgb());
  // Text on the cursor row is drawn in its contrast colour (white on navy).
  bool white = false;
  for (int x = cursor.left(); x < cursor.right(); ++x) {
    for (int y = cursor.top(); y < cursor.bottom(); ++y)
      white |= grid.pixel(x, y) == qRgb(255, 255, 255);
  }
  EXPECT_TRUE(white);
}

// The list's titles, numbers, prefixes and dates are whole on every page, in the grid's font at
// the grid's column widths. The test runs again at the screen scales 1.5 and 2 (see the test
// list), where the texts are drawn in finer pixels than the widths were measured in.
TEST_F(ListLayout, TextsFitAtThisScale) {
  MakePanel(700, 300);
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    QStringList cut = CutTexts(panel_->Grid);
    textfit::Report cells;
    textfit::CheckGridCells(cells, panel_->Grid, {1, 3, 4});
    cut += cells.cut;
    EXPECT_TRUE(cut.isEmpty()) << cut.join("; ").toStdString();
    QTest::keyClick(panel_->Grid, Qt::Key_PageDown);
  }
  // The widest numbers: the end of the number order.
  panel_->SortBox->setCurrentIndex(panel_->SortBox->findText(QStringLiteral("Diplomnummer")));
  QApplication::processEvents();
  QTest::keyClick(panel_->Grid, Qt::Key_End, Qt::ControlModifier);
  textfit::Report last;
  textfit::CheckGridCells(last, panel_->Grid, {1, 3, 4});
  EXPECT_TRUE(last.cut.isEmpty()) << last.cut.join("; ").toStdString();
}

class BigList : public BigListTest {};

// 100,000 awards: the bar has 248 positions; the thumb in the middle shows the awards around the
// middle of the name order.
TEST_F(BigList, ThumbInTheMiddleShowsTheMiddleOfTheOrder) {
  MakePanel(700, 400);
  const int32_t live = Awards().DiplomFile()->LiveRecordCount();
  ASSERT_EQ(live, 100000);
  EXPECT_EQ(panel_->VertBar->maximum(), 247);
  panel_->VertBar->setSliderDown(true);
  panel_->VertBar->setSliderPosition(124);
  panel_->VertBar->setSliderDown(false);
  const int32_t ref = panel_->CurrentRef();
  // The cursor entry's place in the order, counted by walking the index.
  IFDFile* f = Awards().DiplomFile();
  long rank = 0;
  bool found = false;
  for (f->FirstRec(kKeyName); IFDResult == 0 && !found; f->NextRec(kKeyName), ++rank) {
    found = f->GetCurrentRef() == ref;
  }
  IFDResult = 0;
  ASSERT_TRUE(found);
  // The bar maps to the index through the tree's page positions, an estimate: within 3 % of the
  // middle is the middle.
  const long middle = 100000L * 124 / 247;
  EXPECT_LE(std::labs(rank - middle), 3000) << rank;
  EXPECT_EQ(panel_->VertBar->value(), 124);
  // The grid shows the rows around it in order.
  EXPECT_LE(panel_->Grid->Cells(2, 1), panel_->Grid->Cells(2, 2));
  // The end of the bar is the last award.
  panel_->VertBar->triggerAction(QAbstractSlider::SliderToMaximum);
  QTest::keyClick(panel_->Grid, Qt::Key_Down);
  f->LastRec(kKeyName);
  EXPECT_EQ(panel_->CurrentRef(), f->GetCurrentRef());
}

}  // namespace
