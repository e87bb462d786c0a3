// One award in depth, reached from the standings window: its units (country, state, square …),
// each confirmed or only worked with the contact it counts by; every contact the rule's calls
// take with why it counts or not; and the units worked but not confirmed, the QSL cards to ask
// for, which can be exported as CSV and printed. From here the award's rule dialog opens (the
// award is counted again when its rule was changed) and the main list can be put on the award.
#pragma once

#include <QString>
#include <functional>

#include "ui/forms.h"
#include "userlog/counting.h"
#include "userlog/standings.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;
class TRichEdit;

class TAwardUnitsForm : public TForm {
  Q_OBJECT

 public:
  TAwardUnitsForm(QWidget* owner, const AwardToCount& award, const LoadedLog& log);

  // Called with the award's number by "In der Liste zeigen".
  std::function<void(int32_t)> OnGoToAward;
  // True when the user changed the award's rule here.
  bool RuleChanged() const { return ruleChanged_; }
  QString LastPdf() const { return lastPdf_; }

  // Writes the units worked but not confirmed to `path` as CSV; false (told) when it failed.
  bool ExportUnconfirmed(const QString& path);
  void PrintUnconfirmed();
  // Opens the rule dialog of the award; counts again when its rule was changed.
  void EditRule();

 private:
  void Fill();
  void FillUnits(const Explanation& x);
  void FillContacts(const Explanation& x);
  void FillUnconfirmed(const Explanation& x);
  void BuildButtons();

  QLabel* lStand;
  QTabWidget* Pages;
  QTableWidget* Units;
  QTableWidget* Contacts;
  QTableWidget* Unconfirmed;
  QPushButton* btnRegel;
  QPushButton* btnListe;
  QPushButton* btnExport;
  QPushButton* btnDrucken;
  QPushButton* btnHilfe;
  QPushButton* btnSchliessen;
  TRichEdit* PrintText;
  AwardToCount award_;
  const LoadedLog& log_;
  Explanation explained_;
  bool ruleChanged_ = false;
  QString lastPdf_;
};
