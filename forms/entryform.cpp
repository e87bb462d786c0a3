/*
 * Builds the award entry dialog from the shared field table kEntryFields, with kPlaces adding each
 * field's row break and width. The constructor makes the caption panels at the top and the button
 * panel at the bottom, then the field panel that fills the rest, and sets the tab order. Each
 * field becomes an edit kept in fields_ at its EntryField index, with its label in labels_.
 * FieldRows lays the visible fields out in rows under section bars. ShowEntry and TakeEntry copy
 * texts between an AwardEntry and the edits; OK closes only when AwardNameGiven accepts the entry,
 * and EntryFormDialog runs one modal form per Execute.
 */
#include "forms/entryform.h"

#include <QBoxLayout>

#include "forms/formhelp.h"
#include "forms/formstyle.h"
#include "forms/memoform.h"
#include "ui/controltable.h"
#include "ui/qtbridge.h"
#include "ui/uiroutines.h"

namespace {

using F = EntryField;

// Client size in pixels; the buttons are placed from its right edge.
constexpr int kClientWidth = 634;
constexpr int kClientHeight = 486;
constexpr int kCaption1Height = 34;
constexpr int kCaptionsHeight = 62;
constexpr int kButtonPanelHeight = 44;
constexpr int kSectionBarHeight = 22;
// Section bars take the panel colour shifted by -10, and their text gets a contrasting colour in
// MakeSectionBar.
const TColor kSectionBarColor = ShiftColor(PanelColor, -10);

// Where a field goes in its section: whether it begins a row, and its width in pixels (0: it
// shares the room left in its row with the other such fields). The hidden fields have no place.
struct FieldPlace {
  EntryField Field;
  bool NewRow = false;
  int Width = 0;
};

// One entry per EntryField in enum order, checked at compile time below, so that PlaceOf can index
// by the enum value. Unset members mean no row break and a shared width.
constexpr std::array<FieldPlace, kEntryFieldCount> kPlaces = {{
    {F::eDipNr, true, 70},
    {F::eDName},
    {F::eQRT, true, 100},
    {F::eKurztext},
    {F::eDAusgeber, true},
    {F::eEindatum, false, 100},
    {F::eEditdatum, false, 100},
    {F::eDAusschreibung, true},  // followed by btnFilterausschreibung
    {F::eDPrefix, true, 60},
    {F::eMAnrede, true, 70},
    {F::eMVorname},
    {F::eMNachname},
    {F::eMCall, true, 90},
    {F::eMStrasse},
    {F::eMHausnr, false, 80},
    {F::eMLandKZ, true, 60},
    {F::eMPLZ, false, 90},
    {F::eMOrt},
    {F::eAktDatum, true, 100},
    {F::ePunkte, false, 55},
    {F::ePunktziel, false, 55},
    {F::eworked, true, 40},  // followed by btnFilterNotiz
    {F::eDText},
    {F::eEText},
}};

// A missing or shifted entry fails the build instead of giving a field another field's place.
constexpr bool PlacesInFieldOrder() {
  for (size_t i = 0; i < kEntryFieldCount; ++i) {
    if (static_cast<size_t>(kPlaces[i].Field) != i) return false;
  }
  return true;
}
static_assert(PlacesInFieldOrder(), "entry i of the places describes EntryField(i)");

const FieldPlace& PlaceOf(EntryField f) {
  return kPlaces[static_cast<size_t>(f)];
}

TPanel* MakePanel(QWidget* parent, const char* name, TColor colour) {
  auto* panel = new TPanel(parent, name);
  panel->SetColor(colour);
  panel->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  return panel;
}

TFlatButton* MakeFlatButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new TFlatButton(parent, name, caption);
  b->SetFlat(true);
  // The button is as wide as its caption at the current font plus 30 px, at a fixed height of 26.
  b->setFixedSize(b->fontMetrics().horizontalAdvance(caption) + 30, 26);
  return b;
}

