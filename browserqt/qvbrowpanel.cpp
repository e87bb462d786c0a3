// The list panel's construction, binding, columns, layout and painting.
#include "browserqt/qvbrowpanel.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

#include "app/colorscheme.h"
#include "base/userio.h"
#include "engine/dbobject.h"
#include "engine/shortstr.h"
#include "ui/qtbridge.h"

// The panel's pictures live in a resource file compiled into the static library; a static
// library's resources are registered by hand.
static void InitListPanelResources() {
  Q_INIT_RESOURCE(listpanel);
}

namespace {

constexpr uint16_t kEngineRows = 100;
// The six picture names are added to navImages_ in this order, so image index i, kNavHints[i] and
// case i of NavClick all belong to the same button; reordering one array without the others
// mismatches picture, hint and action.
constexpr const char* kNavPictures[] = {"BTNENDH",  "BTNSEITEH", "BTNEINSH",
                                        "BTNEINSR", "BTNSEITER", "BTNENDR"};
constexpr const char* kNavHints[] = {"Dateianfang",        "vorige Seite",  "voriger Datensatz",
                                     "nächster Datensatz", "nächste Seite", "Dateiende"};
const QString kCloseHint = QStringLiteral("Schließen der Liste");
const QString kSortPrompt = QStringLiteral("Sortierung");

// Looks up a PNG under the ":/listpanel/" resource prefix; this needs InitListPanelResources to
// have run first, so the constructor calls it before any picture is loaded.
QImage Picture(const char* name) {
  return QImage(QStringLiteral(":/listpanel/%1.png").arg(QLatin1String(name)));
}

// The ";"-separated pieces of a text; a last piece without ";" counts too.
std::vector<std::string_view> Pieces(std::string_view text) {
  // Example: "a;b;c" gives a, b, c; "a;;b" gives a, an empty piece, b; "a;" gives only a, with no
  // empty trailing piece; an empty text gives no pieces at all.
  std::vector<std::string_view> out;
  size_t from = 0;
  while (from < text.size()) {
    const size_t semi = text.find(';', from);
    if (semi == std::string_view::npos) {
      out.push_back(text.substr(from));
      break;
    }
    out.push_back(text.substr(from, semi - from));
    from = semi + 1;
  }
  return out;
}

}  // namespace

// ---- construction ----

TqvBrow::TqvBrow(QWidget* owner, const QString& name) : TPanel(owner, name) {
  InitListPanelResources();
  SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  SetParentColor(true);
  setFocusPolicy(Qt::StrongFocus);
  // The navigation images are 10 by 10; BuildNavBar hands this list to the tool bar, which then
  // refers to the pictures by index.
  navImages_ = std::make_unique<TImageList>(10, 10);
  for (const char* pic : kNavPictures) navImages_->Add(Picture(pic), clWhite);
  BuildTop();
  BuildBottom();
  BuildGrid();
  // Scale must be set before BuildBars, which uses it as both scroll bars' first maximum;
  // UpdateVertBar later replaces it based on the record count.
  Scale = 63;
  BuildBars();
  // SetColumns uses CharWidth for default column widths, one character per title letter plus one.
  // On a primary screen exactly 640 pixels wide it is one pixel narrower.
  CharWidth = QFontMetrics(font()).horizontalAdvance(QLatin1Char('X'));
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen != nullptr && screen->geometry().width() == 640) --CharWidth;
}

TqvBrow::~TqvBrow() {
  // The database helpers are released first, then the engine is destroyed explicitly, before the
  // child widgets go.
  DoEntf_brDats();
  browser_.reset();
}

