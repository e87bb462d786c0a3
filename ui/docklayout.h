// Docking of child widgets to the edges of their container: the layout behind the components'
// alignment (top, bottom, left, right, or the rest of the container).
#pragma once

#include <QLayout>
#include <QList>

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Places its items as docked panels: top ones downwards from the top, bottom ones upwards from the
// bottom, then left and right ones in the band between, each group in the order the items were
// added, and client ones in what remains. A docked item keeps its own height (top, bottom) or
// width (left, right), the size its widget has; the other dimension follows the container. Items
// hidden on purpose take no room. The container's minimum size is left alone.
class TDockLayout : public QLayout {
  Q_OBJECT

 public:
  explicit TDockLayout(QWidget* container);
  ~TDockLayout() override;

  // Docks w (a child of the container) with that alignment; alNone takes it out of the layout.
  void addWidget(QWidget* w, TAlign align);
  TAlign AlignOf(const QWidget* w) const;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override { return {0, 0}; }
  void setGeometry(const QRect& rect) override;

 private:
  struct Docked {
    QLayoutItem* Item;
    TAlign Align;
  };
  QList<Docked> items_;
};

// The dock layout of a container, created on first use (the container must not have another
// layout).
TDockLayout* DockLayout(QWidget* container);

// Docks a widget to an edge of its parent, or lets it fill the rest, and places the parent's
// docked children at once.
void SetAlign(QWidget* w, TAlign a);
TAlign AlignOf(const QWidget* w);

// Places the container's docked children again at once, after one of them changed its size.
void Redock(QWidget* container);