// The rows of panelAllgemein, top to bottom: a section bar above each section but the first, the
// fields left to right in rows. A field of fixed width keeps it; the others share what is left
// of their row. A row with nothing to widen keeps its fields on the left.
class FieldRows {
 public:
  explicit FieldRows(QWidget* panel) : rows_(new QVBoxLayout(panel)) {
    rows_->setContentsMargins(8, 6, 8, 6);
    rows_->setSpacing(4);
  }
  void AddBar(QWidget* bar) {
    // The open row is ended first, so that the bar sits between rows rather than inside one.
    EndRow();
    rows_->addSpacing(2);
    rows_->addWidget(bar);
  }
  void NewRow() {
    EndRow();
    row_ = new QHBoxLayout;
    row_->setSpacing(6);
    rows_->addLayout(row_);
    widens_ = false;
  }
  void Add(QWidget* w) { Row()->addWidget(w); }
  void AddField(QWidget* w, int width) {
    if (width > 0) {
      w->setFixedWidth(width);
      Row()->addWidget(w);
    } else {
      Row()->addWidget(w, 1);
      widens_ = true;
    }
  }
  // A gap that takes the room left, pushing what follows to the right.
  void AddGap() {
    Row()->addStretch(1);
    widens_ = true;
  }
  void Finish() {
    EndRow();
    // The last stretch takes the spare height, keeping the rows at the top.
    rows_->addStretch(1);
  }

 private:
  QHBoxLayout* Row() {
    // A field added before any NewRow opens a row of its own, so the first field needs no row
    // break.
    if (row_ == nullptr) NewRow();
    return row_;
  }
  void EndRow() {
    // A row with nothing that widens gets a trailing stretch so that its fixed-width fields stay
    // on the left. For example, the eQRT row has 100 px plus the shared eKurztext, so it gets
    // none.
    if (row_ != nullptr && !widens_) row_->addStretch(1);
    row_ = nullptr;
  }
  QVBoxLayout* rows_;
  QHBoxLayout* row_ = nullptr;
  bool widens_ = false;
};

// The label's object name: the field's name with "l" for its "e".
QString LabelName(const char* fieldName, const char* suffix = "") {
  // fieldName + 1 skips the first character, so a name "eQRT" gives "lQRT", or "lQRTNach" with the
  // suffix; the name must not be empty.
  return QStringLiteral("l") + QLatin1String(fieldName + 1) + QLatin1String(suffix);
}

}  // namespace

TDiplomEingabe::TDiplomEingabe(QWidget* owner) : TForm(owner, "DiplomEingabe") {
  setWindowTitle(QStringLiteral("Eingabe Diplom"));
  resize(kClientWidth, kClientHeight);
  ScreenCenter = true;
  setFont(QFont(QStringLiteral("Arial"), 12));
  HelpContext = kHelpEntryForm;
  BuildCaptions();
  BuildButtons();
  BuildFields();
  SetTabOrder();

  // The handlers are set only after BuildFields has created both flat buttons.
  btnFilterausschreibung->OnClick = [this] { btnFilterausschreibungClick(); };
  btnFilterNotiz->OnClick = [this] { btnFilterNotizClick(); };
  FormCreate();
}

void TDiplomEingabe::BuildCaptions() {
  panelCaptions = MakePanel(this, "panelCaptions", clWhite);
  panelCaptions->resize(kClientWidth, kCaptionsHeight);
  SetAlign(panelCaptions, TAlign::alTop);
  panelCaption1 = MakePanel(panelCaptions, "panelCaption1", CaptionColor);
  panelCaption1->resize(kClientWidth, kCaption1Height);
  SetAlign(panelCaption1, TAlign::alTop);
  lCaption1 = new TLabel(panelCaption1, "lCaption1", QStringLiteral("Diplomdaten"));
  lCaption1->setFont(QFont(QStringLiteral("Arial"), 19));
  lCaption1->adjustSize();
  // Centres the label vertically in the 34 px caption bar.
  lCaption1->move(8, (kCaption1Height - lCaption1->height()) / 2);
  panelCaption2 = MakePanel(panelCaptions, "panelCaption2", clWhite);
  SetAlign(panelCaption2, TAlign::alClient);
  lCaption2 = new TLabel(panelCaption2, "lCaption2");
  QFont bold = font();
  bold.setBold(true);
  lCaption2->setFont(bold);
  lCaption2->move(8, 4);
}