void TqvBrow::BuildTop() {
  TopPanel = new TPanel(this, QStringLiteral("TopPanel"));
  TopPanel->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  TopPanel->SetParentColor(true);
  TopStrip = new TPanel(TopPanel, QStringLiteral("TopStrip"));
  TopStrip->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  TopStrip->resize(TopStrip->width(), 15);
  SetAlign(TopStrip, TAlign::alTop);
  CloseButton = new TSpeedButton(TopStrip, QStringLiteral("CloseButton"));
  // The 14-pixel button sits at the strip's right edge; LayoutBottom moves it back there on each
  // layout because the strip's width changes.
  CloseButton->setGeometry(TopStrip->width() - 14, 1, 14, 14);
  CloseButton->SetGlyph(QPixmap::fromImage(Picture("BTNCLOSE")));
  CloseButton->SetFlat(false);
  CloseButton->setToolTip(kCloseHint);
  // The clicked button is passed on, so a listener can tell this button from CloseButton2; without
  // an OnBrowCloseBtnKlick handler a click does nothing.
  CloseButton->OnClick = [this] {
    if (OnBrowCloseBtnKlick) OnBrowCloseBtnKlick(CloseButton);
  };
  CloseButton->hide();
  TopPanel->resize(TopPanel->width(), TopStrip->height());
  SetAlign(TopPanel, TAlign::alTop);
}

void TqvBrow::BuildBottom() {
  BottomBar = new TPanel(this, QStringLiteral("BottomBar"));
  BottomBar->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  SortLabel = new TLabel(BottomBar, QStringLiteral("SortLabel"), QStringLiteral("Sortierung:"));
  SortLabel->adjustSize();
  SortLabel->move(2, 5);
  SortBox = new TComboBox(BottomBar, QStringLiteral("SortBox"));
  SortBox->SetText(kSortPrompt);
  // These first positions only hold until PlaceBottom runs, which recomputes every part of the
  // bottom bar from its width.
  SortBox->setGeometry(SortLabel->width() + 7, 2, 80, SortBox->sizeHint().height());
  SortBox->OnChange = [this] { SortChanged(); };
  // The panel filters the box's events; SetSortBoxNarrow installs the same filter on the line edit
  // of the editable style.
  SortBox->installEventFilter(this);
  SearchImage = new TImage(BottomBar, QStringLiteral("SearchImage"));
  SearchImage->AutoSize = true;
  SearchImage->SetPicture(Picture("SCHNELLSUCHE"), qRgb(255, 255, 255));
  SearchImage->move(SortBox->x() + SortBox->width() + 5, 5);
  SearchEdit = new TqvEdit(BottomBar, QStringLiteral("SearchEdit"));
  SearchEdit->setGeometry(SearchImage->x() + SearchImage->width() + 8, 2, 80,
                          SearchEdit->sizeHint().height());
  SearchEdit->OnChange = [this] { QuickSearch(); };
  SearchEdit->OnKeyDown = [this](int& key, TShiftState shift) { SearchKeyDown(key, shift); };
  BuildNavBar();
  CloseButton2 = new TSpeedButton(BottomBar, QStringLiteral("CloseButton2"));
  CloseButton2->setGeometry(BottomBar->width() - 64, 1, 60, 15);
  CloseButton2->SetGlyph(QPixmap::fromImage(Picture("BTNCLOSE2")));
  CloseButton2->setToolTip(kCloseHint);
  CloseButton2->OnClick = [this] {
    if (OnBrowCloseBtnKlick) OnBrowCloseBtnKlick(CloseButton2);
  };
  CloseButton2->hide();
  // Provisional height, one box plus 4 pixels; PlaceBottom sets it again and may add lines when
  // the bar is narrow.
  BottomBar->resize(BottomBar->width(), SortBox->height() + 4);
  SetAlign(BottomBar, TAlign::alBottom);
}

void TqvBrow::BuildNavBar() {
  NavBar = new TToolBar(BottomBar, QStringLiteral("NavBar"));
  NavBar->SetImages(navImages_.get());
  NavBar->SetButtonSize(15, 15);
  NavBar->SetFlat(false);
  for (int i = 0; i < 6; ++i) {
    // Button i shows image i and hint i, and its click lambda captures i by value, so each button
    // calls its own NavClick case.
    TToolButton* b =
        NavBar->AddButton(QStringLiteral("NavButton%1").arg(i), i, QString::fromUtf8(kNavHints[i]));
    b->OnClick = [this, i] { NavClick(i); };
  }
  NavBar->adjustSize();
  NavBar->setFixedHeight(19);
  // Right-aligned with a 4-pixel margin; PlaceBottom repeats this or centres the bar on its own
  // line.
  NavBar->move(BottomBar->width() - NavBar->width() - 4, 2);
}

