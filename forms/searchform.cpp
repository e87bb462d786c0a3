#include "forms/searchform.h"

#include <QApplication>
#include <memory>
#include <utility>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardlistactions.h"
#include "app/searchwalk.h"
#include "base/textparse.h"
#include "browserqt/qvedit.h"
#include "engine/opframe.h"
#include "engine/shortstr.h"
#include "forms/formhelp.h"
#include "forms/formstyle.h"
#include "ui/animate.h"
#include "ui/controltable.h"
#include "ui/flatbutton.h"
#include "ui/qtbridge.h"
#include "ui/stringgrid.h"
#include "ui/uiroutines.h"

namespace {

constexpr int kClientWidth = 518;
constexpr int kClientHeight = 489;
constexpr int kColumnWidths[] = {59, 78, 195, 167};
const char* const kColumnTitles[] = {"Treffer", "Nummer", "Name", "Kurztext"};
constexpr int kNumberColumn = 1;
constexpr int kNameColumn = 2;

TPanel* MakePanel(QWidget* parent, const QString& name, TAlign align, int size) {
  auto* panel = new TPanel(parent, name);
  panel->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  panel->resize(size, size);
  SetAlign(panel, align);
  return panel;
}

// The styling sets the text colour for every state, so disabled buttons and boxes would look
// enabled; while the search runs the user must see which buttons are off. The disabled text gets
// the platform's grey back on the form and its panels.
void KeepDisabledTextGrey(QWidget* form) {
  const QPalette standard = QApplication::palette();
  std::vector<QWidget*> styled{form};
  for (auto* panel : form->findChildren<TPanel*>()) styled.push_back(panel);
  for (QWidget* w : styled) {
    QPalette pal = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      pal.setColor(QPalette::Disabled, role, standard.color(QPalette::Disabled, role));
    }
    w->setPalette(pal);
  }
}

}  // namespace

// ---- FormCreate ----

TDiplomSucheForm::TDiplomSucheForm(QWidget* owner) : TForm(owner, "DiplomSucheForm") {
  setWindowTitle(QStringLiteral("erweiterte Suche"));
  setFont(QFont(QStringLiteral("Arial"), 12));
  resize(kClientWidth, kClientHeight);
  ScreenCenter = true;
  HelpContext = kHelpSearchForm;
  BuildPanels();
  BuildControls();
  StyleForm(this);
  KeepDisabledTextGrey(this);
  // A grid shows its texts unchanged while it is off (before the first results).
  QPalette gridPalette = egrid->palette();
  gridPalette.setColor(QPalette::Disabled, QPalette::Text, ToQColor(GridFontColor));
  egrid->setPalette(gridPalette);
  // The line takes its colour from the panel it lies on, so it is laid after the styling.
  auto* lineName = new TFieldLine(Control<TPanel>(this, "panelAllgemein"), "lineName");
  lineName->SetOwnerLeft(etext);
  lineName->SetOwnerRight(eName);
  SetTabOrder();
  WireEvents();
}

TDiplomSucheForm::~TDiplomSucheForm() = default;

// The captions above, the buttons below and the search between them.
void TDiplomSucheForm::BuildPanels() {
  auto* captions = MakePanel(this, "panelCaptions", TAlign::alTop, 66);
  MakePanel(captions, "panelCaption1", TAlign::alTop, 36);
  MakePanel(captions, "panelCaption2", TAlign::alClient, 30);
  MakePanel(this, "panelButtons", TAlign::alBottom, 46);
  auto* body = MakePanel(this, "panelAllgemein", TAlign::alClient, 100);
  eName = new TqvEdit(body, "eName");
  eName->setFrame(false);
  eName->setMaxLength(255);
  egrid = new TStringGrid(body, "egrid");
  egrid->SetColCount(4);
  egrid->SetFixedCols(0);
  egrid->SetFixedRows(1);
  egrid->SetRowCount(2);
  egrid->SetDefaultRowHeight(18);
  egrid->SetScrollBars(true);
  for (int c = 0; c < 4; ++c) egrid->SetColWidths(c, kColumnWidths[c]);
  egrid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect |
                    goColSizing);
  for (int c = 0; c < 4; ++c) egrid->SetCells(c, 0, QString::fromLatin1(kColumnTitles[c]));
  egrid->setEnabled(false);
  Animate = new TAnimate(body, "Animate");
  Animate->SetFrames(FindFileFrames());
  Animate->move(kClientWidth - Animate->width() - 14, 60);
}