void TDiplomEingabe::BuildButtons() {
  panelButtons = MakePanel(this, "panelButtons", clBtnFace);
  panelButtons->SetParentColor(true);  // the dialog's own colour shows around the buttons
  panelButtons->resize(kClientWidth, kButtonPanelHeight);
  SetAlign(panelButtons, TAlign::alBottom);
  using K = TControlKind;
  using D = TDiplomEingabe;
  // Three 100 px buttons, 8 px apart, end 8 px short of the right edge, at x = 310, 418 and 526.
  static const TControlRow<D> kControls[] = {
      {"panelButtons",
       "BitBtn1",
       K::Button,
       "OK",
       {kClientWidth - 324, 8, 100, 28},
       &D::BitBtn1Click},
      {"panelButtons", "BitBtn2", K::Button, "Abbrechen", {kClientWidth - 216, 8, 100, 28}},
      {"panelButtons",
       "BitBtn3",
       K::Button,
       "Hilfe",
       {kClientWidth - 108, 8, 100, 28},
       &D::BitBtn3Click},
  };
  PlaceControls<D>(this, kControls);
  BitBtn1 = Control<TButton>(this, "BitBtn1");
  // As the default button, OK takes Enter, which goes through BitBtn1Click and its name check.
  BitBtn1->SetDefault(true);
  BitBtn2 = Control<TButton>(this, "BitBtn2");
  BitBtn2->ModalResult = mrCancel;
  BitBtn2->Cancel = true;
  BitBtn3 = Control<TButton>(this, "BitBtn3");
  BitBtn3->ModalResult = mrCancel;
}

void TDiplomEingabe::CreateField(const EntryFieldDef& def, QWidget* parent) {
  auto* edit = new TqvEdit(parent, def.Name);
  edit->SetDataType(def.DataType);
  edit->SetPictureMask(def.Picture);
  edit->setMaxLength(def.Length);
  edit->setEnabled(def.Enabled);
  if (!def.Visible) edit->hide();
  if (def.UpperCase) {
    // textEdited comes only from typing, not from setText, so the setText below does not call this
    // again. The cursor is put back because setText moves it to the end, and unchanged text is
    // left alone.
    connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
      const QString upper = FromAnsi(UpperCaseEntryText(ToAnsi(typed)));
      if (upper == typed) return;
      const int cursor = edit->cursorPosition();
      edit->setText(upper);
      edit->setCursorPosition(cursor);
    });
  }
  // Every field is stored, hidden ones too, so ShowEntry and TakeEntry reach all entry values.
  fields_[static_cast<size_t>(def.Field)] = edit;
  if (def.Label != nullptr) {
    auto* label = new TLabel(parent, LabelName(def.Name), FromAnsi(def.Label));
    label->setBuddy(edit);
    labels_[static_cast<size_t>(def.Field)] = label;
  }
}