void TqvBrow::NavClick(int index) {
  // OnBrowScroll is notified before every move, whichever button was pressed.
  if (OnBrowScroll) OnBrowScroll();
  switch (index) {
    case 0:
      GoFirstPage();
      break;
    case 1:
      PageUp();
      break;
    case 2:
      PrevRow();
      break;
    case 3:
      NextRow();
      break;
    case 4:
      PageDown();
      break;
    // Index 5, and any other index, goes to the last page.
    default:
      GoLastPage();
      break;
  }
}

void TqvBrow::BuildGrid() {
  Grid = new TStringGrid(this, QStringLiteral("Grid"));
  Grid->setFont(font());
  Grid->SetColCount(10);
  Grid->SetColor(clWhite);
  // The row height is 1.2 times the font height, for example 15 pixels giving 18. RowsThatFit
  // divides by this height to count the rows that fit.
  Grid->SetDefaultRowHeight(qRound(QFontMetrics(Grid->font()).height() * 1.2));
  Grid->SetFixedColor(clBtnFace);
  Grid->SetFixedCols(0);
  // Row 0 is the fixed header row: SetColumns writes titles there, PutRowText never writes it, and
  // DrawCell paints it in header colours.
  Grid->SetFixedRows(1);
  // Twenty rows is only a start; Layout sets the count from VisibleRows.
  Grid->SetRowCount(20);
  Grid->SetGridLineWidth(1);
  Grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                   goDrawFocusSelected | goColSizing | goEditing | goRowSelect | goThumbTracking);
  Grid->OnMouseDown = [this](Qt::MouseButton b, TShiftState s, int x, int y) {
    GridMouseDown(b, s, x, y);
  };
  Grid->OnMouseMove = [this](TShiftState, int x, int y) { GridMouseMove(x, y); };
  // The draw state is ignored; DrawCell picks colours only from the row and column.
  Grid->OnDrawCell = [this](int col, int row, const QRect& r, TGridDrawState) {
    DrawCell(col, row, r);
  };
  Grid->OnKeyDown = [this](int& key, TShiftState shift) { KeyDown(key, shift); };
  Grid->OnDblClick = [this] { GridDblClick(); };
  Grid->OnMouseWheelDown = [this](TShiftState, QPoint, bool& h) { GridWheel(false, h); };
  Grid->OnMouseWheelUp = [this](TShiftState, QPoint, bool& h) { GridWheel(true, h); };
  SetAlign(Grid, TAlign::alClient);
}

void TqvBrow::BuildBars() {
  VertBar = new TScrollBar(this, QStringLiteral("VertBar"), Qt::Vertical);
  // Range 0 to Scale with steps of 1; UpdateVertBar sets the real range and page step.
  VertBar->SetParams(0, Scale, 1, 1);
  VertBar->resize(17, VertBar->height());
  SetAlign(VertBar, TAlign::alRight);
  HorzBar = new TScrollBar(this, QStringLiteral("HorzBar"), Qt::Horizontal);
  HorzBar->SetParams(0, Scale, 1, 1);
  HorzBar->resize(HorzBar->width(), 17);
  SetAlign(HorzBar, TAlign::alBottom);
  VertBar->OnScroll = [this](TScrollCode code, int& pos) { ScrollBarScroll(VertBar, code, pos); };
  HorzBar->OnScroll = [this](TScrollCode code, int& pos) { ScrollBarScroll(HorzBar, code, pos); };
}

// ---- binding ----

bool TqvBrow::InitBrow(IFDFile* db, uint16_t keyNr, std::string_view lowKey,
                       std::string_view highKey, bool keepPosition) {
  // The flag is set before the steps run, so it stays set even when they throw; SetColumns calls
  // RefreshBrow only once it is set.
  initialised_ = true;
  const char* marker = "";
  // A std::exception from any step becomes EConstructorInvalid whose text ends with the last
  // marker reached, e.g. a null db ends in "FNr 3)". Other exception types pass through unchanged.
  // Success always returns true.
  try {
    InitSteps(db, keyNr, lowKey, highKey, keepPosition, marker);
  } catch (const std::exception&) {
    throw EConstructorInvalid(std::string(kMsgListNotBuilt) + marker + ")");
  }
  return true;
}