void TDiplomSucheForm::BuildControls() {
  using K = TControlKind;
  using F = TDiplomSucheForm;
  static const TControlRow<F> kControls[] = {
      {"panelCaption1", "lCaption1", K::Label, "Diplom-Datenbank", {10, 2, 0, 0}},
      {"panelCaption2", "lCaption2", K::BoldLabel, "erweiterte Suche", {10, 5, 0, 0}},
      {"panelButtons", "btnok", K::Button, "Übernehmen", {160, 8, 120, 30}},
      {"panelButtons", "btnabbruch", K::Button, "Abbrechen", {288, 8, 120, 30}},
      {"panelButtons", "BitBtn1", K::Button, "Hilfe", {416, 8, 90, 30}, &F::BitBtn1Click},
      {"panelAllgemein",
       "Label2",
       K::BoldLabel,
       "Es wird in folgenden Datenfeldern gesucht:",
       {12, 8, 0, 0}},
      {"panelAllgemein", "eDatenfeld", K::CheckBox, "Datenfelder", {12, 32, 0, 0}},
      {"panelAllgemein", "eDipText", K::CheckBox, "Ausschreibung", {150, 32, 0, 0}},
      {"panelAllgemein", "eEigText", K::CheckBox, "eigene Notiz", {310, 32, 0, 0}},
      {"panelAllgemein", "etext", K::BoldLabel, "Suchbegriff", {12, 66, 0, 0}},
      {"panelAllgemein", "eName", K::Placed, "", {130, 62, 270, 26}},
      {"panelAllgemein", "efuzzy", K::CheckBox, "auch ähnliche Begriffe suchen", {12, 98, 0, 0}},
      {"panelAllgemein",
       "btnstart",
       K::Button,
       "&Suche starten",
       {12, 128, 150, 30},
       &F::btnstartClick},
      {"panelAllgemein",
       "btnanhalten",
       K::Button,
       "an&halten",
       {170, 128, 110, 30},
       &F::btnanhaltenClick},
      {"panelAllgemein", "btnneu", K::Button, "&Neue Suche", {288, 128, 130, 30}, &F::btnneuClick},
      {"panelAllgemein", "Label3", K::BoldLabel, "Suchergebnis", {12, 168, 0, 0}},
      // As high as the label before it.
      {"panelAllgemein", "lergebnis", K::Label, "", {150, 168, 200, 1}},
      {"panelAllgemein", "egrid", K::Placed, "", {6, 192, kClientWidth - 12, 138}},
      {"panelAllgemein",
       "btnloesch",
       K::FlatButton,
       "gefundene Einträge aus der Datenbank löschen",
       {6, 338, 380, 30},
       &F::btnloeschClick},
  };
  PlaceControls<F>(this, kControls);
  lCaption1 = Control<TLabel>(this, "lCaption1");
  lCaption1->setFont(QFont(QStringLiteral("Arial"), 19));
  lCaption1->adjustSize();
  eDatenfeld = Control<TCheckBox>(this, "eDatenfeld");
  eDipText = Control<TCheckBox>(this, "eDipText");
  eEigText = Control<TCheckBox>(this, "eEigText");
  efuzzy = Control<TCheckBox>(this, "efuzzy");
  eDatenfeld->SetChecked(true);
  etext = Control<TLabel>(this, "etext");
  btnstart = Control<TButton>(this, "btnstart");
  btnanhalten = Control<TButton>(this, "btnanhalten");
  btnneu = Control<TButton>(this, "btnneu");
  btnstart->setEnabled(false);
  btnanhalten->setEnabled(false);
  Label3 = Control<TLabel>(this, "Label3");
  lergebnis = Control<TLabel>(this, "lergebnis");
  lergebnis->resize(lergebnis->width(), Label3->height());
  btnloesch = Control<TFlatButton>(this, "btnloesch");
  btnloesch->setEnabled(false);
  btnok = Control<TButton>(this, "btnok");
  btnok->ModalResult = mrOk;
  btnok->setEnabled(false);
  btnabbruch = Control<TButton>(this, "btnabbruch");
  btnabbruch->ModalResult = mrCancel;
  btnabbruch->Cancel = true;
  BitBtn1 = Control<TButton>(this, "BitBtn1");
  BitBtn1->ModalResult = mrCancel;
}

