// TqvEdit: the single-line entry field of all forms. The user may type anything; the data type
// and the number picture matter only when the program puts a value into the field (SetValueStr)
// or takes it out (GetValueStr). Values travel through an untyped variable whose layout the data
// type gives (ValueSizeOf); strings are short strings (length byte, Windows-1252 characters).
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>
#include <string_view>

#include "browser/qveditvalue.h"
#include "ui/vkeys.h"

class TqvEdit : public QLineEdit {
  Q_OBJECT

 public:
  TqvEdit(QWidget* parent, const QString& name);

  // Raised on every change of the text, typed or set by the program.
  std::function<void()> OnChange;
  // Raised before the field handles a key; a handler that sets the key to 0 takes it over.
  std::function<void(int& key, TShiftState shift)> OnKeyDown;

  qveditdatatype DataType() const { return value_.DataType; }
  void SetDataType(qveditdatatype type) { value_.DataType = type; }
  const std::string& PictureMask() const { return value_.PictureMask(); }
  // Stored with every "9" replaced by "#".
  void SetPictureMask(std::string_view mask) { value_.SetPictureMask(mask); }

  // Shows the variable of `size` bytes as the field's text; a floating-point value already shown
  // leaves the text as the user left it.
  void SetValueStr(const void* value, size_t size);
  // Reads the field's text into the variable of `size` bytes; invalid text gives 0 (or the
  // character 0, or an empty string).
  void GetValueStr(void* value, size_t size);

  template <class T>
  void SetValue(const T& value) {
    SetValueStr(&value, sizeof value);
  }
  template <class T>
  void GetValue(T& value) {
    GetValueStr(&value, sizeof value);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TqvEditValue value_;
};