void TqvBrow::InitSteps(IFDFile* db, uint16_t keyNr, std::string_view lowKey,
                        std::string_view highKey, bool keepPosition, const char*& marker) {
  marker = "FNr 1";
  // Each failing step undoes the partial set-up with DoEntf_brDats before throwing.
  if (!DoInit_brDats()) {
    DoEntf_brDats();
    throw std::runtime_error(
        "Fehler beim \xD6"
        "ffnen der Datenbanken!");
  }
  marker = "FNr 2";
  // The database pointer and key range are stored before the null check, so a null db is kept in
  // db_ even though the call throws.
  db_ = db;
  keyNr_ = keyNr;
  lowKey_.Assign(lowKey);
  highKey_.Assign(highKey);
  marker = "FNr 3";
  if (db_ == nullptr) {
    DoEntf_brDats();
    throw std::runtime_error("ung\xFCltiger Treiber");
  }
  marker = "FNr 4";
  try {
    browser_ = std::make_unique<TKBrowser>(db_, keyNr_, lowKey_.View(), highKey_.View(),
                                           keepPosition, kEngineRows, 1);
  } catch (...) {
    DoEntf_brDats();
    throw;
  }
  marker = "FNr 5";
  marker = "FNr 6";
  // Activate returns at once when the panel was already activated, so a second InitBrow does not
  // lay out or call AfterActivate again.
  Activate();
  marker = "FNr 7";
  askOnClose_ = false;
  Layout();
  marker = "FNr 8";
  // The second Layout below sets the row count again from the grid's current height.
  Grid->SetRowCount(VisibleRows + Grid->FixedRows() + 1);
  marker = "FNr 9";
  Layout();
  marker = "FNr 10";
  update();
  marker = "FNr 11";
  // Header, footer and sort orders are filled before FinishSortBox, which reads the box's item
  // count.
  DoSetHeaderFooter();
  marker = "FNr 12";
  DoInitSortList();
  marker = "FNr 13";
  FinishSortBox();
  marker = "FNr 17";
}

// A box with fewer than two orders offers no choice: it is disabled, and a single order is shown
// selected. Otherwise nothing is selected and the box shows its prompt.
void TqvBrow::FinishSortBox() {
  // Examples: no orders disables box and label and keeps the prompt; one order disables them but
  // keeps item 0 selected; three orders enable them with nothing selected.
  const int n = SortBox->count();
  SortBox->setEnabled(n >= 2);
  SortLabel->setEnabled(n >= 2);
  if (n == 1) SortBox->SetItemIndex(0);
  // The search text is cleared in every case, before the early return for a single order.
  SetSearchQuietly(QString());  // FNr 14
  if (n == 1) return;
  SortBox->SetItemIndex(-1);      // FNr 15
  SortBox->SetText(kSortPrompt);  // FNr 16
}

void TqvBrow::Activate() {
  if (activated_) return;
  Layout();
  activated_ = true;
  AfterActivate();
}

bool TqvBrow::IsReady() const {
  // Ready needs an engine, an activated panel and an idle engine; until then Resize only arranges
  // the bottom bar.
  return browser_ != nullptr && activated_ && browser_->EngineIdle();
}

// ---- columns ----

