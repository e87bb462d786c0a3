// The user's log in the window: reading a logger's file into the log (progress in the main
// window's progress bar), and the dialog of an award's counting rule with the contacts that count
// toward it. Both are reached from the list's popup menu, after its own items.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "app/awardprogress.h"
#include "app/awardrule.h"
#include "app/diplomrec.h"
#include "app/qsolog.h"

class AwardListPanel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

inline constexpr const char* kLogImportMenuText = "Logbuch einlesen (ADIF)";
inline constexpr const char* kAwardRuleMenuText = "Zählregel und QSOs";

// What the user is told after an import of the file at `path`.
QString LogImportResultText(const QString& path, const LogImportSummary& s);

// Asks for a log file (.adi, .adx) and imports it; the result is told. False when no file was
// chosen.
bool ImportLogFromWindow(QWidget* owner);

// The rule of one award: prefixes, bands, modes, first date, once per station; below them the
// contacts of the log that the rule as typed takes, and their number against the points needed.
// OK writes the rule into the rules file.
class TAwardRuleForm : public QDialog {
  Q_OBJECT

 public:
  TAwardRuleForm(QWidget* owner, const AwardRecord& award, const RuleSet& rules,
                 const LoadedLog& log);

  void accept() override;

 private:
  // The rule the fields give; false, with `why`, when a field holds what is no part of a rule.
  bool RuleFromFields(AwardRule& rule, std::string& why) const;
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
  AwardRecord award_;
  RuleSet rules_;
  const LoadedLog& log_;
};

// The rule dialog of the award under the list's cursor; the user is told when the award, the
// rules file or the log cannot be read.
void EditAwardRule(QWidget* owner, AwardListPanel& list);
