// The main window: title bar, margins, the publisher's link with the index-rebuild progress, and
// the work area with the two pages "Diplome" (the award list above its button row) and
// "Auswertungen" (the information page). Creating it starts the program (start-up, window
// preparation, list binding); destroying it shuts the program down.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <memory>

#include "base/userio.h"
#include "forms/awardlistbinding.h"
#include "ui/controls.h"
#include "ui/forms.h"
#include "ui/gradient.h"
#include "ui/menus.h"

class Tdiplomhauptwin : public TMainForm, public UserIO {
  Q_OBJECT

 public:
  explicit Tdiplomhauptwin(QWidget* owner = nullptr);
  ~Tdiplomhauptwin() override;

  // The award list as the list actions see it (null before the list is bound).
  AwardListBinding* List() { return binding_.get(); }
  // Where the application sheet last printed from the popup menu went when there was no
  // printer (the PDF written), else empty.
  QString LastSheetPdf() const { return lastSheetPdf_; }
  bool Busy() const { return busy_; }

  // Colours the window and its direct children by their kinds and tags.
  void ApplyMainColors();

  // How the logic talks to the user while this window exists: message boxes over it, the index
  // rebuild progress (a caption) in the bottom panel, the import progress (no caption) above the
  // button row.
  bool AskYesNo(const std::string& text) override;
  void ShowInfo(const std::string& text) override;
  void ProgressShow(const std::string& caption, int min, int max) override;
  void ProgressPosition(int position) override;
  void ProgressHide() override;
  void ProcessMessages() override;

  // A start that takes longer than this shows the window with its progress before it is ready.
  static inline qint64 ShowStartAfterMs = 500;

 protected:
  // While an action runs, the window cannot be closed: the action would go on without it.
  void closeEvent(QCloseEvent* e) override;

 private:
  void ShowDuringStart();

  // Components (object names as the window's design names them).
  TPanel* Panel1 = nullptr;
  TPanel* panelReportTitel = nullptr;
  TLabel* lReportTitel = nullptr;
  TGradientStrip* gradientTiteloben = nullptr;
  TGradientStrip* gradientTitelunten = nullptr;
  TPanel* Panel2 = nullptr;
  TPanel* Panel3 = nullptr;
  TPanel* Panel4 = nullptr;
  TLabel* eFortschrittlabel = nullptr;
  TProgressBar* eFortschritt = nullptr;
  TPanel* Panel5 = nullptr;
  TGradientBox* panelDipAuswertungBox = nullptr;
  TPanel* panelDipAuswertung = nullptr;
  TPageControl* pcLC = nullptr;
  TTabSheet* psDiplome = nullptr;
  TTabSheet* psAuswertungen = nullptr;
  TqvBrow* BrowDiplom = nullptr;
  TPanel* panelUntenDiplome = nullptr;
  TSpeedButton* btnDiplomNeu = nullptr;
  TSpeedButton* btnDiplomAendern = nullptr;
  TSpeedButton* btnDiplomLoeschen = nullptr;
  TSpeedButton* btnDiplomSuche = nullptr;
  TSpeedButton* btnDiplomStand = nullptr;
  TSpeedButton* btnDiplomEinlesen = nullptr;
  TSpeedButton* btnDiplomEnde = nullptr;
  TSpeedButton* btnDiplomHilfe = nullptr;
  TSpeedButton* btnExport = nullptr;
  TProgressBar* DiplomProgressBar = nullptr;
  TLabel* Label10 = nullptr;
  TImage* InfoImage = nullptr;
  TPopupMenu* popupDiplome = nullptr;

  // Handlers.
  void FormCreate();
  void FormDestroy();
  void FormResize();
  void Panel1Resize();
  void panelUntenDiplomeResize();
  void btnDiplomNeuClick();
  void btnDiplomAendernClick();
  void btnDiplomLoeschenClick();
  void btnDiplomSucheClick();
  void btnDiplomEinlesenClick();
  void btnDiplomEndeClick();
  void btnDiplomHilfeClick();
  void lexportClick();
  void Label10Click();
  void Label11Click();

  void BuildTitle();
  void BuildMargins();
  void BuildWorkArea();
  void BuildListPage();
  void BuildButtonRow();
  void BuildInfoPage();
  void BuildPopupMenu();
  void PrepareWindow();
  int MinimumClientWidth() const;
  // Runs an action unless another one is running: the import and the search let the window handle
  // messages between their steps, and a click then must not start a second action inside them.
  void RunAction(void (Tdiplomhauptwin::*action)());
  void Import();
  void NewAwardAction();
  void ChangeAwardAction();
  void ChangeReadAwardAction();
  void BrowDiplomBrowDoppelKlick();
  void DeleteAwardAction();
  void PrintSheetAction();
  void ImportLogAction();
  void AwardRuleAction();
  void StationAction();
  void SearchAction();
  // The standings window (not modal), and telling it to count again after a change.
  void StandingsAction();
  void RefreshStandings();
  QPointer<class TStandingsForm> standings_;
  std::unique_ptr<AwardListBinding> binding_;
  QString lastSheetPdf_;
  TProgressBar* progress_ = nullptr;  // the bar the running progress display moves
  bool started_ = false;
  bool busy_ = false;
  QElapsedTimer sinceMessages_;  // time since the progress display last let messages through
  QElapsedTimer sinceCreated_;   // time since the start began (the window is shown after 0.5 s)
};
