// One award in depth, reached from the standings window: its units (country, state, square …),
// each confirmed or only worked with the contact it counts by; every contact the rule's calls
// take with why it counts or not and the user's mark of it; the units worked but not confirmed,
// the QSL cards to ask for; and the contacts marked submitted, those confirmed and counting, and
// those marked blocked. Each of those four lists can be exported as CSV and printed. From here
// the award's rule dialog opens (the award is counted again when its rule was changed) and the
// main list can be put on the award.
//
// Contacts are marked for the award (submitted, blocked, no mark) on any page whose rows are
// contacts (on the units page, a unit of one contact): the marks file is read, changed and written
// at once (userlog/awardmarks.h), the owner hands the marks to the log it holds (OnMarksChanged)
// and the award is counted again. A marks file that cannot be read is told and left as it is.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "ui/forms.h"
#include "userlog/awardmarks.h"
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
  // Called with every mark once the marks file is written: the owner hands them to the log the
  // window shows (LoadedLog::SetMarks) and counts the award again there. The log is the owner's,
  // not the window's: without this the window cannot mark contacts.
  std::function<void(const AwardMarks&)> OnMarksChanged;
  // True when the user changed the award's rule here.
  bool RuleChanged() const { return ruleChanged_; }
  QString LastPdf() const { return lastPdf_; }

  // Gives the contacts of the rows selected on the current page that mark for this award (kNone
  // takes it away), writes the marks file and counts again. False, told to the user, when no
  // row names a contact or the marks file could not be read or written (nothing changed then).
  bool MarkSelected(QsoMark mark);
  // Writes the list of the current page (the unconfirmed one when the page is none) to `path` as
  // CSV; false (told) when it failed.
  bool ExportPage(const QString& path);
  void PrintPage();
  // Opens the rule dialog of the award; counts again when its rule was changed.
  void EditRule();

 private:
  // A page that lists contacts to export and print.
  struct ListPage {
    QTableWidget* Table;
    QString Title;     // printed, after "Diplom N: "
    QString FileName;  // proposed for the CSV file, with the award's number
  };
  void Fill();
  void FillUnits(const Explanation& x);
  void FillContacts(const Explanation& x);
  void FillUnconfirmed(const Explanation& x);
  void FillMarked(QTableWidget* table, const std::vector<size_t>& contacts, const QString& tab);
  void BuildButtons();
  void BuildMarkActions();
  const ListPage& CurrentList() const;
  void ShowPageButtons();
  std::vector<size_t> SelectedContacts() const;

  QLabel* lStand;
  QTabWidget* Pages;
  QTableWidget* Units;
  QTableWidget* Contacts;
  QTableWidget* Unconfirmed;
  QTableWidget* Submitted;
  QTableWidget* Confirmed;
  QTableWidget* Blocked;
  QPushButton* btnEingereicht;
  QPushButton* btnGesperrt;
  QPushButton* btnEntfernen;
  QPushButton* btnRegel;
  QPushButton* btnListe;
  QPushButton* btnExport;
  QPushButton* btnDrucken;
  QPushButton* btnHilfe;
  QPushButton* btnSchliessen;
  TRichEdit* PrintText;
  std::vector<ListPage> lists_;  // the first: the unconfirmed units
  AwardToCount award_;
  const LoadedLog& log_;
  Explanation explained_;
  bool ruleChanged_ = false;
  QString lastPdf_;
};
