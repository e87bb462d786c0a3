// The entry form: one award in typed entry fields, for a new award or a change, with the buttons
// that open its two texts. The form shows the entry values that app/awardentry.h loads from the
// award file and collects what the user entered; storing them and marking the award as own
// happen there.
#pragma once

#include <array>

#include "app/awardentry.h"
#include "browserqt/qvedit.h"
#include "ui/flatbutton.h"
#include "ui/forms.h"

class TDiplomEingabe : public TForm {
  Q_OBJECT

 public:
  explicit TDiplomEingabe(QWidget* owner);

  // The caption of lCaption2 and every field's text from the entry values.
  void ShowEntry(const AwardEntry& entry);
  // The texts entered (the hidden text references included) into the entry values.
  void TakeEntry(AwardEntry& entry) const;

  TqvEdit* Field(EntryField f) const { return fields_[static_cast<size_t>(f)]; }
  // The label before a field; null for a field without one.
  TLabel* LabelOf(EntryField f) const { return labels_[static_cast<size_t>(f)]; }

 private:
  // Handlers.
  void FormCreate();
  void BitBtn1Click();
  void BitBtn3Click();
  void btnFilterausschreibungClick();
  void btnFilterNotizClick();

  TPanel* panelCaptions;
  TPanel* panelCaption1;
  TPanel* panelCaption2;
  TLabel* lCaption1;
  TLabel* lCaption2;
  TPanel* panelAllgemein;
  TPanel* Panel1;
  TPanel* Panel2;
  TPanel* panelButtons;
  TButton* BitBtn1;
  TButton* BitBtn2;
  TButton* BitBtn3;
  TFlatButton* btnFilterausschreibung;
  TFlatButton* btnFilterNotiz;

  void BuildCaptions();
  void BuildButtons();
  void BuildFields();
  TPanel* MakeSectionBar(EntrySection section);
  void CreateField(const EntryFieldDef& def, QWidget* parent);
  void SetTabOrder();
  void EditTextOf(EntryField reference);

  std::array<TqvEdit*, kEntryFieldCount> fields_{};
  std::array<TLabel*, kEntryFieldCount> labels_{};
};

// The entry form as the entry actions see it: created, shown modally and freed on each Execute.
class EntryFormDialog : public AwardEntryDialog {
 public:
  explicit EntryFormDialog(QWidget* owner) : owner_(owner) {}
  bool Execute(AwardEntry& entry) override;

 private:
  QWidget* owner_;
};
