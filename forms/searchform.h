// The extended search window: a term looked for in the award's data fields, its announcement text
// and its own note, optionally with similar terms; the results in a grid, from which one award is
// taken over into the main list, or all found awards are deleted.
#pragma once

#include <QWidget>

#include "app/awardsearch.h"
#include "ui/forms.h"

class AwardListPanel;
class MessagePacer;
class TAnimate;
class TCheckBox;
class TFieldLine;
class TFlatButton;
class TLabel;
class TPanel;
class TStringGrid;
class TqvEdit;

class TDiplomSucheForm : public TForm {
  Q_OBJECT

 public:
  explicit TDiplomSucheForm(QWidget* owner);
  ~TDiplomSucheForm() override;

  // The number of the award in the result grid's current row; false without one.
  bool ChosenAward(int32_t& number) const;

  const SearchResults& Results() const { return results_; }
  bool Searching() const { return searching_; }
  // True once "gefundene Einträge aus der Datenbank löschen" has deleted awards.
  bool DeletedAwards() const { return deletedAwards_; }
  // Awards tested by the last search.
  int Tested() const { return tested_; }

 public slots:
  // A request to close while the search runs stops the search first; the window closes when the
  // search has ended.
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void BuildPanels();
  void BuildControls();
  void SetTabOrder();
  void WireEvents();

  // Handlers.
  void eNameChange();
  void btnstartClick();
  void btnanhaltenClick();
  void btnneuClick();
  void btnloeschClick();
  void elistClick();
  void egridDblClick();
  void BitBtn1Click();

  // The result grid.
  void AddResultRow(const std::string& line);
  void FillResultRow(int row, const std::string& line);
  void ClearResults();

  std::string Term();
  SearchOptions Options() const;
  void ShowSearching(bool on);
  void MoveResultsIntoGrid(MessagePacer& pacer);
  void LetMessagesThrough();

  TLabel* lCaption1;
  TCheckBox* eDatenfeld;
  TCheckBox* eDipText;
  TCheckBox* eEigText;
  TCheckBox* efuzzy;
  TLabel* etext;
  TqvEdit* eName;
  TButton* btnstart;
  TButton* btnanhalten;
  TButton* btnneu;
  TAnimate* Animate;
  TLabel* Label3;
  TLabel* lergebnis;
  TStringGrid* egrid;
  TFlatButton* btnloesch;
  TButton* btnok;
  TButton* btnabbruch;
  TButton* BitBtn1;

  SearchResults results_;
  int shown_ = 0;
  int firstFreeRow_ = 1;
  bool stopRequest_ = false;
  bool searching_ = false;
  int tested_ = 0;
  int closeAfterSearch_ = -1;
  bool deletedAwards_ = false;
};

// "erweiterte Suche": shows the search window (owned by the list panel's widget) and, when it
// closes with "Übernehmen", puts the list on the award of the grid's current row.
void ExtendedSearch(QWidget* listWidget, AwardListPanel& list);
