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
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

inline constexpr const char* kAwardRuleMenuText = "Zählregel und QSOs";

// The rule of one award: prefixes, bands, modes, first date, once per station; below them the
// contacts of the log that the rule as typed takes, and their number against the points needed.
// OK writes the rule into the rules file. A form of the program's own, as the other dialogs:
// centred on the screen, F1 and "Hilfe" show its help page, coloured by StyleForm.
class TAwardRuleForm : public TForm {
  Q_OBJECT

 public:
  TAwardRuleForm(QWidget* owner, const AwardRecord& award, const RuleSet& rules,
                 const LoadedLog& log);

  void accept() override;

 private:
  // The rule the fields give; not ok, with the reason, when a field holds what is no part of a
  // rule.
  LogResult RuleFromFields(AwardRule& rule) const;
  void Recount();

  QLineEdit* ePrefixe;
  QLineEdit* eBaender;
  QLineEdit* eBetriebsarten;
  QLineEdit* eAbDatum;
  QCheckBox* cbEinmal;
  QLabel* lStand;
  QTableWidget* Table;
  QPushButton* btnok;
  QPushButton* btnabbruch;
  QPushButton* btnhilfe;
  AwardRecord award_;
  RuleSet rules_;
  const LoadedLog& log_;
};

// The rule dialog of the award under the list's cursor; the user is told when the award, the
// rules file or the log cannot be read. True when the user changed the rule (OK).
bool EditAwardRule(QWidget* owner, AwardListPanel& list);
