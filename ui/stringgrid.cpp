/*
 * A hand-drawn grid of text cells whose leading fixed rows and columns stay in place while the
 * rest scroll from TopRow and LeftCol, by the grid's own scroll bars, keys, wheel or setters.
 * Texts are kept per row in lists that grow only as far as the highest column written, so
 * unwritten cells read as empty. Setters clamp their value against the counts and fixed counts,
 * and most then recompute the bars and repaint. UpdateBars is where the bars' visibility, geometry
 * and ranges follow the content. Painting runs cell by cell through DrawCell (default drawing,
 * then the OnDrawCell handler, then grid lines) and ends with the focus frame.
 */
#include "ui/stringgrid.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "ui/controls.h"
#include "ui/qtbridge.h"

namespace {
constexpr int kBorder = 2;
constexpr int kSizingMargin = 3;
}  // namespace

// Starts with five columns of 64 pixels and five row lists.
TStringGrid::TStringGrid(QWidget* parent, const QString& name) : QWidget(parent), widths_(5, 64) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  cells_.resize(5);
  vertBar_ = new QScrollBar(Qt::Vertical, this);
  horzBar_ = new QScrollBar(Qt::Horizontal, this);
  // The bars never take focus, so keys stay with the grid; UpdateBars decides when they show.
  for (QScrollBar* bar : {vertBar_, horzBar_}) {
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
  }
  // A bar's value counts from the first non-fixed row or column. Example: with one fixed row,
  // value 3 makes row 4 the top row.
  connect(vertBar_, &QScrollBar::valueChanged, this, [this](int v) { SetTopRow(fixedRows_ + v); });
  connect(horzBar_, &QScrollBar::valueChanged, this, [this](int v) { SetLeftCol(fixedCols_ + v); });
}

void TStringGrid::SetScrollBars(bool on) {
  scrollBars_ = on;
  UpdateBars();
}

void TStringGrid::SetColCount(int n) {
  // At least one column is kept. Added columns get the default width, while existing ones keep
  // theirs.
  widths_.resize(static_cast<size_t>(std::max(n, 1)), defaultColWidth_);
  leftCol_ = std::clamp(leftCol_, fixedCols_, ColCount() - 1);
  col_ = std::clamp(col_, fixedCols_, ColCount() - 1);
  UpdateBars();
  update();
}

void TStringGrid::SetRowCount(int n) {
  // At least one row is kept; resizing the row lists drops the texts of removed rows, and added
  // rows start empty.
  rowCount_ = std::max(n, 1);
  cells_.resize(static_cast<size_t>(rowCount_));
  // The upper bound is at least fixedRows_, so the clamp still has a valid range when every row is
  // fixed.
  topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
  row_ = std::clamp(row_, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
  UpdateBars();
  update();
}

void TStringGrid::SetFixedRows(int n) {
  fixedRows_ = std::max(n, 0);
  // Changing the fixed rows scrolls back to the first data row.
  topRow_ = fixedRows_;
  row_ = std::max(row_, fixedRows_);
  UpdateBars();
  update();
}

void TStringGrid::SetFixedCols(int n) {
  fixedCols_ = std::max(n, 0);
  leftCol_ = fixedCols_;
  col_ = std::max(col_, fixedCols_);
  UpdateBars();
  update();
}

int TStringGrid::ColWidths(int col) const {
  // Out-of-range columns measure 0.
  return col >= 0 && col < ColCount() ? widths_[static_cast<size_t>(col)] : 0;
}

void TStringGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= ColCount()) return;
  widths_[static_cast<size_t>(col)] = std::max(width, 0);
  UpdateBars();
  update();
}

void TStringGrid::SetDefaultColWidth(int w) {
  defaultColWidth_ = w;
  // Overwrites every existing column width too, not only the width of columns added later.
  std::fill(widths_.begin(), widths_.end(), w);
  update();
}

void TStringGrid::SetDefaultRowHeight(int h) {
  rowHeight_ = std::max(h, 1);
  UpdateBars();
  update();
}

void TStringGrid::SetGridLineWidth(int w) {
  lineWidth_ = std::max(w, 0);
  update();
}

void TStringGrid::SetOptions(TGridOptions o) {
  options_ = o;
  update();
}

void TStringGrid::SetColor(TColor c) {
  color_ = c;
  update();
}

