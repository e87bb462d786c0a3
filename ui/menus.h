// Popup menu whose items can be drawn by their owner: each item may carry a measuring and a
// drawing handler; separators keep the standard look.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPainter>

#include "ui/controls.h"

class TMenuItem : public QAction {
  Q_OBJECT

 public:
  TMenuItem(QObject* parent, const QString& name, const QString& caption);
  TNotifyEvent OnClick;
  // Sets the item's width and height (preset to the standard size).
  std::function<void(TMenuItem* item, QPainter& canvas, int& width, int& height)> OnMeasureItem;
  // Paints the item into the rectangle.
  std::function<void(TMenuItem* item, QPainter& canvas, const QRect& rect, bool selected)>
      OnDrawItem;
  QString Caption() const { return text(); }
};

class TPopupMenu : public QMenu {
  Q_OBJECT

 public:
  TPopupMenu(QWidget* parent, const QString& name);
  // When set, items with handlers are measured and drawn by them.
  bool OwnerDraw = false;
  TMenuItem* AddItem(const QString& name, const QString& caption);
  void AddSeparator();
  // The owner-drawn item whose caption is the text, if any.
  TMenuItem* ItemByCaption(const QString& caption) const;
  // The owner-drawn item occupying the rectangle, if any.
  TMenuItem* ItemAt(const QRect& rect) const;
};
