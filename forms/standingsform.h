// The standings window ("Diplomstand"): one row per award that has a rule or a prefix, with what
// it counts, worked, confirmed, the points needed, what is still missing and a bar of the share
// reached; closest first, sortable by any column, a quick filter by number or name and the
// choice "nur offene Diplome". Not modal: it stays open beside the main window, which tells it to
// count again after a log import, a rule change or an award list import (Refresh).
//
// The counting runs on a thread of its own (userlog/standingsjob.h): the window lists the
// awards at once and fills in their figures as they come, so its event loop never waits for the
// log to load or the awards to be counted. The log is the window's only once the counting is
// done; what needs it (an award in depth) waits until then.
//
// Below the table the question "what is a contact with this station good for?": a call, and
// optionally band and mode, typed in; the awards a contact would count for are listed at once
// (userlog/usefulcall.h), those where it adds something first. It is answered once the counting
// is done (the log is the window's only then).
//
// The sort and the filter are kept in Diplomstand.txt (userlog/standingsview.h) when the window
// closes and taken up when it opens.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "ui/forms.h"
#include "userlog/counting.h"
#include "userlog/countingrules.h"
#include "userlog/standingsjob.h"
#include "userlog/standingsview.h"

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;
class StandingsFilter;
class StandingsModel;
class TRichEdit;

inline constexpr const char* kStandingsMenuText = "Diplomstand";

class TStandingsForm : public TForm {
  Q_OBJECT

 public:
  explicit TStandingsForm(QWidget* owner);
  ~TStandingsForm() override;

  // Loads the rules and the award list again and starts counting anew. A window just made
  // does so at the event loop's next turn.
  void Refresh();
  // True once every award is counted (or loading failed).
  bool CountingDone() const;
  // Called with an award's number when the user asks to see it in the main list.
  std::function<void(int32_t)> OnGoToAward;
  // Called after the user changed a rule here (the main window has nothing to do for it yet,
  // but a window beside may).
  std::function<void()> OnRuleChanged;

  // Where the last print went when there was no printer (the PDF written), else empty.
  QString LastPdf() const { return lastPdf_; }
  // The file the table was last exported to.
  QString LastExport() const { return lastExport_; }
  // Shows the award of the current row in depth (as double click or Enter do).
  void ShowCurrentAward();
  // Writes the rows as the view shows them (filter and sort) to `path` as CSV; false, told to
  // the user, when the file cannot be written.
  bool ExportTo(const QString& path);
  void PrintTable();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QHBoxLayout* BuildTop();
  QVBoxLayout* BuildUseful();
  void ShowUseful();
  void SaveView();
  void BuildButtons();
  void SizeColumns();
  void Poll();
  void ShowStatus();
  void ApplyView(const StandingsView& view);
  StandingsView CurrentView() const;
  std::vector<AwardStanding> ShownLines() const;
  void ApplyMarks(LoadedLog& log, size_t row, const AwardMarks& marks);
  void btnExportClick();

  QLineEdit* eFilter;
  QCheckBox* cbOffen;
  QLabel* lStatus;
  QProgressBar* Progress;
  QTableView* Table;
  QLineEdit* eRufzeichen;
  QLineEdit* eBand;
  QLineEdit* eBetriebsart;
  QLabel* lNutzen;
  QTableWidget* NutzenTable;
  QPushButton* btnDetails;
  QPushButton* btnExport;
  QPushButton* btnDrucken;
  QPushButton* btnHilfe;
  QPushButton* btnSchliessen;
  TRichEdit* PrintText;
  StandingsModel* model_;
  StandingsFilter* filter_;
  QTimer* poll_;
  RuleSet rules_;
  std::shared_ptr<LoadedLog> log_;
  std::unique_ptr<StandingsJob> job_;
  QString loadError_;
  bool refreshPending_ = false;  // made, the award list not yet read (it is, at the next turn)
  bool viewReadable_ = true;     // Diplomstand.txt could be read: it may be written
  QString lastPdf_;
  QString lastExport_;
};

// Opens the standings window beside `owner`, or brings the open one forward (one closed before
// is shown again, counted anew).
TStandingsForm* ShowStandings(QWidget* owner, QPointer<TStandingsForm>& open);