void TStringGrid::SetFixedColor(TColor c) {
  fixedColor_ = c;
  update();
}

void TStringGrid::SetLeftCol(int col) {
  leftCol_ = std::clamp(col, fixedCols_, std::max(fixedCols_, ColCount() - 1));
  UpdateBars();
  update();
}

void TStringGrid::SetTopRow(int row) {
  topRow_ = std::clamp(row, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
  UpdateBars();
  update();
}

void TStringGrid::SetRow(int row) {
  // Only moves the current row; MoveRow also scrolls it into view.
  row_ = std::clamp(row, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
  update();
}

void TStringGrid::SetCol(int col) {
  col_ = std::clamp(col, fixedCols_, std::max(fixedCols_, ColCount() - 1));
  update();
}

QString TStringGrid::Cells(int col, int row) const {
  // An out-of-range row or a column never written gives an empty string.
  if (row < 0 || row >= rowCount_ || col < 0) return {};
  const auto& line = cells_[static_cast<size_t>(row)];
  return col < static_cast<int>(line.size()) ? line[static_cast<size_t>(col)] : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
  if (row < 0 || row >= rowCount_ || col < 0 || col >= ColCount()) return;
  auto& line = cells_[static_cast<size_t>(row)];
  // The row list grows to col + 1 entries, the skipped ones empty.
  if (col >= static_cast<int>(line.size())) line.resize(static_cast<size_t>(col) + 1);
  line[static_cast<size_t>(col)] = text;
  // Only this cell is repainted; CellRect is empty when the cell is out of view.
  update(CellRect(col, row));
}

QRect TStringGrid::ClientRect() const {
  // isVisibleTo rather than isVisible, so the result holds before the grid itself is shown.
  const int right = vertBar_->isVisibleTo(this) ? vertBar_->width() : 0;
  const int bottom = horzBar_->isVisibleTo(this) ? horzBar_->height() : 0;
  // Inside the 2-pixel bevel border and beside whichever bars are visible.
  return rect().adjusted(kBorder, kBorder, -kBorder - right, -kBorder - bottom);
}

// The last top row that still fills the rows in view.
int TStringGrid::MaxTopRow() const {
  // Example: 20 rows, no fixed rows, 8 rows in view give 12, so rows 12 to 19 fill the view.
  return std::max(fixedRows_, rowCount_ - VisibleDataRows());
}

// The first left column from which the remaining columns fit beside the fixed ones.
int TStringGrid::MaxLeftCol() const {
  // Room left after the fixed columns and their lines.
  int room = ClientWidth();
  for (int c = 0; c < fixedCols_; ++c) room -= ColWidths(c) + lineWidth_;
  int col = ColCount();
  // Walks back from the last column while the next one fits. Example: room 200, line width 1, five
  // columns of 64: columns 4, 3 and 2 fit (5 pixels left), so 2 is returned.
  while (col > fixedCols_ && room >= ColWidths(col - 1) + lineWidth_) {
    room -= ColWidths(--col) + lineWidth_;
  }
  // Capped at the last column, so at least one scrolling column stays in view.
  return std::min(col, std::max(fixedCols_, ColCount() - 1));
}

// Shows the bars the content needs, places them inside the border and sets their ranges from
// the rows and columns out of view.
void TStringGrid::UpdateBars() {
  // Setters can run before the bars exist.
  if (vertBar_ == nullptr) return;
  const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  int contentWidth = 0;
  for (int c = 0; c < ColCount(); ++c) contentWidth += ColWidths(c) + lineWidth_;
  const int contentHeight = rowCount_ * (rowHeight_ + lineWidth_);
  // Each bar's need depends on the other's space. The vertical bar is decided without a horizontal
  // one, then the horizontal bar with the vertical's width taken off, then the vertical again with
  // the horizontal's height taken off.
  bool vert = scrollBars_ && contentHeight > inner.height();
  const bool horz = scrollBars_ && contentWidth > inner.width() - (vert ? extent : 0);
  vert = scrollBars_ && contentHeight > inner.height() - (horz ? extent : 0);
  // Each bar is shortened by the other's extent, so they do not overlap in the corner.
  vertBar_->setGeometry(inner.right() + 1 - extent, inner.top(), extent,
                        inner.height() - (horz ? extent : 0));
  horzBar_->setGeometry(inner.left(), inner.bottom() + 1 - extent,
                        inner.width() - (vert ? extent : 0), extent);
  vertBar_->setVisible(vert);
  horzBar_->setVisible(horz);
  // Without scroll bars the top row and left column are not capped here.
  if (!scrollBars_) return;
  // The caps come after setVisible, because ClientRect, from which the rows and columns in view
  // are counted, depends on which bars show.
  topRow_ = std::min(topRow_, MaxTopRow());
  leftCol_ = std::min(leftCol_, MaxLeftCol());
  // Setting a bar's range or value would otherwise call SetTopRow or SetLeftCol and, through them,
  // UpdateBars again.
  const QSignalBlocker blockVert(vertBar_);
  const QSignalBlocker blockHorz(horzBar_);
  // Range and value count scrolled positions beyond the fixed ones; a page is the data rows in
  // view; the horizontal bar steps one column.
  vertBar_->setRange(0, MaxTopRow() - fixedRows_);
  vertBar_->setPageStep(VisibleDataRows());
  vertBar_->setValue(topRow_ - fixedRows_);
  horzBar_->setRange(0, MaxLeftCol() - fixedCols_);
  horzBar_->setPageStep(1);
  horzBar_->setValue(leftCol_ - fixedCols_);
}

void TStringGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  UpdateBars();
}

// Left edge of a column in view: fixed columns first, then the columns from LeftCol.
int TStringGrid::ColLeft(int col) const {
  int x = ClientRect().left();
  for (int c = 0; c < col; ++c) {
    if (ColInView(c)) x += ColWidths(c) + lineWidth_;
  }
  return x;
}

int TStringGrid::RowTop(int row) const {
  // Fixed rows sit at their index, scrolled rows after them. Example: one fixed row, top row 5:
  // row 7 is at position 3.
  const int shown = row < fixedRows_ ? row : fixedRows_ + (row - topRow_);
  return ClientRect().top() + shown * (rowHeight_ + lineWidth_);
}

QRect TStringGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0 || row >= rowCount_ || !ColInView(col) ||
      !RowInView(row)) {
    return {};
  }
  // The rectangle leaves out the grid lines; they lie to its right and below it.
  return {ColLeft(col), RowTop(row), ColWidths(col), rowHeight_};
}

