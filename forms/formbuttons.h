// Buttons of the program's dialogs, made the one way every dialog makes them.
#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

// A button known by its object name that never takes Enter as the form's default: Enter belongs
// to the form's table or fields.
QPushButton* FormButton(QWidget* owner, const char* name, const QString& caption);

// The row of a dialog that asks for OK: "Hilfe" (btnhilfe) on the left, "OK" (btnok, the default)
// and "Abbruch" (btnabbruch) on the right.
struct OkCancelHelpRow {
  QPushButton* Ok;
  QPushButton* Cancel;
  QPushButton* Help;
  QHBoxLayout* Row;
};
OkCancelHelpRow MakeOkCancelHelpRow(QWidget* owner);