void TqvBrow::SetColumns(std::string_view titles, const TColumnKeys& columnKeys) {
  columnKeys_ = columnKeys;
  ShortStr t(titles);
  ::DosToAnsi(t);
  titles_ = std::string(t.View());
  const auto pieces = Pieces(titles_);
  // There is always at least one column, even for empty titles.
  Grid->SetColCount(std::max<int>(static_cast<int>(pieces.size()), 1));
  int sum = 5;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const int col = static_cast<int>(i);
    int width = OnBrowColWidths ? OnBrowColWidths(col + 1) : 0;
    // A non-zero width from OnBrowColWidths, asked with the 1-based column number, wins; otherwise
    // e.g. title "Name" with CharWidth 7 gives 5 times 7 = 35.
    if (width == 0) width = static_cast<int>(pieces[i].size() + 1) * CharWidth;
    Grid->SetColWidths(col, width);
    Grid->SetCells(col, 0, FromAnsi(pieces[i]));
  }
  // Example: widths 35 and 50 with a 1-pixel line give 5 + 36 + 51 = 92; in a client 300 pixels
  // wide the last column grows by 208 to 258, filling the grid.
  for (int c = 0; c < Grid->ColCount(); ++c) sum += Grid->ColWidths(c) + Grid->GridLineWidth();
  const int last = Grid->ColCount() - 1;
  if (sum < Grid->ClientWidth())
    Grid->SetColWidths(last, Grid->ColWidths(last) + Grid->ClientWidth() - sum);
  // Without an engine only headers and widths change.
  if (!browser_) return;
  // Layout overwrites the engine's row count, so the old count is restored before ShrinkTo or
  // GrowTo moves it to the new VisibleRows.
  const uint16_t old = browser_->GetRows();
  Layout();
  browser_->SetRows(old);
  if (VisibleRows < old) browser_->ShrinkTo(*this, VisibleRows);
  if (VisibleRows > old) browser_->GrowTo(*this, VisibleRows);
  if (initialised_) RefreshBrow();
}

// ---- layout ----

// Data rows that fit into the grid; 0 when not even one does (the caller then grows the panel).
int TqvBrow::RowsThatFit() const {
  const int line = Grid->GridLineWidth();
  int n = (Grid->ClientHeight() - line) / (Grid->DefaultRowHeight() + line);
  if (n != 0) n -= Grid->FixedRows();
  // Counts above 65520 become 1, keeping the result within the uint16_t row counts.
  if (n > 65520) n = 1;
  return std::max(n, 0);
}

void TqvBrow::Layout() {
  // Does nothing until both engine and grid exist, so resize events during construction or before
  // InitBrow are harmless.
  if (!browser_ || Grid == nullptr) return;
  LayoutBottom();
  int n = RowsThatFit();
  // When no data row fits, one row is still shown and the panel is made one row taller; that
  // resize reaches Resize through resizeEvent, which lays out again.
  const bool grow = n == 0;
  if (grow) n = 1;
  // Never more rows than the engine's MaxRows.
  VisibleRows = static_cast<uint16_t>(std::min<int>(n, browser_->MaxRows));
  browser_->SetRows(VisibleRows);
  Grid->SetRowCount(VisibleRows + Grid->FixedRows());
  if (grow) resize(width(), height() + Grid->DefaultRowHeight());
  Grid->update();
}

void TqvBrow::Resize() {
  LayoutBottom();
  if (!IsReady()) return;
  const uint16_t old = VisibleRows;
  const int fit = RowsThatFit();
  // At least one row and at most MaxRows, matching Layout's limits.
  const uint16_t n = static_cast<uint16_t>(std::min<int>(std::max(fit, 1), browser_->MaxRows));
  VisibleRows = n;
  // The engine is resized from the old count before Layout sets the grid's rows.
  if (n < old) browser_->ShrinkTo(*this, n);
  if (n > old) browser_->GrowTo(*this, n);
  const int before = Grid->RowCount();
  Layout();
  Grid->SetRowCount(VisibleRows + Grid->FixedRows());
  // Cells are rewritten without invalidating the whole grid, and only when the row count changed.
  if (Grid->RowCount() != before) Repaint(false);
}

void TqvBrow::resizeEvent(QResizeEvent* e) {
  // The base class handles the event first, so the child geometry is current when Resize reads it.
  TPanel::resizeEvent(e);
  Resize();
}

void TqvBrow::LayoutBottom() {
  // PlaceBottom needs both bars, so early resize events during construction return here.
  if (BottomBar == nullptr || NavBar == nullptr) return;
  PlaceBottom(BottomBar->ClientRect().width(), NavBar->width());
  CloseButton->move(TopStrip->width() - CloseButton->width(), 1);
  Redock(this);  // the bottom bar's height may have changed
}

