// String grid: a table of cell texts with fixed title rows and columns, column widths, one row
// height, grid lines, a current cell or row, a left column and a top row for scrolling, and
// cell painting by the owner.
#pragma once

#include <QMenu>
#include <QWidget>
#include <functional>
#include <vector>

#include "base/color.h"

class QScrollBar;
#include "ui/vkeys.h"

enum TGridOption : unsigned {
  goFixedVertLine = 1,
  goFixedHorzLine = 2,
  goVertLine = 4,
  goHorzLine = 8,
  goDrawFocusSelected = 0x20,
  goColSizing = 0x80,
  goEditing = 0x400,
  goRowSelect = 0x1000,
  goThumbTracking = 0x4000
};
using TGridOptions = unsigned;

enum TGridDrawFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

class TStringGrid : public QWidget {
  Q_OBJECT

 public:
  TStringGrid(QWidget* parent, const QString& name);

  // Events. OnKeyDown comes before the grid's own key handling, which a handler stops by
  // setting the key to 0. A wheel handler that sets handled stops the grid's own scrolling.
  std::function<void(int col, int row, const QRect& rect, TGridDrawState state)> OnDrawCell;
  std::function<void(Qt::MouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
  std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
  std::function<void()> OnDblClick;
  std::function<void(int& key, TShiftState shift)> OnKeyDown;
  std::function<void(TShiftState shift, QPoint pos, bool& handled)> OnMouseWheelDown;
  std::function<void(TShiftState shift, QPoint pos, bool& handled)> OnMouseWheelUp;

  int ColCount() const { return static_cast<int>(widths_.size()); }
  void SetColCount(int n);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int n);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int n);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int n);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int w);
  int DefaultRowHeight() const { return rowHeight_; }
  void SetDefaultRowHeight(int h);
  int GridLineWidth() const { return lineWidth_; }
  void SetGridLineWidth(int w);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions o);
  bool DefaultDrawing = true;
  // Opened by a right click (or the menu key) on the grid.
  QMenu* PopupMenu = nullptr;
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor c);

  int LeftCol() const { return leftCol_; }
  void SetLeftCol(int col);
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  int Row() const { return row_; }
  void SetRow(int row);
  int Col() const { return col_; }
  void SetCol(int col);
  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);

  // Scroll bars inside the border, each shown while the rows or the columns do not fit; off by
  // default (a grid that pages itself has bars of its own).
  bool ScrollBars() const { return scrollBars_; }
  void SetScrollBars(bool on);

  // The area inside the border and the scroll bars, where the cells are drawn.
  QRect ClientRect() const;
  int ClientWidth() const { return ClientRect().width(); }
  int ClientHeight() const { return ClientRect().height(); }
  // The cell's rectangle in widget coordinates; empty when the cell is not in view.
  QRect CellRect(int col, int row) const;
  // The cell at a point; false when the point lies beyond the last column or row.
  bool MouseToCell(QPoint pos, int& col, int& row) const;
  // The painter of the cell being drawn, for OnDrawCell; null outside painting.
  QPainter* Canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int ColLeft(int col) const;
  int RowTop(int row) const;
  void DrawFocusFrame(QPainter& p);
  bool ColInView(int col) const { return col < fixedCols_ || col >= leftCol_; }
  bool RowInView(int row) const { return row < fixedRows_ || row >= topRow_; }
  int SizingBorderAt(QPoint pos) const;
  void DrawCell(QPainter& p, int col, int row);
  void DrawLines(QPainter& p, int col, int row, const QRect& cell);
  void MoveRow(int row);
  int VisibleDataRows() const;
  int MaxTopRow() const;
  int MaxLeftCol() const;
  void UpdateBars();

  std::vector<int> widths_;
  std::vector<std::vector<QString>> cells_;
  int rowCount_ = 5;
  int fixedRows_ = 1;
  int fixedCols_ = 1;
  int defaultColWidth_ = 64;
  int rowHeight_ = 24;
  int lineWidth_ = 1;
  TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
  TColor color_ = clWhite;
  TColor fixedColor_ = clBtnFace;
  int leftCol_ = 1;
  int topRow_ = 1;
  int row_ = 1;
  int col_ = 1;
  int sizingCol_ = -1;
  bool scrollBars_ = false;
  QScrollBar* vertBar_ = nullptr;
  QScrollBar* horzBar_ = nullptr;
  QPainter* canvas_ = nullptr;
};