void TDiplomSucheForm::SetTabOrder() {
  QWidget* previous = nullptr;
  for (QWidget* w :
       std::initializer_list<QWidget*>{btnok, btnabbruch, BitBtn1, eName, eDatenfeld, eDipText,
                                       eEigText, efuzzy, btnstart, btnanhalten, btnneu, egrid}) {
    if (previous != nullptr) setTabOrder(previous, w);
    previous = w;
  }
}

void TDiplomSucheForm::WireEvents() {
  eName->OnChange = [this] { eNameChange(); };
  egrid->OnMouseDown = [this](Qt::MouseButton button, TShiftState, int x, int y) {
    int col = 0;
    int row = 0;
    if (button == Qt::LeftButton && egrid->MouseToCell({x, y}, col, row) && row >= 1) {
      elistClick();
    }
  };
  egrid->OnKeyDown = [this](int& key, TShiftState) {
    if (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT) elistClick();
  };
  egrid->OnDblClick = [this] { egridDblClick(); };
  // A row without a result is not shown as chosen.
  egrid->OnDrawCell = [this](int col, int row, const QRect& rect, TGridDrawState state) {
    if (row < 1 || !(state & gdSelected) || !egrid->Cells(kNameColumn, row).isEmpty()) return;
    egrid->Canvas()->fillRect(rect, ToQColor(egrid->Color()));
    egrid->Canvas()->setPen(egrid->palette().color(QPalette::Text));
    egrid->Canvas()->drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop,
                              egrid->Cells(col, row));
  };
}

void TDiplomSucheForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  eName->setFocus();
}

// ---- handlers ----

void TDiplomSucheForm::eNameChange() {
  btnstart->setEnabled(!searching_ && !TrimBlanks(Term()).empty());
  btnneu->SetDefault(false);
  btnanhalten->SetDefault(false);
  btnstart->SetDefault(true);
}

std::string TDiplomSucheForm::Term() {
  ShortStr value;
  eName->GetValue(value);
  return std::string(value.View());
}

SearchOptions TDiplomSucheForm::Options() const {
  return {eDatenfeld->Checked(), eDipText->Checked(), eEigText->Checked(), efuzzy->Checked()};
}

void TDiplomSucheForm::btnstartClick() {
  // The search calls the engine; it must not start inside one of the engine's own callbacks.
  if (searching_ || EngineBusy()) return;
  // Each start shows the results of its own search alone.
  results_.clear();
  ClearResults();
  btnok->setEnabled(false);
  ShowSearching(true);
  stopRequest_ = false;
  AwardSearchWalk walk(Term(), Options());
  MessagePacer pacer(kSearchMessageInterval);
  tested_ = 0;
  if (walk.Start()) {
    tested_ = RunSearchWalk(
        walk, results_, pacer, [this] { LetMessagesThrough(); }, stopRequest_);
  }
  MoveResultsIntoGrid(pacer);
  ShowSearching(false);
  if (!results_.empty()) {
    btnloesch->setEnabled(true);
    egrid->setEnabled(true);
  }
  if (closeAfterSearch_ >= 0) TForm::done(std::exchange(closeAfterSearch_, -1));
}

// A button or key that closes the window while the search runs stops the search at once; the
// window closes when the search has ended.
void TDiplomSucheForm::LetMessagesThrough() {
  QCoreApplication::processEvents();
  if (ModalResult() != mrNone) stopRequest_ = true;
}

// Steps 1 and 4 of a search: what may be pressed while it runs, and the animation.
void TDiplomSucheForm::ShowSearching(bool on) {
  searching_ = on;
  if (on) {
    Animate->Play(1, 23, 0);
  } else {
    Animate->Stop();
  }
  btnabbruch->setEnabled(!on);
  btnstart->setEnabled(!on);
  btnneu->setEnabled(!on);
  btnanhalten->setEnabled(on);
  btnstart->SetDefault(false);
  btnanhalten->SetDefault(on);
  btnneu->SetDefault(!on);
}

// The result list from its last line to its first. A long list lets the window handle its
// messages in the same pace as the walk.
void TDiplomSucheForm::MoveResultsIntoGrid(MessagePacer& pacer) {
  for (auto line = results_.rbegin(); line != results_.rend(); ++line) {
    if (pacer.Due()) LetMessagesThrough();
    AddResultRow(*line);
  }
}

