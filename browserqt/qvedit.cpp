/*
 * Converts the field's text to and from Windows-1252 for the typed value conversion, and lets
 * OnKeyDown see each key before the line edit does.
 */
#include "browserqt/qvedit.h"

#include <QKeyEvent>

#include "ui/qtbridge.h"

TqvEdit::TqvEdit(QWidget* parent, const QString& name) : QLineEdit(parent) {
  setObjectName(name);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (OnChange) OnChange();
  });
}

void TqvEdit::SetValueStr(const void* value, size_t size) {
  std::string shown = ToAnsi(text());
  // The text is replaced only when the conversion reports Written.
  if (value_.SetValueStr(shown, value, size) == SetValueOutcome::Written) setText(FromAnsi(shown));
}

void TqvEdit::GetValueStr(void* value, size_t size) {
  value_.GetValueStr(ToAnsi(text()), value, size);
}

void TqvEdit::keyPressEvent(QKeyEvent* e) {
  if (OnKeyDown) {
    int key = VirtualKeyOf(e);
    OnKeyDown(key, ShiftStateOf(e->modifiers()));
    // A zeroed key never reaches QLineEdit.
    if (key == 0) return;
  }
  QLineEdit::keyPressEvent(e);
}
