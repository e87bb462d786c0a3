// The text dialog: one of an award's two long texts (announcement text or own note) in a memo for
// reading, editing and printing. The rules (which text file, which reference) live in
// app/awardtext.h; the dialog shows the text and gives back what the user left in it.
#pragma once

#include <string>

#include "app/awardtext.h"
#include "ui/forms.h"

class Tmemodiplom : public TForm {
  Q_OBJECT

 public:
  explicit Tmemodiplom(QWidget* owner);

  // The memo's text as Windows-1252 bytes, lines separated by CR LF.
  void SetText(const std::string& text);
  std::string Text() const;

  // Where the last print went when there was no printer (the PDF written), else empty.
  QString LastPdf() const { return lastPdf_; }

 private:
  // "Drucken": the memo's lines go to the print work file DIP.TMP, which is loaded into the
  // rich-text field and printed. The dialog stays open.
  void Button1Click();
  // Esc closes the dialog like "Abbruch".
  void Memo1KeyPress(char& key);
  void BuildButtons();

  TMemo* Memo1;
  TPanel* Panel1;
  TButton* btnok;
  TButton* btnabbruch;
  TButton* Button1;
  TRichEdit* RichEdit1;
  QString lastPdf_;
};

// The text dialog as the text rules see it: created, shown modally and freed on each Execute.
class MemoTextDialog : public TextDialog {
 public:
  explicit MemoTextDialog(QWidget* owner) : owner_(owner) {}
  bool Execute(std::string& text) override;

 private:
  QWidget* owner_;
};

// The routine behind the entry form's text buttons: the text of `reference` in the text dialog;
// on OK stored at once and `reference` set to the reference the text has now. True on OK.
bool EditText(QWidget* owner, std::string& reference);
