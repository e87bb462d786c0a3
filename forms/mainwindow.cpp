/*
 * Builds the main window in code and connects its controls to the award actions. The constructor
 * lays out the title bar, the margin panels, the work area with its two pages and the list's popup
 * menu. FormCreate then runs the start-up, and PrepareWindow colours the window and binds the
 * list. The list actions go through RunAction, whose busy_ flag also blocks closing, so a second
 * action cannot start inside a running one. As the logic's UserIO, the window shows progress on
 * one of two bars, lets messages through every 25 ms or so, and can show itself early during a
 * slow start.
 */
#include "forms/mainwindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/awardlistactions.h"
#include "app/searchwalk.h"
#include "app/startup.h"
#include "forms/awardsheetprint.h"
#include "forms/changereportform.h"
#include "forms/entryform.h"
#include "forms/formhelp.h"
#include "forms/formresources.h"
#include "forms/formstyle.h"
#include "forms/glyphs.h"
#include "forms/logimportdialog.h"
#include "forms/ruleform.h"
#include "forms/searchform.h"
#include "forms/standingsform.h"
#include "forms/stationform.h"
#include "ui/controltable.h"
#include "ui/jpegimage.h"
#include "ui/qtbridge.h"
#include "ui/uiroutines.h"

namespace {

// Width of the left and right margin panels, and the title panel's inset from the top and sides;
// MinimumClientWidth counts it twice.
constexpr int kMargin = 25;
// Height of the title panel; the title label is centred vertically within it.
constexpr int kTitleHeight = 34;
// The inset of the work area's inner panel in its gradient box.
constexpr int kWorkAreaInset = 4;

// Tags of the window's components, which pick their colours (see ApplyMainColors).
constexpr int kTagLink = 98;              // a label that keeps its own colour
constexpr int kTagTitle = 99;             // the title label, and panels coloured as panels
constexpr int kTagFrame = 999;            // frame panels: the window's own colour shows
constexpr int kTagFirstFieldLabel = 100;  // field labels, all of one width
// Tags from kTagFirstFieldLabel up to this one, inclusive, mark field labels; other labels below
// 100, except the title and link tags, get LabelColor.
constexpr int kTagLastFieldLabel = 1999;
// The import bar sits at y 55 - 9 - 1 = 45 in this row, so its bottom edge is one pixel above the
// row's bottom.
constexpr int kButtonRowHeight = 55;
constexpr int kButtonTop = 4;
constexpr int kButtonHeight = 46;
// Used as the first left button's x, as the gap right of the help button, and in
// MinimumClientWidth.
constexpr int kRightGap = 10;
// A long operation lets messages through at this interval.
constexpr qint64 kMessagesEveryMs = 25;

// Both sides get the same size, so one number serves as the height of a top or bottom panel and as
// the width of a left or right one; frame-tagged panels are skipped by ApplyMainColors.
TPanel* MakePanel(QWidget* parent, const QString& name, TAlign align, int size, int tag = 0) {
  auto* panel = new TPanel(parent, name);
  panel->resize(size, size);
  panel->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  panel->Tag = tag;
  if (tag == kTagFrame) panel->SetParentColor(true);
  SetAlign(panel, align);
  return panel;
}

QFont ArialFont(int pointSize, bool bold = false, bool underline = false) {
  QFont f(QStringLiteral("Arial"), pointSize);
  f.setBold(bold);
  f.setUnderline(underline);
  return f;
}

// One button of the row: a flat speed button, glyph above the caption, as wide as its caption.
TSpeedButton* MakeButton(QWidget* row, const QString& name, const QString& caption,
                         ButtonGlyphKind glyph) {
  auto* b = new TSpeedButton(row, name, caption);
  b->SetFlat(true);
  b->Layout = TButtonLayout::blGlyphTop;
  b->SetGlyph(ButtonGlyph(glyph), kButtonGlyphSize);
  // The button is as wide as its caption plus 16 px, but at least 60: a 100 px caption gives 116,
  // and any caption under 44 px gives 60.
  const int width = std::max(60, QFontMetrics(b->font()).horizontalAdvance(caption) + 16);
  b->setGeometry(0, kButtonTop, width, kButtonHeight);
  return b;
}

// Bullet lines of the information page, in order, decoded as UTF-8; BuildInfoPage names their
// labels Label3 upward and their bullets Shape1 upward.
const char* const kInfoLines[] = {
    "Diplomliste mit Ausschreibungstexten",
    "Filterliste zur Auswertung der Logs",
    "Diplomauswertungen für verschiedenste Logs mit einmalig erstellten Filtern oder mit "
    "umfangreichen Suchroutinen",
    "Import und Export von Filtern zur Weitergabe an andere Funkamateure",
    "Export und Druck der Ergebnislisten",
    "Listen für eingereichte, bestätigte und gesperrte QSOs",
    "In Verbindung mit Quembo Office Überprüfung eines QSOs auf Brauchbarkeit für verschiedene "
    "Diplome noch während der QSO- Eingabe sowie Anzeige, für welches Diplom das QSO brauchbar "
    "ist."};

// Multi-line text for the information page, top-left aligned so wrapped lines start level with
// their bullet.
TLabel* WrappedLabel(QWidget* parent, const QString& name, const QString& text) {
  auto* label = new TLabel(parent, name, text);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

// Everything that FormCreate touches is built first; FormCreate then runs the start-up before the
// constructor returns.
Tdiplomhauptwin::Tdiplomhauptwin(QWidget* owner) : TMainForm(owner, "Tdiplomhauptwin") {
  InitFormResources();
  setWindowTitle(QStringLiteral("Diplome (Version 3.1)"));
  setFont(DesignWindowFont());
  ScreenCenter = true;
  HelpContext = kHelpMainWindow;
  BuildTitle();
  BuildMargins();
  BuildWorkArea();
  BuildPopupMenu();
  resize(700, 606);
  // Must follow the button row's construction, since MinimumClientWidth reads the buttons'
  // geometry.
  setMinimumSize(MinimumClientWidth(), 400);
  FormCreate();
}

Tdiplomhauptwin::~Tdiplomhauptwin() {
  // Does nothing unless FormCreate completed its start.
  FormDestroy();
}

// Narrower than this, the right-aligned buttons would cover the left ones: the row, the margins
// and the work area's frame.
int Tdiplomhauptwin::MinimumClientWidth() const {
  // Example: if the standings button ends at x 400, left is 409; with right-hand buttons of 200,
  // 80 and 60 px, right is 350, and the minimum width is 409 + 350 + 50 + 16 = 825.
  const int left = btnDiplomStand->geometry().right() + 1 + 8;
  const int right =
      btnDiplomEinlesen->width() + btnDiplomEnde->width() + btnDiplomHilfe->width() + kRightGap;
  return left + right + 2 * kMargin + 8 + 8;
}

// ---- construction ----

void Tdiplomhauptwin::BuildTitle() {
  // Top frame panel: the title panel sits 25 px in from its top and sides (the layout margins set
  // below).
  Panel1 = MakePanel(this, "Panel1", TAlign::alTop, 81, kTagFrame);
  panelReportTitel = new TPanel(Panel1, "panelReportTitel");
  panelReportTitel->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  panelReportTitel->resize(650, kTitleHeight);
  DockLayout(Panel1)->setContentsMargins(kMargin, kMargin, kMargin, 0);
  SetAlign(panelReportTitel, TAlign::alTop);
  gradientTiteloben = new TGradientStrip(panelReportTitel, "gradientTiteloben");
  gradientTitelunten = new TGradientStrip(panelReportTitel, "gradientTitelunten");
  // Both strips run vertically; PrepareWindow gives them mirrored colours so the title fades
  // toward both edges.
  for (auto* strip : {gradientTiteloben, gradientTitelunten}) {
    strip->resize(10, 10);
    strip->SetStyle(TGradientStyle::gsVertical);
  }
  SetAlign(gradientTiteloben, TAlign::alTop);
  SetAlign(gradientTitelunten, TAlign::alBottom);
  lReportTitel = new TLabel(panelReportTitel, "lReportTitel", QStringLiteral("Diplome"));
  lReportTitel->Tag = kTagTitle;
  lReportTitel->setFont(ArialFont(13, true));
  lReportTitel->adjustSize();
  // Centres the label: a label 20 px high gets y = (34 - 20) / 2 = 7.
  lReportTitel->move(8, (kTitleHeight - lReportTitel->height()) / 2);
}

void Tdiplomhauptwin::BuildMargins() {
  Panel2 = MakePanel(this, "Panel2", TAlign::alLeft, kMargin, kTagFrame);
  Panel3 = MakePanel(this, "Panel3", TAlign::alRight, kMargin, kTagFrame);
  Panel4 = MakePanel(this, "Panel4", TAlign::alBottom, 44, kTagFrame);
  Panel4->setCursor(Qt::PointingHandCursor);
  // The panel and the link label both open the publisher's address, so a click on the panel's
  // empty area also works.
  Panel4->OnClick = [this] { Label11Click(); };
  // The link text wraps: with the publisher's full address it is wider than the window.
  auto* link = new TLabel(Panel4, "Label11",
                          QStringLiteral("Die Diplomlisten von Varnok kann man auf der "
                                         "Internetseite ") +
                              QString::fromLatin1(PublisherAddress) +
                              QStringLiteral(" finden (hier klicken)."));
  link->setFont(ArialFont(12, false, true));
  link->setWordWrap(true);
  link->setAlignment(Qt::AlignCenter);
  // The link tag makes ApplyMainColors leave this label's white font alone.
  link->Tag = kTagLink;
  SetFontColor(link, clWhite);
  SetAlign(link, TAlign::alClient);
  link->OnClick = [this] { Label11Click(); };
  // The index rebuild's progress, over the link while it runs.
  static const TControlRow<Tdiplomhauptwin> kProgress[] = {
      {"Panel4", "eFortschrittlabel", TControlKind::Label, "", {0, 2, 330, 16}},
      {"Panel4", "eFortschritt", TControlKind::ProgressBar, "", {0, 22, 330, 12}},
  };
  // Creates both progress controls inside Panel4 from the table; they are fetched back by name
  // below.
  PlaceControls<Tdiplomhauptwin>(this, kProgress);
  eFortschrittlabel = Control<TLabel>(this, "eFortschrittlabel");
  eFortschrittlabel->setFont(font());
  // Paints the label's own background, so the link text beneath does not show through the caption.
  eFortschrittlabel->setAutoFillBackground(true);
  eFortschrittlabel->hide();
  eFortschritt = Control<TProgressBar>(this, "eFortschritt");
  // Stays hidden until ProgressShow is called with a caption.
  eFortschritt->hide();
}

void Tdiplomhauptwin::BuildWorkArea() {
  // Without the frame tag, ApplyMainColors gives this panel PanelColor.
  Panel5 = MakePanel(this, "Panel5", TAlign::alClient, 100);
  panelDipAuswertungBox = new TGradientBox(Panel5, "panelDipAuswertungBox");
  SetAlign(panelDipAuswertungBox, TAlign::alClient);
  panelDipAuswertung = new TPanel(panelDipAuswertungBox, "panelDipAuswertung");
  DockLayout(panelDipAuswertungBox)
      ->setContentsMargins(kWorkAreaInset, kWorkAreaInset, kWorkAreaInset, kWorkAreaInset);
  SetAlign(panelDipAuswertung, TAlign::alClient);
  pcLC = new TPageControl(panelDipAuswertung, "pcLC");
  pcLC->SetFlatButtons(true);
  pcLC->HelpContext = kHelpMainWindow;
  SetAlign(pcLC, TAlign::alClient);
  psDiplome = new TTabSheet(pcLC, "psDiplome", QStringLiteral("Diplome"));
  psAuswertungen = new TTabSheet(pcLC, "psAuswertungen", QStringLiteral("Auswertungen"));
  // The list page is added first, and PrepareWindow makes it the active page.
  pcLC->AddPage(psDiplome);
  pcLC->AddPage(psAuswertungen);
  // Must run after the sheets exist, since the row and the list are placed on psDiplome.
  BuildButtonRow();
  BuildListPage();
  BuildInfoPage();
}

void Tdiplomhauptwin::BuildButtonRow() {
  panelUntenDiplome = MakePanel(psDiplome, "panelUntenDiplome", TAlign::alBottom, kButtonRowHeight);
  // Re-places the right-hand buttons and the import bar whenever the row's width changes.
  panelUntenDiplome->OnResize = [this] { panelUntenDiplomeResize(); };
  auto* row = panelUntenDiplome;
  btnDiplomNeu = MakeButton(row, "btnDiplomNeu", "Neu", ButtonGlyphKind::New);
  btnDiplomAendern = MakeButton(row, "btnDiplomAendern", "Ändern", ButtonGlyphKind::Change);
  btnDiplomLoeschen = MakeButton(row, "btnDiplomLoeschen", "Löschen", ButtonGlyphKind::Delete);
  btnDiplomSuche = MakeButton(row, "btnDiplomSuche", "erweiterte Suche", ButtonGlyphKind::Search);
  btnDiplomStand =
      MakeButton(row, "btnDiplomStand", kStandingsMenuText, ButtonGlyphKind::Standings);
  btnExport = MakeButton(row, "btnExport", "Export", ButtonGlyphKind::Import);
  btnExport->hide();
  btnDiplomEinlesen =
      MakeButton(row, "btnDiplomEinlesen", "Varnok-Datenbank einlesen", ButtonGlyphKind::Import);
  btnDiplomEnde = MakeButton(row, "btnDiplomEnde", "Schließen", ButtonGlyphKind::Close);
  btnDiplomHilfe = MakeButton(row, "btnDiplomHilfe", "Hilfe", ButtonGlyphKind::Help);
  // Left buttons go left to right, 2 px apart, from x 10: a 60 px wide first button puts the
  // second at 72.
  int left = kRightGap;
  for (auto* b :
       {btnDiplomNeu, btnDiplomAendern, btnDiplomLoeschen, btnDiplomSuche, btnDiplomStand}) {
    b->move(left, kButtonTop);
    left += b->width() + 2;
  }
  btnExport->move(left, kButtonTop);
  // The bar that a caption-less ProgressShow moves; panelUntenDiplomeResize places it under the
  // import button.
  DiplomProgressBar = new TProgressBar(row, "DiplomProgressBar");
  DiplomProgressBar->setTextVisible(false);
  DiplomProgressBar->resize(200, 9);
  DiplomProgressBar->hide();

  btnDiplomNeu->OnClick = [this] { btnDiplomNeuClick(); };
  btnDiplomAendern->OnClick = [this] { btnDiplomAendernClick(); };
  btnDiplomLoeschen->OnClick = [this] { btnDiplomLoeschenClick(); };
  btnDiplomSuche->OnClick = [this] { btnDiplomSucheClick(); };
  // Goes straight to RunAction, so the standings action is locked out like the others while one
  // runs.
  btnDiplomStand->OnClick = [this] { RunAction(&Tdiplomhauptwin::StandingsAction); };
  btnDiplomEinlesen->OnClick = [this] { btnDiplomEinlesenClick(); };
  btnDiplomEnde->OnClick = [this] { btnDiplomEndeClick(); };
  btnDiplomHilfe->OnClick = [this] { btnDiplomHilfeClick(); };
  btnExport->OnClick = [this] { lexportClick(); };
}

void Tdiplomhauptwin::BuildListPage() {
  BrowDiplom = new TqvBrow(psDiplome, "BrowDiplom");
  SetAlign(BrowDiplom, TAlign::alClient);
  // Until this binding exists, RunAction refuses every action.
  binding_ = std::make_unique<AwardListBinding>(*BrowDiplom);
  BrowDiplom->OnBrowDoppelKlick = [this] { BrowDiplomBrowDoppelKlick(); };
  // Enter opens the plain change; a double click opens the change from the row just read.
  BrowDiplom->OnBrowEnter = [this] { btnDiplomAendernClick(); };  // BrowDiplomBrowEnter
}

void Tdiplomhauptwin::BuildInfoPage() {
  auto* page = new TPanel(psAuswertungen, "panelInfo");
  page->SetColor(clWhite);
  page->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  SetAlign(page, TAlign::alClient);
  // Black text on a white page, independent of the window's colour scheme.
  SetFontColor(page, clBlack);
  auto* outer = new QGridLayout(page);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setHorizontalSpacing(16);
  // Shown at its natural size in the top-left cell.
  InfoImage = new TImage(page, "Image1");
  InfoImage->AutoSize = true;
  InfoImage->SetPicture(LoadJpeg(QStringLiteral(":/forms/infopicture.jpg")));
  outer->addWidget(InfoImage, 0, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(6);
  outer->addLayout(text, 0, 1);
  // Only the text column stretches, so the labels wrap while the picture keeps its width.
  outer->setColumnStretch(1, 1);
  text->addWidget(WrappedLabel(
      page, "Label1",
      QStringLiteral("Das Diplomauswertungsprogramm Quembo Diplom bietet völlig neuartige "
                     "Möglichkeiten, Logbücher nach verschiedenen Kriterien auf die Erfüllung "
                     "von Diplombedingungen zu untersuchen und die QSOs zu verwalten.")));
  auto* heading =
      new TLabel(page, "Label2", QStringLiteral("Die wesentlichen Features des Programms"));
  heading->setFont(QFont(font().family(), font().pointSize(), QFont::Bold));
  SetFontColor(heading, clNavy);
  text->addWidget(heading);
  // Starts at 3 because Label1 and Label2 are taken; bullets use n - 2, so seven lines give Label3
  // to Label9 and Shape1 to Shape7.
  int n = 3;
  for (const char* line : kInfoLines) {
    auto* row = new QHBoxLayout;
    auto* bullet = new TShape(page, QStringLiteral("Shape%1").arg(n - 2));
    bullet->SetShape(TShapeType::stCircle);
    bullet->SetPenColor(clNavy);
    bullet->SetBrushColor(clNavy);
    bullet->setFixedSize(5, 5);
    row->addWidget(bullet, 0, Qt::AlignTop);
    row->addSpacing(2);
    auto* label = WrappedLabel(page, QStringLiteral("Label%1").arg(n++), QString::fromUtf8(line));
    SetFontColor(label, clNavy);
    row->addWidget(label, 1);
    text->addLayout(row);
  }
  auto* more = new QHBoxLayout;
  auto* moreLabel = new TLabel(page, "Label99", QStringLiteral("Weitere Informationen hier:"));
  moreLabel->setFont(QFont(font().family(), font().pointSize(), QFont::Bold));
  more->addWidget(moreLabel);
  more->addSpacing(6);
  Label10 = new TLabel(page, "Label10", QString::fromLatin1(ProductAddress));
  QFont link = font();
  link.setUnderline(true);
  Label10->setFont(link);
  // A fixed blue, unaffected by the colour scheme.
  SetFontColor(Label10, RGBColor(0, 0, 255));
  Label10->setCursor(Qt::PointingHandCursor);
  Label10->OnClick = [this] { Label10Click(); };
  more->addWidget(Label10);
  more->addStretch(1);
  // Below the picture and the list, across the page: the address does not fit beside the
  // label in the text column.
  outer->addLayout(more, 1, 0, 1, 2);
  // An empty stretching row below pushes the content to the top of the page.
  outer->setRowStretch(2, 1);
}

void Tdiplomhauptwin::BuildPopupMenu() {
  popupDiplome = new TPopupMenu(this, "popupDiplome");
  // Each item below is measured and drawn by MeasureMenuItem and DrawMenuItem.
  popupDiplome->OwnerDraw = true;
  const struct {
    const char* name;
    const char* caption;
    void (Tdiplomhauptwin::*handler)();
  } items[] = {
      {"menDiplomeNeu", "Neu", &Tdiplomhauptwin::btnDiplomNeuClick},
      {"menDiplomeAendern", "Ändern", &Tdiplomhauptwin::btnDiplomAendernClick},
      {"menDiplomeLoeschen", "Löschen", &Tdiplomhauptwin::btnDiplomLoeschenClick},
      {nullptr, nullptr, nullptr},
      {"menDiplomeSuche", "erweiterte Suche", &Tdiplomhauptwin::btnDiplomSucheClick},
      {"menDiplomeEinlesen", "Datenbank einlesen", &Tdiplomhauptwin::btnDiplomEinlesenClick},
      {nullptr, nullptr, nullptr},
      {"menDiplomeSchliessen", "Schließen", &Tdiplomhauptwin::btnDiplomEndeClick}};
  // An entry with a null name stands for a separator.
  for (const auto& item : items) {
    if (item.name == nullptr) {
      popupDiplome->AddSeparator();
      continue;
    }
    TMenuItem* mi = popupDiplome->AddItem(item.name, QString::fromUtf8(item.caption));
    // The member pointer is captured by value, so each item keeps its own handler after the loop.
    mi->OnClick = [this, h = item.handler] { (this->*h)(); };
    mi->OnMeasureItem = MeasureMenuItem;  // menDiplomeNeuMeasureItem
    mi->OnDrawItem = DrawMenuItem;        // menDiplomeNeuDrawItem
  }
  // An addition after the list's own items, behind a separator of its own: the application
  // sheet of the award under the cursor.
  popupDiplome->AddSeparator();
  TMenuItem* sheet =
      popupDiplome->AddItem("menDiplomeAntrag", QString::fromUtf8(kAwardSheetMenuText));
  sheet->OnClick = [this] { RunAction(&Tdiplomhauptwin::PrintSheetAction); };
  sheet->OnMeasureItem = MeasureMenuItem;
  sheet->OnDrawItem = DrawMenuItem;
  // Further additions: the user's log, the counting rule of the award under the cursor and the
  // user's station data (the applicant of the sheet).
  const struct {
    const char* name;
    const char* caption;
    void (Tdiplomhauptwin::*action)();
  } logItems[] = {{"menDiplomeLogbuch", kLogImportMenuText, &Tdiplomhauptwin::ImportLogAction},
                  {"menDiplomeRegel", kAwardRuleMenuText, &Tdiplomhauptwin::AwardRuleAction},
                  {"menDiplomeStand", kStandingsMenuText, &Tdiplomhauptwin::StandingsAction},
                  {"menDiplomeStation", kStationMenuText, &Tdiplomhauptwin::StationAction}};
  for (const auto& item : logItems) {
    TMenuItem* mi = popupDiplome->AddItem(item.name, QString::fromUtf8(item.caption));
    // These items call RunAction directly and are refused while another action runs.
    mi->OnClick = [this, a = item.action] { RunAction(a); };
    mi->OnMeasureItem = MeasureMenuItem;
    mi->OnDrawItem = DrawMenuItem;
  }
}

// ---- start and end ----

void Tdiplomhauptwin::FormCreate() {
  // ShowDuringStart measures the start's duration from this point.
  sinceCreated_.start();
  SetUser(this);
  // Blocks closing and RunAction during the start-up and window preparation.
  busy_ = true;
  StartUp();
  if (isVisible()) QApplication::processEvents();  // shown during a long start: answer once more
  // Set before PrepareWindow, so ShowDuringStart no longer shows the window, and FormDestroy will
  // now shut down.
  started_ = true;
  PrepareWindow();
  busy_ = false;
}

void Tdiplomhauptwin::PrepareWindow() {
  // Runs first; the explicit colours below then override some of what it set.
  ApplyMainColors();
  SetColor(MainColor);
  panelDipAuswertung->SetColor(PanelColor);
  FormResize();
  pcLC->SetTabVisible(psDiplome, true);
  // The list is bound before its grid gets the popup menu and its grid preparation.
  binding_->BindList();
  BrowDiplom->Grid->PopupMenu = popupDiplome;
  PrepareAwardListGrid(*BrowDiplom);
  // The box runs from PanelColor shifted by 60 to PanelColor shifted by -10; the inner panels
  // below take the start colour.
  panelDipAuswertungBox->SetStartColor(ShiftColor(PanelColor, 60));
  panelDipAuswertungBox->SetEndColor(ShiftColor(PanelColor, -10));
  panelDipAuswertungBox->show();
  // The top strip runs from the shifted colour into MainColor, and the bottom strip back out,
  // mirroring each other.
  gradientTiteloben->SetStartColor(ShiftColor(MainColor, 50));
  gradientTiteloben->SetEndColor(MainColor);
  gradientTitelunten->SetStartColor(MainColor);
  gradientTitelunten->SetEndColor(ShiftColor(MainColor, 50));
  panelReportTitel->SetColor(MainColor);
  Panel1Resize();
  SetFontColor(lReportTitel, TitleColor);
  panelDipAuswertung->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  panelDipAuswertung->SetColor(ShiftColor(PanelColor, 60));
  panelUntenDiplome->SetColor(ShiftColor(PanelColor, 60));
  // Replaces the plain PanelColor that ApplyMainColors gave the list's strips.
  BrowDiplom->TopStrip->SetColor(ShiftColor(PanelColor, 60));
  BrowDiplom->BottomBar->SetColor(ShiftColor(PanelColor, 60));
  pcLC->SetActivePage(psDiplome);
  BrowDiplom->Layout();
}

void Tdiplomhauptwin::FormDestroy() {
  // Only a completed start is undone; clearing started_ first makes a second call do nothing.
  if (!started_) return;
  started_ = false;
  ShutDown();
  // Closes the help viewer along with the program.
  if (auto* app = TApplication::Instance()) app->HelpCommand(HELP_QUIT, 0);
  SetUser(nullptr);
}

// ---- colours and geometry ----

void Tdiplomhauptwin::ApplyMainColors() {
  // children() lists direct children only; nested controls are reached one level deeper, and only
  // for lists and title-tagged panels.
  SetColor(MainColor);
  for (QObject* child : children()) {
    if (auto* label = qobject_cast<TLabel*>(child)) {
      // Tag 99 gets TitleColor, tag 98 keeps its colour, and any other tag below 100, including
      // the default 0, gets LabelColor.
      if (label->Tag < kTagFirstFieldLabel) {
        if (label->Tag == kTagTitle) {
          SetFontColor(label, TitleColor);
        } else if (label->Tag != kTagLink) {
          SetFontColor(label, LabelColor);
        }
      } else if (label->Tag <= kTagLastFieldLabel) {
        // A field label whose tag is a multiple of 100, wider than 156 px, and starting with four
        // spaces loses its first three characters: "    Name" becomes " Name". Every field label
        // then becomes 156 px wide.
        if (label->Tag % 100 == 0 && label->width() > 156 && label->text().startsWith("    ")) {
          label->setText(label->text().mid(3));
        }
        label->resize(156, label->height());
      }
    } else if (auto* panel = qobject_cast<TPanel*>(child)) {
      if (panel->Tag != kTagFrame) panel->SetColor(PanelColor);
      // A list inside a panel gets the grid colours; a title-tagged sub-panel gets PanelColor.
      for (QObject* inner : panel->children()) {
        if (auto* list = qobject_cast<TqvBrow*>(inner)) {
          list->TopStrip->SetColor(PanelColor);
          list->BottomBar->SetColor(PanelColor);
          list->Grid->SetColor(GridColor);
          SetFontColor(list->Grid, GridFontColor);
        } else if (auto* sub = qobject_cast<TPanel*>(inner);
                   sub != nullptr && sub->Tag == kTagTitle) {
          sub->SetColor(PanelColor);
        }
      }
    }
  }
}

// The work area and the title bar are docked in their panels; these place them at once.
void Tdiplomhauptwin::FormResize() {
  Redock(panelDipAuswertungBox);
}

void Tdiplomhauptwin::Panel1Resize() {
  Redock(Panel1);
}

void Tdiplomhauptwin::panelUntenDiplomeResize() {
  // Placed right to left, each from the one before: with w = 650 and widths 60, 80 and 200, help
  // goes to 580, close to 500 and import to 300, and the bar goes to x 300.
  const int w = panelUntenDiplome->ClientRect().width();
  btnDiplomHilfe->move(w - btnDiplomHilfe->width() - kRightGap, btnDiplomHilfe->y());
  btnDiplomEnde->move(btnDiplomHilfe->x() - btnDiplomEnde->width(), btnDiplomEnde->y());
  btnDiplomEinlesen->move(btnDiplomEnde->x() - btnDiplomEinlesen->width(), btnDiplomEinlesen->y());
  DiplomProgressBar->move(btnDiplomEinlesen->x(),
                          kButtonRowHeight - DiplomProgressBar->height() - 1);
}

void Tdiplomhauptwin::closeEvent(QCloseEvent* e) {
  // While busy_ is set, ignoring the event keeps the window open.
  if (busy_) {
    e->ignore();
    return;
  }
  TMainForm::closeEvent(e);
}

// ---- actions ----

void Tdiplomhauptwin::RunAction(void (Tdiplomhauptwin::*action)()) {
  // Refused while another action runs, including a click handled through processEvents inside a
  // running import or search.
  if (busy_ || binding_ == nullptr) return;
  busy_ = true;
  (this->*action)();
  busy_ = false;
}

void Tdiplomhauptwin::btnDiplomNeuClick() {
  RunAction(&Tdiplomhauptwin::NewAwardAction);
}

void Tdiplomhauptwin::btnDiplomAendernClick() {
  RunAction(&Tdiplomhauptwin::ChangeAwardAction);
}

void Tdiplomhauptwin::btnDiplomLoeschenClick() {
  RunAction(&Tdiplomhauptwin::DeleteAwardAction);
}

void Tdiplomhauptwin::btnDiplomEinlesenClick() {
  RunAction(&Tdiplomhauptwin::Import);
}

void Tdiplomhauptwin::NewAwardAction() {
  EntryFormDialog dialog(this);
  ::NewAward(dialog, binding_.get());
}

void Tdiplomhauptwin::BrowDiplomBrowDoppelKlick() {
  RunAction(&Tdiplomhauptwin::ChangeReadAwardAction);
}

// The panel reports a double click only after it has read the row's award: the form is filled
// from that read.
void Tdiplomhauptwin::ChangeReadAwardAction() {
  EntryFormDialog dialog(this);
  ::ChangeAward(dialog, *binding_, binding_->CurrentAwardRef(), Awards().DiplomCurrent());
}

void Tdiplomhauptwin::ChangeAwardAction() {
  EntryFormDialog dialog(this);
  ::ChangeAward(dialog, *binding_, binding_->CurrentAwardRef());
}

void Tdiplomhauptwin::PrintSheetAction() {
  // Kept for LastSheetPdf.
  lastSheetPdf_ = PrintAwardSheet(this, *binding_);
}

void Tdiplomhauptwin::ImportLogAction() {
  // The standings are refreshed only when the import reports success.
  if (ImportLogFromWindow(this)) RefreshStandings();
}

void Tdiplomhauptwin::AwardRuleAction() {
  if (EditAwardRule(this, *binding_)) RefreshStandings();
}

void Tdiplomhauptwin::StandingsAction() {
  // A first call creates the window through standings_ and connects its award jump once; later
  // calls only show it again, so the handler is never connected twice.
  if (standings_ != nullptr) {
    ShowStandings(this, standings_);
    return;
  }
  ShowStandings(this, standings_);
  standings_->OnGoToAward = [this](int32_t number) {
    // The standings window is not modal, so a jump is ignored while an action runs or before the
    // list is bound.
    if (binding_ != nullptr && !busy_) GoToFoundAward(*binding_, number);
  };
}

void Tdiplomhauptwin::RefreshStandings() {
  // The QPointer is null once the window is gone; a hidden window is not refreshed.
  if (standings_ != nullptr && standings_->isVisible()) standings_->Refresh();
}

void Tdiplomhauptwin::StationAction() {
  EditStationData(this);
}

void Tdiplomhauptwin::DeleteAwardAction() {
  DeleteCurrentAward(*binding_);
}

void Tdiplomhauptwin::Import() {
  ImportSummary s;
  // On a failed or aborted import, nothing is repositioned or reported.
  if (!ImportList(true, &s)) return;
  RepositionList(*binding_);
  RefreshStandings();
  ShowChangeReport(this, s.Changes, s.ChangeReportFile);
}

void Tdiplomhauptwin::btnDiplomEndeClick() {
  // Goes through closeEvent, so a running action keeps the window open.
  close();
}

void Tdiplomhauptwin::btnDiplomHilfeClick() {
  if (auto* app = TApplication::Instance()) app->HelpCommand(HELP_TAB, 0);
}

void Tdiplomhauptwin::lexportClick() {}

void Tdiplomhauptwin::Label10Click() {
  OpenLink(QString::fromLatin1(ProductAddress));
}

void Tdiplomhauptwin::Label11Click() {
  OpenLink(QString::fromLatin1(PublisherAddress));
}

// ---- the user interface of the logic ----

bool Tdiplomhauptwin::AskYesNo(const std::string& text) {
  // The logic's text is converted with FromAnsi before it is shown.
  return ::AskYesNo(FromAnsi(text));
}

void Tdiplomhauptwin::ShowInfo(const std::string& text) {
  ::ShowInfo(FromAnsi(text));
}

void Tdiplomhauptwin::ProgressShow(const std::string& caption, int min, int max) {
  sinceMessages_.start();
  // A caption selects the labelled bar in the bottom panel; an empty caption selects the import
  // bar in the button row.
  progress_ = caption.empty() ? DiplomProgressBar : eFortschritt;
  if (!caption.empty()) {
    eFortschrittlabel->setText(FromAnsi(caption));
    eFortschrittlabel->adjustSize();
    eFortschrittlabel->show();
  }
  progress_->setRange(min, max);
  progress_->SetPosition(min);
  progress_->show();
  // May show the window before the start is finished; the label is repainted at once because no
  // messages are processed here.
  ShowDuringStart();
  if (isVisible()) eFortschrittlabel->repaint();
}

// The start (the award file rebuilt, an index rebuilt) runs before the window is shown. A start
// that takes longer than half a second shows the window with its progress instead of nothing.
void Tdiplomhauptwin::ShowDuringStart() {
  // Applies only during the start, to a window that is neither shown nor kept off screen.
  if (started_ || isVisible() || testAttribute(Qt::WA_DontShowOnScreen)) return;
  // With the default 500 ms, a call 300 ms into the start does nothing, while one at 600 ms shows
  // the window.
  if (!sinceCreated_.isValid() || sinceCreated_.elapsed() < ShowStartAfterMs) return;
  // PrepareWindow has not run yet, so the window gets its colours here.
  ApplyMainColors();
  show();
  QApplication::processEvents();
}

void Tdiplomhauptwin::ProgressPosition(int position) {
  // Position updates without a visible progress display are ignored.
  if (progress_ == nullptr) return;
  progress_->SetPosition(position);
  // A long import or rebuild lets the window repaint and answer now and then (the actions are
  // locked meanwhile, see RunAction), without paying for it at every step.
  if (sinceMessages_.isValid() && sinceMessages_.elapsed() >= kMessagesEveryMs) {
    ShowDuringStart();
    QApplication::processEvents();
    // Restarting the timer means the next pass comes no sooner than 25 ms later.
    sinceMessages_.restart();
  }
}

void Tdiplomhauptwin::ProgressHide() {
  // The caption label belongs only to the bottom panel's bar.
  if (progress_ == eFortschritt) eFortschrittlabel->hide();
  if (progress_ != nullptr) progress_->hide();
  // Cleared so that later ProgressPosition calls are ignored until the next ProgressShow.
  progress_ = nullptr;
}

void Tdiplomhauptwin::ProcessMessages() {
  QApplication::processEvents();
}

void Tdiplomhauptwin::btnDiplomSucheClick() {
  RunAction(&Tdiplomhauptwin::SearchAction);
}

void Tdiplomhauptwin::SearchAction() {
  // The search works on the list control and its binding; it runs inside RunAction, so other
  // actions are locked meanwhile.
  ExtendedSearch(BrowDiplom, *binding_);
}