bool TStringGrid::MouseToCell(QPoint pos, int& col, int& row) const {
  col = -1;
  row = -1;
  for (int c = 0; c < ColCount(); ++c) {
    const QRect r = CellRect(c, 0);
    // Column hit areas are measured on row 0 and include the line to the column's right.
    if (!r.isEmpty() && pos.x() >= r.left() && pos.x() < r.left() + r.width() + lineWidth_) col = c;
  }
  for (int r = 0; r < rowCount_; ++r) {
    if (!RowInView(r)) continue;
    const int top = RowTop(r);
    if (pos.y() >= top && pos.y() < top + rowHeight_ + lineWidth_) row = r;
  }
  return col >= 0 && row >= 0;
}

void TStringGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The two nested lowered bevels form the 2-pixel border that ClientRect leaves out.
  p.fillRect(rect(), ToQColor(color_));
  QRect frame = rect();
  DrawBevel(p, frame, TBevelCut::bvLowered);
  DrawBevel(p, frame.adjusted(1, 1, -1, -1), TBevelCut::bvLowered);
  // Clipping keeps partly visible cells at the right and bottom off the border and the bars.
  p.setClipRect(ClientRect());
  const QRect client = ClientRect();
  for (int r = 0; r < rowCount_; ++r) {
    // Rows starting below the client area are skipped; a partly visible last row is drawn and
    // clipped.
    if (!RowInView(r) || RowTop(r) > client.bottom()) continue;
    for (int c = 0; c < ColCount(); ++c) {
      if (ColInView(c) && ColLeft(c) <= client.right()) DrawCell(p, c, r);
    }
  }
  DrawFocusFrame(p);
}

