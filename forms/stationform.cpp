/*
 * Builds the station-data dialog over the data read from the file, turns its fields back into
 * Windows-1252 text and writes them. EditStationData reads the file first and opens the dialog
 * only when that works. accept converts every field, saves, then reads the file back into saved_,
 * so Saved() reflects what the file holds rather than what was typed. Any failure on the way shows
 * a message and leaves the dialog open.
 */
#include "forms/stationform.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/cp1252.h"
#include "forms/formbuttons.h"
#include "forms/formhelp.h"
#include "forms/formstyle.h"
#include "ui/qtbridge.h"
#include "ui/uiroutines.h"

namespace {

// Makes a line edit for one station field, showing the stored Windows-1252 text converted for Qt;
// setting maxLength also cuts a longer stored value in the edit, not only what is typed later.
QLineEdit* Field(QWidget* owner, const char* name, const std::string& ansi, int maxLength,
                 const QString& hint) {
  auto* e = new QLineEdit(FromAnsi(ansi), owner);
  e->setObjectName(QString::fromLatin1(name));
  e->setMaxLength(maxLength);
  e->setPlaceholderText(hint);
  return e;
}

// A field's text in Windows-1252; false when it holds a character the character set lacks.
bool AnsiOf(const QString& text, std::string& ansi) {
  // Each code point is checked first, so ToAnsi is only reached when every character has a place
  // in the code page; a negative UnicodeToAnsi result means it has none. On failure `ansi` is left
  // as it was.
  for (const char32_t c : text.toUcs4()) {
    if (UnicodeToAnsi(c) < 0) return false;
  }
  ansi = ToAnsi(text);
  return true;
}

QString Message(const StationResult& r) {
  const std::string text = StationMessage(r, true);
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

// saved_ starts as the data shown, so Saved() gives the loaded content even when the dialog is
// cancelled.
TStationForm::TStationForm(QWidget* owner, const StationData& data)
    : TForm(owner, QStringLiteral("station")), saved_(data) {
  ScreenCenter = true;
  HelpContext = kHelpStationData;
  setWindowTitle(QString::fromUtf8(kStationMenuText));
  eRufzeichen = Field(this, "eRufzeichen", data.Call, 20, QStringLiteral("etwa DL9ZZZ"));
  eName = Field(this, "eName", data.Name, 80, QString());
  eAnschrift = new QPlainTextEdit(FromAnsi(data.Address), this);
  eAnschrift->setObjectName(QStringLiteral("eAnschrift"));
  // Without this, Tab would be typed into the address instead of moving on to the DOK field.
  eAnschrift->setTabChangesFocus(true);
  eAnschrift->setPlaceholderText(QString::fromUtf8("Straße und Hausnummer\nPostleitzahl und Ort"));
  // Four text lines plus 12 pixels; with a line spacing of 16 that is 76 pixels, enough for the
  // two-line hint.
  eAnschrift->setFixedHeight(eAnschrift->fontMetrics().lineSpacing() * 4 + 12);
  eDOK = Field(this, "eDOK", data.Dok, 12, QStringLiteral("etwa A01"));
  eLocator = Field(this, "eLocator", data.Locator, 8, QStringLiteral("etwa JO62qm"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Rufzeichen"), eRufzeichen);
  form->addRow(QStringLiteral("Name"), eName);
  form->addRow(QStringLiteral("Anschrift"), eAnschrift);
  form->addRow(QStringLiteral("DOK"), eDOK);
  form->addRow(QStringLiteral("Locator"), eLocator);
  const OkCancelHelpRow row = MakeOkCancelHelpRow(this);
  btnok = row.Ok;
  btnabbruch = row.Cancel;
  btnhilfe = row.Help;
  QHBoxLayout* buttons = row.Row;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch();
  layout->addLayout(buttons);
  // OK goes through the override below that checks and saves; Cancel closes without writing
  // anything.
  connect(btnok, &QPushButton::clicked, this, &TStationForm::accept);
  connect(btnabbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnhilfe, &QPushButton::clicked, this, [] { ShowFormHelp(kHelpStationData); });
  resize(420, sizeHint().height());
  StyleForm(this);
}

// Pairs each widget's text with the member it fills, in form order; the first field that cannot be
// converted stops the loop and is quoted in the message, with the earlier members of `d` already
// filled.
bool TStationForm::FromFields(StationData& d) const {
  const struct {
    QString text;
    std::string* field;
  } fields[] = {{eRufzeichen->text(), &d.Call},
                {eName->text(), &d.Name},
                {eAnschrift->toPlainText(), &d.Address},
                {eDOK->text(), &d.Dok},
                {eLocator->text(), &d.Locator}};
  for (const auto& f : fields) {
    if (!AnsiOf(f.text, *f.field)) {
      ShowInfo(QString::fromUtf8("\"%1\" enthält ein Zeichen, das die Dateien des Programms "
                                 "(Windows-1252) nicht kennen.")
                   .arg(f.text));
      return false;
    }
  }
  return true;
}

// saved_ is reloaded from the file rather than copied from d. A failed save leaves saved_
// untouched; a failed reload keeps the dialog open although the file is already written.
void TStationForm::accept() {
  StationData d;
  if (!FromFields(d)) return;
  if (const StationResult saved = SaveStation(d); !saved.Ok()) {
    ShowInfo(Message(saved));
    return;
  }
  if (const StationResult read = LoadStation(saved_); !read.Ok()) {
    ShowInfo(Message(read));
    return;
  }
  QDialog::accept();
}

// The dialog opens only after a successful load, so on a read failure no dialog exists that could
// write over the file.
void EditStationData(QWidget* owner) {
  StationData data;
  if (const StationResult loaded = LoadStation(data); !loaded.Ok()) {
    ShowInfo(Message(loaded) + QString::fromUtf8("\nDie Datei bleibt, wie sie ist."));
    return;
  }
  TStationForm form(owner, data);
  form.ShowModal();
}
