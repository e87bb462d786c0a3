#include "ui/docklayout.h"

#include <QWidget>

#include "ui/controls.h"

namespace {

// Hidden only when hidden on purpose: a child created in a window already shown counts as visible.
bool HiddenOnPurpose(const QLayoutItem* item) {
  const QWidget* w = item->widget();
  return w != nullptr && w->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
         w->testAttribute(Qt::WA_WState_Hidden);
}

QSize CurrentSize(const QLayoutItem* item) {
  return item->widget() != nullptr ? item->widget()->size() : item->sizeHint();
}

// A docked widget gets exactly its place, whatever its size policy or size hint.
void Place(QLayoutItem* item, const QRect& r) {
  if (QWidget* w = item->widget()) {
    w->setGeometry(r);
  } else {
    item->setGeometry(r);
  }
}

// Places one docked item at its edge of the free rectangle and takes its room from it.
void PlaceAtEdge(QLayoutItem* item, TAlign align, QRect& free) {
  const QSize size = CurrentSize(item);
  switch (align) {
    case TAlign::alTop:
      Place(item, {free.left(), free.top(), free.width(), size.height()});
      free.setTop(free.top() + size.height());
      break;
    case TAlign::alBottom:
      Place(item, {free.left(), free.bottom() + 1 - size.height(), free.width(), size.height()});
      free.setBottom(free.bottom() - size.height());
      break;
    case TAlign::alLeft:
      Place(item, {free.left(), free.top(), size.width(), free.height()});
      free.setLeft(free.left() + size.width());
      break;
    case TAlign::alRight:
      Place(item, {free.right() + 1 - size.width(), free.top(), size.width(), free.height()});
      free.setRight(free.right() - size.width());
      break;
    default:
      break;
  }
}

}  // namespace

TDockLayout::TDockLayout(QWidget* container) : QLayout(container) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
  setSizeConstraint(QLayout::SetNoConstraint);
}

TDockLayout::~TDockLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void TDockLayout::addItem(QLayoutItem* item) {
  items_.append({item, TAlign::alClient});
  invalidate();
}

void TDockLayout::addWidget(QWidget* w, TAlign align) {
  for (int i = 0; i < count(); ++i) {
    if (items_[i].Item->widget() == w) {
      delete takeAt(i);
      break;
    }
  }
  if (align == TAlign::alNone) return;
  addChildWidget(w);
  items_.append({new QWidgetItem(w), align});
  invalidate();
}

TAlign TDockLayout::AlignOf(const QWidget* w) const {
  for (const Docked& d : items_) {
    if (d.Item->widget() == w) return d.Align;
  }
  return TAlign::alNone;
}

QLayoutItem* TDockLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[index].Item : nullptr;
}

QLayoutItem* TDockLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_.takeAt(index).Item;
  invalidate();
  return item;
}

// The docked widgets keep the container's size: it is what the container has now.
QSize TDockLayout::sizeHint() const {
  const QWidget* container = parentWidget();
  if (container == nullptr) return {};
  return container->contentsRect().size();
}

void TDockLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  QRect free = contentsRect();
  for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight}) {
    for (const Docked& d : items_) {
      if (d.Align == pass && !HiddenOnPurpose(d.Item)) PlaceAtEdge(d.Item, d.Align, free);
    }
  }
  for (const Docked& d : items_) {
    if (d.Align == TAlign::alClient && !HiddenOnPurpose(d.Item)) Place(d.Item, free);
  }
}

TDockLayout* DockLayout(QWidget* container) {
  if (auto* dock = qobject_cast<TDockLayout*>(container->layout())) return dock;
  auto* dock = new TDockLayout(container);
  // A panel's docked children lie inside its bevels.
  if (auto* panel = qobject_cast<TPanel*>(container)) {
    const int inset = panel->ClientRect().left();
    dock->setContentsMargins(inset, inset, inset, inset);
  }
  return dock;
}

void SetAlign(QWidget* w, TAlign a) {
  QWidget* parent = w->parentWidget();
  // A container without docked children gets no layout: Qt sizes the children it shows that
  // were never sized only in a container without one.
  if (parent == nullptr || (a == TAlign::alNone && AlignOf(w) == TAlign::alNone)) return;
  DockLayout(parent)->addWidget(w, a);
  Redock(parent);
}

TAlign AlignOf(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  const auto* dock = parent != nullptr ? qobject_cast<TDockLayout*>(parent->layout()) : nullptr;
  return dock != nullptr ? dock->AlignOf(w) : TAlign::alNone;
}

void Redock(QWidget* container) {
  if (auto* dock = qobject_cast<TDockLayout*>(container->layout())) {
    dock->setGeometry(container->contentsRect());
  }
}