// The current row (or cell) of a grid with the keyboard focus gets a dotted frame that inverts
// what lies below it, so that it shows on the highlight as on white.
void TStringGrid::DrawFocusFrame(QPainter& p) {
  // No frame without focus, for a fixed or out-of-range current row, or when that row is scrolled
  // out of view.
  if (!hasFocus() || row_ < fixedRows_ || row_ >= rowCount_ || !RowInView(row_)) return;
  QRect frame;
  // With row select the frame spans every data column in view.
  if (options_ & goRowSelect) {
    for (int c = fixedCols_; c < ColCount(); ++c) {
      if (ColInView(c)) frame |= CellRect(c, row_);
    }
  } else if (ColInView(col_)) {
    frame = CellRect(col_, row_);
  }
  if (frame.isEmpty()) return;
  p.save();
  // XOR with white inverts the pixels below, so the dotted line shows on the highlight as on
  // white.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(Qt::white, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  // A 1-pixel pen outline reaches one pixel past the rectangle's width and height; shrinking keeps
  // it inside the cells.
  p.drawRect(frame.adjusted(0, 0, -1, -1));
  p.restore();
}

void TStringGrid::DrawCell(QPainter& p, int col, int row) {
  const QRect cell = CellRect(col, row);
  const bool fixed = col < fixedCols_ || row < fixedRows_;
  const bool rowSelect = (options_ & goRowSelect) != 0;
  // Fixed cells get only gdFixed. The current row is selected in every data column under row
  // select, otherwise in the current column only. gdFocused marks the current cell while the grid
  // has focus.
  TGridDrawState state = fixed ? TGridDrawState{gdFixed} : 0u;
  if (!fixed && row == row_ && (rowSelect || col == col_)) state |= gdSelected;
  if (!fixed && row == row_ && col == col_ && hasFocus()) state |= gdFocused;
  p.setFont(font());
  TColor back = fixed ? fixedColor_ : color_;
  QColor text = palette().color(QPalette::Text);
  // A focused selected cell is highlighted only with goDrawFocusSelected or row select; otherwise
  // it keeps normal colours and shows only the focus frame.
  const bool showSelected = (state & gdSelected) &&
                            (!(state & gdFocused) || (options_ & goDrawFocusSelected) || rowSelect);
  if (showSelected) {
    back = 0x00800000;  // the highlight of a selected cell
    text = Qt::white;
  }
  // Brush and pen are set even without default drawing, so the OnDrawCell handler starts with the
  // cell's colours.
  p.setBrush(ToQColor(back));
  p.setPen(text);
  if (DefaultDrawing) {
    p.fillRect(cell, ToQColor(back));
    p.drawText(cell.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop, Cells(col, row));
    if (fixed) DrawBevel(p, cell, TBevelCut::bvRaised);
  }
  if (OnDrawCell) {
    // canvas_ points at the painter only during the handler call.
    canvas_ = &p;
    p.save();
    OnDrawCell(col, row, cell, state);
    p.restore();
    canvas_ = nullptr;
  }
  // Lines come after the handler, so its drawing cannot cover them.
  DrawLines(p, col, row, cell);
}

void TStringGrid::DrawLines(QPainter& p, int col, int row, const QRect& cell) {
  if (lineWidth_ == 0) return;
  const bool fixed = col < fixedCols_ || row < fixedRows_;
  // Fixed cells get black lines, data cells light grey; the vertical line is lengthened by the
  // line width to fill the corner below right.
  const QColor line = fixed ? QColor(Qt::black) : QColor(0xC0, 0xC0, 0xC0);
  if (options_ & (fixed ? goFixedVertLine : goVertLine)) {
    p.fillRect(cell.right() + 1, cell.top(), lineWidth_, cell.height() + lineWidth_, line);
  }
  if (options_ & (fixed ? goFixedHorzLine : goHorzLine)) {
    p.fillRect(cell.left(), cell.bottom() + 1, cell.width() + lineWidth_, lineWidth_, line);
  }
}

int TStringGrid::SizingBorderAt(QPoint pos) const {
  // Columns are sized only in the title rows: goColSizing must be set, at least one row fixed and
  // the pointer above the first data row.
  if (!(options_ & goColSizing) || fixedRows_ == 0 || pos.y() >= RowTop(fixedRows_)) return -1;
  for (int c = 0; c < ColCount(); ++c) {
    if (!ColInView(c)) continue;
    const int edge = ColLeft(c) + ColWidths(c);
    // The first column in order whose right edge lies within 3 pixels wins.
    if (std::abs(pos.x() - edge) <= kSizingMargin) return c;
  }
  return -1;
}

