// The components of a form that lie at fixed places, described in one table per form: the
// container, object name, kind, caption, rectangle and click handler of each.
#pragma once

#include <QRect>
#include <QWidget>
#include <span>

#include "ui/controls.h"

enum class TControlKind {
  Label,        // a label; with an empty size as large as its caption
  BoldLabel,    // the same in the bold form font
  Button,       // a push button
  CheckBox,     // a check box; with an empty size as large as its caption
  FlatButton,   // a flat button in the program's colours
  ProgressBar,  // a progress bar without text
  Placed,       // made by the form beforehand (a child of the container); only placed here
};

template <class Form>
struct TControlRow {
  const char* Container;  // object name of the form's panel it lies on
  const char* Name;
  TControlKind Kind;
  const char* Caption;  // UTF-8
  QRect Bounds;
  void (Form::*OnClick)() = nullptr;
};

// Makes (or finds) one component of a table in its container and gives it its place.
QWidget* PlaceControl(QWidget* form, const char* container, const char* name, TControlKind kind,
                      const char* caption, const QRect& bounds);
// Calls the handler when the component (a label, button or check box) is clicked.
void SetOnClick(QWidget* control, TNotifyEvent handler);

// Makes the table's components in their containers, in the table's order, and wires their
// click handlers to the form.
template <class Form>
void PlaceControls(Form* form, std::span<const TControlRow<Form>> rows) {
  for (const TControlRow<Form>& r : rows) {
    QWidget* w = PlaceControl(form, r.Container, r.Name, r.Kind, r.Caption, r.Bounds);
    if (r.OnClick != nullptr) SetOnClick(w, [form, h = r.OnClick] { (form->*h)(); });
  }
}

// The form's component of that object name and class; it must exist.
template <class T>
T* Control(const QWidget* form, const char* name) {
  T* w = form->findChild<T*>(QLatin1String(name));
  Q_ASSERT(w != nullptr);
  return w;
}