// Without room for its label the sort box becomes an editable box showing its prompt.
void TqvBrow::SetSortBoxNarrow(bool narrow) {
  // Narrow mode uses an editable box that can show the prompt in place of the label; otherwise the
  // box only lists orders.
  const TComboStyle style = narrow ? TComboStyle::csDropDown : TComboStyle::csDropDownList;
  // Only a real change of style resets the text and filter, so repeated layouts leave the user's
  // choice alone.
  if (SortBox->Style() != style) {
    SortBox->SetStyle(style);
    if (narrow) {
      SortBox->SetText(kSortPrompt);
      if (SortBox->lineEdit() != nullptr) {
        SortBox->lineEdit()->installEventFilter(this);
        SortBox->lineEdit()->setCursorPosition(0);  // the prompt from its start
      }
    }
  }
  // The label shows only in wide mode while the box is visible, and its enabled state follows the
  // box.
  SortLabel->setVisible(!narrow && !SortBox->isHidden());
  SortLabel->setEnabled(SortBox->isEnabled());
}

// Places the bottom bar's parts for a bar of width w and a navigation bar of width t.
void TqvBrow::PlaceBottom(int w, int t) {
  NavBar->move(w - t - 4, 2);
  int h = SortBox->height() + 4;
  int sortTop = 2;
  int searchTop = 2;
  // Example: w 400, t 100 leaves 300, giving sort and search widths of 100; with label at x 2 and
  // 60 wide, and a 16-pixel image, everything needs 395 and fits on one line.
  const int sortW = w - t > 220 ? 100 : (w - t > 200 ? 80 : 75);
  const int searchW = w - t > 200 ? 100 : 60;
  const int imageW = SearchImage->width();
  SortLabel->show();
  int sortLeft = SortLabel->x() + SortLabel->width() + 9;
  // Example: w 300, t 100 gives widths 75 and 60; the 330 pixels needed exceed 300, so the box
  // moves to x 2 in place of its label.
  const bool narrow = w < sortLeft + sortW + imageW + 8 + searchW + t;
  if (narrow) sortLeft = 2;
  SetSortBoxNarrow(narrow);
  int x = sortLeft + sortW + imageW + 8;
  // Example: w 250, t 100: search ends at 161 but the navigation bar no longer fits, so it is
  // centred on the first line and search and sort move one line down.
  if (x + searchW + t > w) {
    NavBar->move((w - t) / 2, 2);
    h += NavBar->height() + 2;
    searchTop += NavBar->height() + 2;
    sortTop = searchTop;
    // If the search field itself would overflow, it moves to a third line and starts at the sort
    // box's left edge.
    if (x + searchW > w) {
      h += SearchEdit->height() + 2;
      sortTop += SearchEdit->height() + 2;
      x = sortLeft;
    }
  }
  NavBar->show();
  CloseButton2->hide();
  if (w < 200) {
    // The navigation line is given up: the second close button takes the search field's place.
    NavBar->hide();
    CloseButton2->setGeometry(x, searchTop + 3 + 2, searchW, CloseButton2->height());
    CloseButton2->show();
    // The search and sort rows move up by their distance to the hidden bar's top, so the search
    // field takes the navigation bar's line.
    const int up = searchTop - NavBar->y();
    searchTop -= up;
    sortTop -= up;
  }
  // The search picture sits 5 pixels right of the sort box and 3 pixels below the search field's
  // top.
  SearchImage->move(sortLeft + sortW + 5, searchTop + 3);
  BottomBar->resize(BottomBar->width(), h);
  SortBox->setGeometry(sortLeft, sortTop, sortW, SortBox->height());
  SearchEdit->setGeometry(x, searchTop, searchW, SearchEdit->height());
}

// ---- painting ----

void TqvBrow::Repaint(bool invalidate) {
  if (Grid == nullptr) return;
  if (invalidate) Grid->update();
  // Paint updates cell text; with invalidate false the grid is not told to repaint as a whole
  // first.
  Paint();
}

void TqvBrow::Paint() {
  if (!browser_) return;
  // Grid row i shows engine row i, because row 0 is the header; the engine's current row also
  // becomes the grid's selected row.
  for (int i = 1; i <= VisibleRows; ++i) PaintRow(i, i == browser_->GetCurRow());
}

void TqvBrow::paintEvent(QPaintEvent* e) {
  // Cell texts are brought up to date before the base class paints; PutRowText writes only cells
  // whose text changed.
  Paint();
  TPanel::paintEvent(e);
}