void TStringGrid::mousePressEvent(QMouseEvent* e) {
  setFocus();
  const QPoint pos = e->position().toPoint();
  // Only the left button starts sizing.
  sizingCol_ = e->button() == Qt::LeftButton ? SizingBorderAt(pos) : -1;
  int col = 0;
  int row = 0;
  // Clicks on fixed cells or on a sizing border leave the current cell unchanged; OnMouseDown is
  // called either way.
  if (sizingCol_ < 0 && MouseToCell(pos, col, row) && col >= fixedCols_ && row >= fixedRows_) {
    row_ = row;
    col_ = col;
    update();
  }
  if (OnMouseDown) OnMouseDown(e->button(), ShiftStateOf(e->modifiers()), pos.x(), pos.y());
}

void TStringGrid::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (sizingCol_ >= 0 && (e->buttons() & Qt::LeftButton)) {
    // Example: column left at 100, pointer at 160 gives width 60; SetColWidths turns negative
    // widths into 0.
    SetColWidths(sizingCol_, pos.x() - ColLeft(sizingCol_));
    return;
  }
  setCursor(SizingBorderAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
  if (OnMouseMove) OnMouseMove(ShiftStateOf(e->modifiers()), pos.x(), pos.y());
}

void TStringGrid::mouseReleaseEvent(QMouseEvent*) {
  // Releasing any button ends sizing.
  sizingCol_ = -1;
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick();
}

// Counted below the title rows, whichever row is at the top.
int TStringGrid::VisibleDataRows() const {
  const int step = rowHeight_ + lineWidth_;
  return std::max((ClientHeight() - fixedRows_ * step) / step, 1);
}

void TStringGrid::MoveRow(int row) {
  SetRow(row);
  // Scrolls by the least amount that brings the row into view. Example: top row 1, 8 rows in view,
  // row 9 makes row 2 the top.
  if (row_ < topRow_) SetTopRow(row_);
  if (row_ >= topRow_ + VisibleDataRows()) SetTopRow(row_ - VisibleDataRows() + 1);
}

void TStringGrid::keyPressEvent(QKeyEvent* e) {
  // The context menu key and Shift+F10 open the popup menu at the current row.
  const bool menuKey =
      e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier);
  if (menuKey && PopupMenu != nullptr) {
    // Uses the first data row when the current row is scrolled out of view.
    const int row = RowInView(row_) ? row_ : fixedRows_;
    PopupMenu->popup(mapToGlobal(CellRect(std::max(leftCol_, fixedCols_), row).bottomLeft()));
    return;
  }
  int key = VirtualKeyOf(e);
  if (OnKeyDown) OnKeyDown(key, ShiftStateOf(e->modifiers()));
  // A key of 0 after the handler gets no further handling here.
  if (key == 0) return;
  switch (key) {
    case VK_UP:
      MoveRow(row_ - 1);
      break;
    case VK_DOWN:
      MoveRow(row_ + 1);
      break;
    case VK_PRIOR:
      MoveRow(row_ - VisibleDataRows());
      break;
    case VK_NEXT:
      MoveRow(row_ + VisibleDataRows());
      break;
    // Left and right scroll the columns; the current column stays where it is.
    case VK_LEFT:
      SetLeftCol(leftCol_ - 1);
      break;
    case VK_RIGHT:
      SetLeftCol(leftCol_ + 1);
      break;
    default:
      // QWidget's default ignores the key, so it can reach the parent.
      QWidget::keyPressEvent(e);
      return;
  }
}

void TStringGrid::wheelEvent(QWheelEvent* e) {
  bool handled = false;
  const TShiftState shift = ShiftStateOf(e->modifiers());
  const QPoint pos = e->position().toPoint();
  // Only the sign of the vertical delta counts, and zero counts as down; each wheel event moves
  // one row at most.
  const bool up = e->angleDelta().y() > 0;
  if (up && OnMouseWheelUp) OnMouseWheelUp(shift, pos, handled);
  if (!up && OnMouseWheelDown) OnMouseWheelDown(shift, pos, handled);
  // A wheel handler that sets handled stops the row move.
  if (!handled) MoveRow(row_ + (up ? -1 : 1));
  // Always accepted, so the wheel event does not pass on to a parent.
  e->accept();
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* e) {
  // Opens the popup menu at the pointer's screen position; without a popup menu nothing happens.
  if (PopupMenu != nullptr) PopupMenu->popup(e->globalPos());
}