void TDiplomSucheForm::btnanhaltenClick() {
  stopRequest_ = true;
}

void TDiplomSucheForm::btnneuClick() {
  results_.clear();
  ClearResults();
  egrid->setEnabled(false);
  btnok->setEnabled(false);
  btnloesch->setEnabled(false);
  eName->setFocus();
}

void TDiplomSucheForm::elistClick() {
  btnok->setEnabled(true);
  btnstart->SetDefault(false);
  btnneu->SetDefault(false);
  btnanhalten->SetDefault(false);
  btnok->SetDefault(true);
}

void TDiplomSucheForm::egridDblClick() {
  elistClick();
  btnok->click();
}

void TDiplomSucheForm::BitBtn1Click() {
  ShowFormHelp(kHelpSearchForm);
}

void TDiplomSucheForm::btnloeschClick() {
  if (searching_ || !AskYesNo(QStringLiteral("Gefundene Datensätze aus der Datenbank löschen?"))) {
    return;
  }
  std::vector<int32_t> numbers;
  for (int row = 1; row < egrid->RowCount(); ++row) {
    int32_t n = 0;
    if (ResultCellNumber(ToAnsi(egrid->Cells(kNumberColumn, row)), n)) numbers.push_back(n);
  }
  DeleteFoundAwards(numbers);
  deletedAwards_ = deletedAwards_ || !numbers.empty();
  results_.clear();
  ClearResults();
  btnok->setEnabled(false);
}

void TDiplomSucheForm::done(int r) {
  if (searching_) {
    stopRequest_ = true;
    closeAfterSearch_ = r;
    return;
  }
  TForm::done(r);
}

// ---- the result grid ----

void TDiplomSucheForm::AddResultRow(const std::string& line) {
  ++shown_;
  lergebnis->SetCaption(FromAnsi(ResultCountText(shown_)));
  // The first row from row 1 whose name cell is empty: rows are filled in order and emptied all
  // together, so the search for it goes on from the row found last time.
  while (firstFreeRow_ < egrid->RowCount() && !egrid->Cells(kNameColumn, firstFreeRow_).isEmpty()) {
    ++firstFreeRow_;
  }
  if (firstFreeRow_ >= egrid->RowCount()) egrid->SetRowCount(egrid->RowCount() + 1);
  FillResultRow(firstFreeRow_, line);
}

void TDiplomSucheForm::FillResultRow(int row, const std::string& line) {
  if (line.empty()) return;
  const auto columns = ResultColumns(line);
  for (int c = 0; c < 4; ++c) egrid->SetCells(c, row, FromAnsi(columns[static_cast<size_t>(c)]));
}

void TDiplomSucheForm::ClearResults() {
  for (int row = 1; row < egrid->RowCount(); ++row) {
    for (int c = 0; c < egrid->ColCount(); ++c) egrid->SetCells(c, row, QString());
  }
  egrid->SetRowCount(2);  // the rows the next results need are added as they come
  egrid->SetRow(1);
  egrid->SetTopRow(1);
  firstFreeRow_ = 1;
  shown_ = 0;
  lergebnis->SetCaption(QString());
  lergebnis->repaint();
}

// ---- ExtendedSearch ----

bool TDiplomSucheForm::ChosenAward(int32_t& number) const {
  const int row = egrid->Row();
  return row >= 1 && ResultCellNumber(ToAnsi(egrid->Cells(kNumberColumn, row)), number);
}

void ExtendedSearch(QWidget* listWidget, AwardListPanel& list) {
  // Where the list stood, to go back there when the window deleted awards (the list shows no
  // award that no longer exists).
  AwardRecord shown;
  const bool hadAward = Awards().ReadAward(list.CurrentAwardRef(), shown);
  auto form = std::make_unique<TDiplomSucheForm>(listWidget);
  const bool ok = form->ShowModal() == mrOk;
  int32_t number = 0;
  if (ok && form->ChosenAward(number) && GoToFoundAward(list, number)) return;
  if (form->DeletedAwards()) {
    if (hadAward) {
      RepositionList(list, shown);  // the award itself or, deleted, the one after it
    } else {
      RepositionList(list);
    }
  }
}
