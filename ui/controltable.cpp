/*
 * Builds one row of a form's control table. PlaceControl looks up the container by object name
 * anywhere below the form. Make then creates the component of the row's kind there or, for Placed,
 * fetches the container's direct child of that name, and the row's rectangle places it. SetOnClick
 * hands a click handler to whichever clickable class the widget turns out to be.
 */
#include "ui/controltable.h"

#include "ui/flatbutton.h"

namespace {

QWidget* Make(QWidget* parent, const QString& name, TControlKind kind, const QString& caption) {
  switch (kind) {
    case TControlKind::Label:
    case TControlKind::BoldLabel: {
      auto* label = new TLabel(parent, name);
      if (kind == TControlKind::BoldLabel) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
      }
      label->SetCaption(caption);
      return label;
    }
    case TControlKind::Button:
      return new TButton(parent, name, caption);
    case TControlKind::CheckBox:
      return new TCheckBox(parent, name, caption);
    case TControlKind::FlatButton: {
      auto* button = new TFlatButton(parent, name, caption);
      button->SetFlat(true);
      return button;
    }
    case TControlKind::ProgressBar:
      return new TProgressBar(parent, name);
    case TControlKind::Placed:
      break;
  }
  return parent->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

}  // namespace

QWidget* PlaceControl(QWidget* form, const char* container, const char* name, TControlKind kind,
                      const char* caption, const QRect& bounds) {
  auto* parent = form->findChild<QWidget*>(QLatin1String(container));
  Q_ASSERT(parent != nullptr);
  QWidget* w = Make(parent, QLatin1String(name), kind, QString::fromUtf8(caption));
  Q_ASSERT(w != nullptr);
  // A non-empty size sets the whole rectangle; an empty one, e.g. {10, 20, 0, 0}, only moves the
  // widget to (10, 20), after a check box has been sized to its caption.
  if (!bounds.size().isEmpty()) {
    if (auto* label = qobject_cast<TLabel*>(w)) label->AutoSize = false;
    w->setGeometry(bounds);
    return w;
  }
  if (kind == TControlKind::CheckBox) w->adjustSize();
  w->move(bounds.topLeft());
  return w;
}

void SetOnClick(QWidget* control, TNotifyEvent handler) {
  // A TFlatButton is caught by the TSpeedButton branch as its subclass; a progress bar trips the
  // assertion in debug builds and otherwise drops the handler.
  if (auto* b = qobject_cast<TButton*>(control)) {
    b->OnClick = std::move(handler);
  } else if (auto* s = qobject_cast<TSpeedButton*>(control)) {
    s->OnClick = std::move(handler);
  } else if (auto* c = qobject_cast<TCheckBox*>(control)) {
    c->OnClick = std::move(handler);
  } else if (auto* l = qobject_cast<TLabel*>(control)) {
    l->OnClick = std::move(handler);
  } else {
    Q_ASSERT(!"a component without clicks");
  }
}
