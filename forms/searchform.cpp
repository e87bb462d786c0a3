#include "forms/searchform.h"

#include <QApplication>
#include <memory>
#include <utility>
#include <vector>

#include "app/dbaseimport.h"
#include "app/searchwalk.h"
#include "browser/qvedit.h"
#include "engine/opframe.h"
#include "engine/shortstr.h"
#include "forms/formhelp.h"
#include "ui/animate.h"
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

TLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, QPoint at,
                  bool bold = false) {
  auto* label = new TLabel(parent, name);
  if (bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  label->SetCaption(caption);
  label->move(at);
  return label;
}

TButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, QRect at,
                    int modalResult = mrNone) {
  auto* button = new TButton(parent, name, caption);
  button->setGeometry(at);
  button->ModalResult = modalResult;
  return button;
}

// The check boxes that choose where the term is looked for, and the similarity box.
struct CheckBoxRow {
  TCheckBox* TDiplomSucheForm::*Member;
  const char* Name;
  const char* Caption;
  bool Checked;
  QPoint At;
};
const CheckBoxRow kChecks[] = {
    {&TDiplomSucheForm::eDatenfeld, "eDatenfeld", "Datenfelder", true, {12, 32}},
    {&TDiplomSucheForm::eDipText, "eDipText", "Ausschreibung", false, {150, 32}},
    {&TDiplomSucheForm::eEigText, "eEigText", "eigene Notiz", false, {310, 32}},
    {&TDiplomSucheForm::efuzzy, "efuzzy", "auch ähnliche Begriffe suchen", false, {12, 98}},
};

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
  BuildCaptions();
  BuildButtons();
  auto* body = MakePanel(this, "panelAllgemein", TAlign::alClient, 100);
  BuildSearchPart(body);
  BuildResultPart(body);
  StyleForm(this);
  KeepDisabledTextGrey(this);
  // A grid shows its texts unchanged while it is off (before the first results).
  QPalette gridPalette = egrid->palette();
  gridPalette.setColor(QPalette::Disabled, QPalette::Text, ToQColor(GridFontColor));
  egrid->setPalette(gridPalette);
  // The line takes its colour from the panel it lies on, so it is laid after the styling.
  lineName = new TFieldLine(body, "lineName");
  lineName->SetOwnerLeft(etext);
  lineName->SetOwnerRight(eName);
  setTabOrder(eName, eDatenfeld);
  setTabOrder(eDatenfeld, eDipText);
  setTabOrder(eDipText, eEigText);
  setTabOrder(eEigText, efuzzy);
  setTabOrder(efuzzy, btnstart);
  WireEvents();
}

TDiplomSucheForm::~TDiplomSucheForm() = default;

void TDiplomSucheForm::BuildCaptions() {
  auto* captions = MakePanel(this, "panelCaptions", TAlign::alTop, 66);
  auto* caption1 = MakePanel(captions, "panelCaption1", TAlign::alTop, 36);
  lCaption1 = new TLabel(caption1, "lCaption1");
  lCaption1->setFont(QFont(QStringLiteral("Arial"), 19));
  lCaption1->SetCaption(QStringLiteral("Diplom-Datenbank"));
  lCaption1->move(10, 2);
  auto* caption2 = MakePanel(captions, "panelCaption2", TAlign::alClient, 30);
  lCaption2 = MakeLabel(caption2, "lCaption2", QStringLiteral("erweiterte Suche"), {10, 5}, true);
}