void TqvBrow::PaintRow(int index, bool select) {
  if (!browser_ || index < 1 || index > browser_->MaxRows) return;
  if (select) Grid->SetRow(index);
  // Only the first line of the engine row is used; its ";"-pieces become the cells.
  PutRowText(browser_->Row(index).Line(1).View(), index);
}

void TqvBrow::PutRowText(std::string_view text, int index) {
  const int r = index;
  // The header row and rows beyond the grid are never written.
  if (index == 0 || r >= Grid->RowCount()) return;
  const auto write = [this, r](int col, const QString& s) {
    // Identical text is skipped, so cellsWritten_ counts only actual changes.
    if (Grid->Cells(col, r) == s) return;
    Grid->SetCells(col, r, s);
    ++cellsWritten_;
  };
  const int cols = Grid->ColCount();
  if (text.empty()) {
    for (int c = 0; c < cols; ++c) write(c, QString());
    return;
  }
  // The last column is emptied unless a piece lands in it; each cell is written once at most.
  const auto pieces = Pieces(text);
  const int filled = std::min<int>(static_cast<int>(pieces.size()), cols);
  for (int c = 0; c < filled; ++c) write(c, FromAnsi(pieces[static_cast<size_t>(c)]));
  // Example: four columns and text "a;b" write columns 0 and 1 and clear column 3; column 2 is not
  // written.
  if (filled < cols) write(cols - 1, QString());
}

void TqvBrow::DrawCell(int col, int row, const QRect& rect) {
  // Custom painting runs only when the grid's default drawing is off and a canvas is available.
  if (Grid->DefaultDrawing || Grid->Canvas() == nullptr) return;
  QPainter& p = *Grid->Canvas();
  TColor back = ListRowColor;
  TColor text = ListRowTextColor;
  int indent = 3;
  if (row == 0) {
    back = ListHeaderColor;
    // The title of the column whose key equals the current key is shaded by 50, checked only while
    // the sort box has orders and for columns below 50.
    if (SortBox->count() > 0 && col < 50 && columnKeys_[static_cast<size_t>(col)] == GetKeyNr())
      back = ShiftColor(ListHeaderColor, 50);
    text = ContrastColor(back);
    indent = 2;
  } else if (browser_ && row == browser_->GetCurRow()) {
    back = ListCursorColor;
    text = ContrastColor(back);
    indent = 2;
  }
  p.fillRect(rect, ToQColor(back));
  p.setPen(ToQColor(text));
  // Text is indented 3 pixels, or 2 in header and cursor rows, and clipped 2 pixels short of the
  // cell's right edge.
  const QRect textRect = rect.adjusted(indent, 2, -2, 0);
  p.setClipRect(rect.adjusted(0, 0, -2, 0));
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Grid->Cells(col, row));
}

// ---- scroll bars ----

void TqvBrow::UpdateVertBar() {
  if (!browser_ || VertBar == nullptr || db_ == nullptr || Grid == nullptr || VertBar->isHidden())
    return;
  const int32_t live = db_->LiveRecordCount();
  // Example: 120 live records give a scale of 119; more than 3001 give 247; none give 0.
  int scale = live > 0 ? live - 1 : 0;
  if (scale > 3000) scale = 247;
  Scale = static_cast<uint16_t>(scale);
  // The page step is the data rows less one, at least 1: a grid of 10 rows with one fixed row
  // gives 8.
  const int large = std::max(Grid->RowCount() - Grid->FixedRows() - 1, 1);
  VertBar->SetParams(0, Scale, large, 1);
  uint16_t pos = 0;
  // The engine works out where the current record's key lies on the 0 to Scale range.
  browser_->ThumbForKey(pos, Scale, browser_->CurrentRef(), browser_->CurrentKey());
  VertBar->SetPosition(pos);
}

void TqvBrow::UpdateHorzBar() {
  if (HorzBar == nullptr || HorzBar->isHidden()) return;
  // One step per column, with the thumb at the leftmost visible column; the page step is kept as
  // it was.
  HorzBar->SetParams(0, Grid->ColCount() - 1, HorzBar->pageStep(), 1);
  HorzBar->SetPosition(Grid->LeftCol());
}