void TDiplomEingabe::BuildFields() {
  panelAllgemein = MakePanel(this, "panelAllgemein", clWhite);
  SetAlign(panelAllgemein, TAlign::alClient);
  btnFilterausschreibung = MakeFlatButton(panelAllgemein, "btnFilterausschreibung",
                                          QStringLiteral("Ausschreibungstext"));
  btnFilterNotiz = MakeFlatButton(panelAllgemein, "btnFilterNotiz", QStringLiteral("Notiz"));
  FieldRows rows(panelAllgemein);
  // Starting from the Award section means no bar above the first section. A bar is added each time
  // a visible field's section differs from the last one seen.
  EntrySection section = EntrySection::Award;
  for (const EntryFieldDef& def : kEntryFields) {
    CreateField(def, panelAllgemein);
    // Hidden fields exist but get no place in the rows and open no section.
    if (!def.Visible) continue;
    if (def.Section != section) {
      section = def.Section;
      rows.AddBar(MakeSectionBar(section));
    }
    const FieldPlace& place = PlaceOf(def.Field);
    if (place.NewRow) rows.NewRow();
    if (TLabel* label = LabelOf(def.Field)) rows.Add(label);
    rows.AddField(Field(def.Field), place.Width);
    if (def.After != nullptr) {
      rows.Add(new TLabel(panelAllgemein, LabelName(def.Name, "Nach"), FromAnsi(def.After)));
    }
    if (def.Field == F::eDAusschreibung) rows.Add(btnFilterausschreibung);
    if (def.Field == F::eworked) {
      // The gap pushes the Notiz button to the right edge; as it widens the row, no trailing
      // stretch is added.
      rows.AddGap();
      rows.Add(btnFilterNotiz);
    }
  }
  rows.Finish();
}

TPanel* TDiplomEingabe::MakeSectionBar(EntrySection section) {
  const bool manager = section == EntrySection::Manager;
  TPanel* bar = MakePanel(panelAllgemein, manager ? "Panel1" : "Panel2", kSectionBarColor);
  bar->SetCaption(FromAnsi(SectionCaption(section)));
  SetFontColor(bar, ContrastColor(kSectionBarColor));
  bar->setFixedHeight(kSectionBarHeight);
  (manager ? Panel1 : Panel2) = bar;
  return bar;
}

// The tab order is the order of the field table; the buttons follow.
void TDiplomEingabe::SetTabOrder() {
  // The chain runs through every field in table order and then OK, Abbrechen and Hilfe.
  QWidget* previous = nullptr;
  for (const EntryFieldDef& def : kEntryFields) {
    QWidget* w = Field(def.Field);
    if (previous != nullptr) setTabOrder(previous, w);
    previous = w;
  }
  for (QWidget* w : {BitBtn1, BitBtn2, BitBtn3}) {
    setTabOrder(previous, w);
    previous = w;
  }
}

void TDiplomEingabe::FormCreate() {
  StyleForm(this);
}

void TDiplomEingabe::ShowEntry(const AwardEntry& entry) {
  lCaption2->SetCaption(FromAnsi(entry.Caption));
  for (const EntryFieldDef& def : kEntryFields)
    Field(def.Field)->setText(FromAnsi(entry[def.Field]));
  Field(F::eDName)->setFocus();
}

void TDiplomEingabe::TakeEntry(AwardEntry& entry) const {
  for (const EntryFieldDef& def : kEntryFields) entry[def.Field] = ToAnsi(Field(def.Field)->text());
}

void TDiplomEingabe::BitBtn1Click() {
  AwardEntry entry;
  TakeEntry(entry);
  // On a missing name the dialog stays open, with the focus on the name field.
  if (!AwardNameGiven(entry)) {
    Field(F::eDName)->setFocus();
    return;
  }
  SetModalResult(mrOk);
}

void TDiplomEingabe::BitBtn3Click() {
  ShowFormHelp(kHelpEntryForm);
}

void TDiplomEingabe::EditTextOf(EntryField reference) {
  TqvEdit* field = Field(reference);
  std::string ref = ToAnsi(field->text());
  // EditText works on a copy of the field's text, which changes only when EditText returns true,
  // so cancelling keeps the old text.
  if (EditText(this, ref)) field->setText(FromAnsi(ref));
}

void TDiplomEingabe::btnFilterausschreibungClick() {
  EditTextOf(F::eDText);
}

void TDiplomEingabe::btnFilterNotizClick() {
  EditTextOf(F::eEText);
}

bool EntryFormDialog::Execute(AwardEntry& entry) {
  TDiplomEingabe form(owner_);
  form.ShowEntry(entry);
  // The entry is written only after OK; a cancelled form leaves it as it was.
  if (form.ShowModal() != mrOk) return false;
  form.TakeEntry(entry);
  return true;
}
