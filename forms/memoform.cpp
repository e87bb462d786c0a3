/*
 * A modal notes editor: Tmemodiplom shows a text in a fixed-pitch memo with OK, cancel and print
 * buttons, and MemoTextDialog::Execute runs it. Execute copies the text in before showing the
 * dialog and copies it back out only on OK. Text arrives and leaves with CR LF line ends and is
 * converted through FromAnsi and ToAnsi. Printing writes the text to a work file, loads it into a
 * hidden rich edit and prints from there.
 */
#include "forms/memoform.h"

#include "ui/controltable.h"
#include "ui/qtbridge.h"
#include "ui/uiroutines.h"

namespace {

// The print button's x comes from this width: 602 - 108 = 494, leaving it 8 px from the right
// edge, matching the OK button's 8 px on the left.
constexpr int kClientWidth = 602;
constexpr int kClientHeight = 399;
constexpr int kButtonPanelHeight = 41;

// The memo holds lines separated by "\n"; the texts by CR LF.
QString MemoTextOf(const std::string& text) {
  QString s = FromAnsi(text);
  // "a\r\nb" becomes "a\nb"; a lone "\r" is left as it is.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace

Tmemodiplom::Tmemodiplom(QWidget* owner) : TForm(owner, "memodiplom") {
  setWindowTitle(QStringLiteral("Notizen"));
  resize(kClientWidth, kClientHeight);
  ScreenCenter = true;
  setFont(QFont(QStringLiteral("Arial"), 12));
  BuildButtons();
  Memo1 = new TMemo(this, "Memo1");
  Memo1->setFont(QFont(QStringLiteral("Courier New"), 13));
  // Both scroll bars are always shown, so long lines scroll instead of wrapping.
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetAlign(Memo1, TAlign::alClient);
  // Only the printing uses it; it is never shown.
  RichEdit1 = new TRichEdit(this, "RichEdit1");
  RichEdit1->setFont(QFont(QStringLiteral("Courier New"), 10));
  RichEdit1->hide();
  // Tab order runs from the memo to OK, then cancel, then print.
  setTabOrder(Memo1, btnok);
  setTabOrder(btnok, btnabbruch);
  setTabOrder(btnabbruch, Button1);

  // Escape inside the memo would otherwise be taken by the memo; the handler cancels the dialog
  // instead.
  Memo1->OnKeyPress = [this](char& key) { Memo1KeyPress(key); };
  Memo1->setFocus();
}

void Tmemodiplom::BuildButtons() {
  Panel1 = new TPanel(this, "Panel1");
  Panel1->resize(kClientWidth, kButtonPanelHeight);
  SetAlign(Panel1, TAlign::alBottom);
  using K = TControlKind;
  static const TControlRow<Tmemodiplom> kControls[] = {
      {"Panel1", "btnok", K::Button, "OK", {8, 8, 100, 27}},
      {"Panel1", "btnabbruch", K::Button, "Abbruch", {116, 8, 100, 27}},
      {"Panel1",
       "Button1",
       K::Button,
       "Drucken",
       {kClientWidth - 108, 8, 100, 27},
       &Tmemodiplom::Button1Click},
  };
  PlaceControls<Tmemodiplom>(this, kControls);
  btnok = Control<TButton>(this, "btnok");
  btnok->ModalResult = mrOk;
  // Enter outside the memo confirms the dialog, and the cancel button answers Escape.
  btnok->SetDefault(true);
  btnabbruch = Control<TButton>(this, "btnabbruch");
  btnabbruch->ModalResult = mrCancel;
  btnabbruch->Cancel = true;
  Button1 = Control<TButton>(this, "Button1");
}

void Tmemodiplom::SetText(const std::string& text) {
  Memo1->setPlainText(MemoTextOf(text));
}

std::string Tmemodiplom::Text() const {
  // The raw text keeps non-breaking spaces; its paragraphs are the memo's lines.
  QString s = Memo1->document()->toRawText();
  // Both separators become CR LF, so a memo with the lines "a" and "b" gives "a\r\nb".
  s.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  s.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return ToAnsi(s);
}

void Tmemodiplom::Button1Click() {
  // If the work file cannot be written, the user is told and nothing is printed; a failed load
  // returns without a message.
  if (!WritePrintFile(Text())) {
    ShowInfo(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.")
                 .arg(QLatin1String(kPrintWorkFile)));
    return;
  }
  if (!RichEdit1->LoadFromFile(QLatin1String(kPrintWorkFile))) return;
  // The print result is kept in lastPdf_.
  lastPdf_ = RichEdit1->Print(QLatin1String(kPrintWorkFile));
}

void Tmemodiplom::Memo1KeyPress(char& key) {
  // 27 is Escape; the key is set to 0 so the memo does not handle it as well.
  if (key != 27) return;
  key = 0;
  SetModalResult(mrCancel);
}

bool MemoTextDialog::Execute(std::string& text) {
  Tmemodiplom form(owner_);
  form.SetText(text);
  // On anything but OK, the caller's text stays unchanged.
  if (form.ShowModal() != mrOk) return false;
  text = form.Text();
  return true;
}

bool EditText(QWidget* owner, std::string& reference) {
  MemoTextDialog dialog(owner);
  // Runs the dialog through the EditText overload that takes a dialog object.
  return EditText(reference, dialog);
}