void TDiplomSucheForm::BuildSearchPart(TPanel* body) {
  Label2 = MakeLabel(body, "Label2", QStringLiteral("Es wird in folgenden Datenfeldern gesucht:"),
                     {12, 8}, true);
  for (const CheckBoxRow& c : kChecks) {
    auto* box = new TCheckBox(body, c.Name, QString::fromUtf8(c.Caption));
    box->SetChecked(c.Checked);
    box->adjustSize();
    box->move(c.At);
    this->*c.Member = box;
  }
  etext = MakeLabel(body, "etext", QStringLiteral("Suchbegriff"), {12, 66}, true);
  eName = new TqvEdit(body, "eName");
  eName->setFrame(false);
  eName->setMaxLength(255);
  eName->setGeometry(130, 62, 270, 26);
  btnstart = MakeButton(body, "btnstart", QStringLiteral("&Suche starten"), {12, 128, 150, 30});
  btnanhalten = MakeButton(body, "btnanhalten", QStringLiteral("an&halten"), {170, 128, 110, 30});
  btnneu = MakeButton(body, "btnneu", QStringLiteral("&Neue Suche"), {288, 128, 130, 30});
  btnstart->setEnabled(false);
  btnanhalten->setEnabled(false);
  Animate = new TAnimate(body, "Animate");
  Animate->SetFrames(FindFileFrames());
  Animate->move(kClientWidth - Animate->width() - 14, 60);
}

void TDiplomSucheForm::BuildResultPart(TPanel* body) {
  Label3 = MakeLabel(body, "Label3", QStringLiteral("Suchergebnis"), {12, 168}, true);
  lergebnis = MakeLabel(body, "lergebnis", QString(), {150, 168});
  lergebnis->AutoSize = false;
  lergebnis->setGeometry(150, 168, 200, Label3->height());
  egrid = new TStringGrid(body, "egrid");
  egrid->SetColCount(4);
  egrid->SetFixedCols(0);
  egrid->SetFixedRows(1);
  egrid->SetRowCount(2);
  egrid->SetDefaultRowHeight(18);
  for (int c = 0; c < 4; ++c) egrid->SetColWidths(c, kColumnWidths[c]);
  egrid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect |
                    goColSizing);
  for (int c = 0; c < 4; ++c) egrid->SetCells(c, 0, QString::fromLatin1(kColumnTitles[c]));
  egrid->setGeometry(6, 192, kClientWidth - 12, 138);
  egrid->setEnabled(false);
  btnloesch = new TFlatButton(body, "btnloesch",
                              QStringLiteral("gefundene Einträge aus der Datenbank löschen"));
  btnloesch->SetFlat(true);
  btnloesch->setGeometry(6, 338, 380, 30);
  btnloesch->setEnabled(false);
}

void TDiplomSucheForm::BuildButtons() {
  auto* buttons = MakePanel(this, "panelButtons", TAlign::alBottom, 46);
  btnok = MakeButton(buttons, "btnok", QStringLiteral("Übernehmen"), {160, 8, 120, 30}, mrOk);
  btnok->setEnabled(false);
  btnabbruch =
      MakeButton(buttons, "btnabbruch", QStringLiteral("Abbrechen"), {288, 8, 120, 30}, mrCancel);
  btnabbruch->Cancel = true;
  BitBtn1 = MakeButton(buttons, "BitBtn1", QStringLiteral("Hilfe"), {416, 8, 90, 30}, mrCancel);
}

void TDiplomSucheForm::WireEvents() {
  eName->OnChange = [this] { eNameChange(); };
  btnstart->OnClick = [this] { btnstartClick(); };
  btnanhalten->OnClick = [this] { btnanhaltenClick(); };
  btnneu->OnClick = [this] { btnneuClick(); };
  btnloesch->OnClick = [this] { btnloeschClick(); };
  BitBtn1->OnClick = [this] { BitBtn1Click(); };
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
  egrid->SetRow(1);
  egrid->SetTopRow(1);
  firstFreeRow_ = 1;
  shown_ = 0;
  lergebnis->SetCaption(QString());
  lergebnis->repaint();
}

// ---- ExtendedSearch ----

void ExtendedSearch(QWidget* listWidget, AwardListPanel& list) {
  auto form = std::make_unique<TDiplomSucheForm>(listWidget);
  if (form->ShowModal() != mrOk) return;
  const int row = form->egrid->Row();
  int32_t number = 0;
  if (row >= 1 && ResultCellNumber(ToAnsi(form->egrid->Cells(kNumberColumn, row)), number)) {
    GoToFoundAward(list, number);
  }
}
