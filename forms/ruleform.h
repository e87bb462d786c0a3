// The dialog of an award's counting rule: the rule's fields, and below them the contacts of the
// user's log that the rule as typed takes. Reached from the list's popup menu.
#pragma once

#include <QString>
#include <string>
#include "ui/forms.h"

#include "app/awardfiles.h"
#include "app/diplomrec.h"
#include "userlog/counting.h"
#include "userlog/countingrules.h"
#include "userlog/logresult.h"

class AwardListPanel;
class AwardRuleQsoModel;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

inline constexpr const char* kAwardRuleMenuText = "Zählregel und QSOs";

// The rule of one award: prefixes, bands, modes, first and last date, what is counted (contacts,
// stations, entities, continents, zones or an ADIF field's values), per band and per mode group,
// the DXCC entities and the confirmations that count; below them the contacts of the log that
// the rule as typed takes, and what they give against the points needed. OK writes the rule into
// the rules file. A form of the program's own, as the other dialogs: centred on the screen, F1
// and "Hilfe" show its help page, coloured by StyleForm.
//
// The count follows the typing once it pauses (kRecountPauseMs): a count over a long log takes a
// noticeable moment, and one per keystroke would stall the window while the user types. It runs
// on the window's own thread, so the log is never counted by two at once.
class TAwardRuleForm : public TForm {
  Q_OBJECT

 public:
  static constexpr int kRecountPauseMs = 150;

  TAwardRuleForm(QWidget* owner, const AwardRecord& award, const RuleSet& rules,
                 const LoadedLog& log);

  void accept() override;
  // Counts now when a count waits for the typing to pause (for tests: the pause need not pass).
  void RecountNow();

 private:
  // The fields, filled from the rule, in the two columns of the form.
  void MakeTextFields(const AwardRule& rule, QFormLayout* form);
  void MakeUnitFields(const AwardRule& rule, QFormLayout* form);
  void MakeQslFields(const AwardRule& rule, QFormLayout* form);
  void WireFields();
  // The rule the fields give; not ok, with the reason, when a field holds what is no part of a
  // rule or the rules file would not read the rule back.
  LogResult RuleFromFields(AwardRule& rule) const;
  LogResult UnitFromFields(AwardRule& rule) const;
  uint8_t QslFromFields() const;
  // A field changed: the fields that depend on it enabled or not, the count started anew.
  void FieldsChanged();
  void Recount();

  QLineEdit* ePrefixe;
  QLineEdit* eBaender;
  QLineEdit* eBetriebsarten;
  QLineEdit* eAbDatum;
  QLineEdit* eBisDatum;
  QLineEdit* eDxcc;
  QComboBox* cbEinheit;
  QLineEdit* eFeld;
  QSpinBox* eZeichen;
  QCheckBox* cbProBand;
  QCheckBox* cbProBetriebsart;
  QComboBox* cbBestaetigung;
  QCheckBox* cbQsl[4];  // by QslSource: cbKarte, cbLotw, cbEqsl, cbDcl
  QLabel* lStand;
  QTableView* Table;
  AwardRuleQsoModel* qsos_;
  QPushButton* btnok;
  QPushButton* btnabbruch;
  QPushButton* btnhilfe;
  QTimer* recount_;
  AwardRecord award_;
  RuleSet rules_;
  const LoadedLog& log_;
};

// The rule dialog of the award under the list's cursor; the user is told when the award, the
// rules file or the log cannot be read. True when the user changed the rule (OK).
bool EditAwardRule(QWidget* owner, AwardListPanel& list);
