/*
 * Lets a popup menu's items measure and paint themselves. Each TPopupMenu installs its own proxy
 * style. For a menu item of a menu with OwnerDraw set, the style finds the matching TMenuItem and
 * calls its handlers. It falls back to the standard style when there is no such item or no
 * handler. Measuring looks the item up by caption, painting by its rectangle.
 */
#include "ui/menus.h"

#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

// Routes the measuring and painting of a popup menu's items to the items' own handlers.
class OwnerDrawStyle : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                         const QWidget* w) const override {
    const QSize standard = QProxyStyle::sizeFromContents(type, opt, size, w);
    TMenuItem* item = type == CT_MenuItem ? ItemFor(opt, w, false) : nullptr;
    if (item == nullptr || !item->OnMeasureItem) return standard;
    int width = standard.width();
    int height = standard.height();
    // A 1x1 scratch pixmap gives the measuring handler a painter, for font metrics, without
    // drawing anywhere visible.
    QPixmap scratch(1, 1);
    QPainter canvas(&scratch);
    item->OnMeasureItem(item, canvas, width, height);
    return {width, height};
  }

  void drawControl(ControlElement element, const QStyleOption* opt, QPainter* p,
                   const QWidget* w) const override {
    TMenuItem* item = element == CE_MenuItem ? ItemFor(opt, w, true) : nullptr;
    if (item == nullptr || !item->OnDrawItem) {
      QProxyStyle::drawControl(element, opt, p, w);
      return;
    }
    // Saving and restoring keeps the handler's pen, brush and font changes from reaching the next
    // item.
    p->save();
    item->OnDrawItem(item, *p, opt->rect, (opt->state & State_Selected) != 0);
    p->restore();
  }

 private:
  static TMenuItem* ItemFor(const QStyleOption* opt, const QWidget* w, bool byRect) {
    const auto* menu = dynamic_cast<const TPopupMenu*>(w);
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (menu == nullptr || mi == nullptr || !menu->OwnerDraw) return nullptr;
    // Separators are never handed to the handlers.
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) return nullptr;
    return byRect ? menu->ItemAt(opt->rect) : menu->ItemByCaption(mi->text);
  }
};

}  // namespace

TMenuItem::TMenuItem(QObject* parent, const QString& name, const QString& caption)
    : QAction(caption, parent) {
  setObjectName(name);
  connect(this, &QAction::triggered, this, [this] {
    if (OnClick) OnClick();
  });
}

TPopupMenu::TPopupMenu(QWidget* parent, const QString& name) : QMenu(parent) {
  setObjectName(name);
  auto* style = new OwnerDrawStyle;
  // The menu parents the style so it is deleted with the menu; setStyle alone does not take
  // ownership.
  style->setParent(this);
  setStyle(style);
}

TMenuItem* TPopupMenu::AddItem(const QString& name, const QString& caption) {
  auto* item = new TMenuItem(this, name, caption);
  addAction(item);
  return item;
}

void TPopupMenu::AddSeparator() {
  addSeparator();
}

TMenuItem* TPopupMenu::ItemByCaption(const QString& caption) const {
  for (QAction* a : actions()) {
    auto* item = dynamic_cast<TMenuItem*>(a);
    if (item != nullptr && item->text() == caption) return item;
  }
  return nullptr;
}

TMenuItem* TPopupMenu::ItemAt(const QRect& rect) const {
  for (QAction* a : actions()) {
    auto* item = dynamic_cast<TMenuItem*>(a);
    // The geometry must equal the option's rectangle exactly.
    if (item != nullptr && actionGeometry(a) == rect) return item;
  }
  return nullptr;
}
