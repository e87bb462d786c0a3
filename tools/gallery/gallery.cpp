/*
 * Builds a sample of the UI layer's components filled with award data: a main window with title
 * bar, side panels and a page control holding an owner-drawn list grid, a bottom tool bar and a
 * button row; an input dialog that StyleForm styles after its fields are placed; and an
 * owner-drawn popup menu tied to the grid. Each builder in the anonymous namespace creates widgets
 * under the parent it is given and docks them, so the widgets hang from the two forms. The one
 * exception is the tool bar's image list, which is deleted together with its tool bar.
 * BuildGallery calls the builders in a fixed order, and Components() then walks both forms for
 * their named widgets.
 */
#include "tools/gallery/gallery.h"

#include <QPainter>

#include "browserqt/qvedit.h"
#include "engine/shortstr.h"
#include "forms/formstyle.h"
#include "ui/qtbridge.h"
#include "ui/uiroutines.h"

namespace {

// Opaque white backdrop that the image glyphs are drawn onto.
QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

// Glyph for the flat speed buttons: a document with a plus sign, a pencil, a cross and so on,
// reduced to simple coloured marks.
QPixmap ButtonGlyph(QColor colour, int kind) {
  // A 16 by 16 transparent pixmap, so only the strokes show on a flat button.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 2));
  // Kind 0 draws a plus, kind 1 a single diagonal and any other kind a cross; BuildButtonRow
  // passes 0, 1 and 2 for its three buttons.
  if (kind == 0) {
    p.drawLine(8, 2, 8, 14);
    p.drawLine(2, 8, 14, 8);
  } else if (kind == 1) {
    p.drawLine(3, 13, 13, 3);
  } else {
    p.drawLine(3, 3, 13, 13);
    p.drawLine(13, 3, 3, 13);
  }
  return pm;
}

void FillListGrid(TStringGrid* grid) {
  // Six columns: an empty narrow first column, then number, name, prefix, edit date and issuer;
  // every row below must have the same six entries.
  const QStringList titles = {"", "Nr.", "Name", "Prefix", "Editdatum", "Ausgeber"};
  const QStringList rows[] = {{"", "   12", "Alpen-Diplom", "OE", "03.05.2001", "ÖVSV"},
                              {"", "  107", "Berliner Bär", "DL", "  .  .    ", "DARC"},
                              {"", " 1020", "Küstendiplom", "DL", "17.11.1999", "DARC"},
                              {"", "10000", "Eigenes Diplom", "DL", "01.02.2003", "eigen"}};
  // The column count comes from the titles, and the widths and rows arrays are indexed by that
  // same column number, so all three must keep six entries.
  grid->SetColCount(static_cast<int>(titles.size()));
  // One title row plus the four sample rows; the inner loop writes row r of the data into grid row
  // r + 1.
  grid->SetRowCount(5);
  const int widths[] = {12, 42, 150, 48, 80, 70};
  for (int c = 0; c < grid->ColCount(); ++c) {
    grid->SetColWidths(c, widths[c]);
    grid->SetCells(c, 0, titles[c]);
    for (int r = 0; r < 4; ++r) grid->SetCells(c, r + 1, rows[r][c]);
  }
}

// Cells painted like the award list: title row, cursor row and plain rows.
void PaintListCell(TStringGrid* grid, int col, int row, const QRect& rect) {
  // Paints straight onto the grid's canvas; this runs for every cell because BuildListPanel turns
  // off DefaultDrawing.
  QPainter& p = *grid->Canvas();
  TColor back = ListRowColor;
  TColor text = ListRowTextColor;
  int indent = 3;
  // The title row wins over the cursor row, so row 0 keeps header colours even when it is the
  // current row; only its column 2 gets the lighter, shifted shade.
  if (row == 0) {
    back = col == 2 ? ShiftColor(ListHeaderColor, 50) : ListHeaderColor;
    text = ContrastColor(back);
    indent = 2;
  } else if (row == grid->Row()) {
    back = ListCursorColor;
    text = ContrastColor(back);
    indent = 2;
  }
  p.fillRect(rect, ToQColor(back));
  p.setPen(ToQColor(text));
  // Clipping 2 pixels short of the right edge keeps long text off the next cell's border.
  p.setClipRect(rect.adjusted(0, 0, -2, 0));
  // The baseline sits 2 pixels below the cell top plus the font ascent, so the text's top starts
  // about 2 pixels into the cell.
  p.drawText(QPoint(rect.left() + indent, rect.top() + 2 + p.fontMetrics().ascent()),
             grid->Cells(col, row));
}

// Square size is passed to resize; the docking set by SetAlign then uses only the dimension that
// its edge needs, such as height for alTop.
TPanel* MakePanel(QWidget* parent, const QString& name, TAlign align, int size, TColor colour) {
  auto* panel = new TPanel(parent, name);
  panel->resize(size, size);
  panel->SetColor(colour);
  panel->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  SetAlign(panel, align);
  return panel;
}

void BuildTitleBar(QWidget* form) {
  // The outer title panel is 81 high; with margins of 25 on three sides, the inner bar of 34 sits
  // inside it at the top.
  auto* top = MakePanel(form, "Panel1", TAlign::alTop, 81, MainColor);
  top->Tag = 999;
  auto* bar = new TPanel(top, "panelReportTitel");
  bar->SetColor(MainColor);
  bar->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  bar->resize(650, 34);
  // The margins are set on the outer panel's dock layout before the bar is aligned, and bottom is
  // 0 so the bar keeps all of the space below the top margin.
  DockLayout(top)->setContentsMargins(25, 25, 25, 0);
  SetAlign(bar, TAlign::alTop);
  // Two 10-pixel gradient strips frame the bar: the upper one runs from the shifted shade into
  // MainColor and the lower one back out, mirrored.
  auto* upper = new TGradientStrip(bar, "gradientTiteloben");
  upper->resize(10, 10);
  upper->SetStartColor(ShiftColor(MainColor, 50));
  upper->SetEndColor(MainColor);
  SetAlign(upper, TAlign::alTop);
  auto* lower = new TGradientStrip(bar, "gradientTitelunten");
  lower->resize(10, 10);
  lower->SetStartColor(MainColor);
  lower->SetEndColor(ShiftColor(MainColor, 50));
  SetAlign(lower, TAlign::alBottom);
  auto* title = new TLabel(bar, "lReportTitel", QStringLiteral("Diplome"));
  title->Tag = 99;
  QFont f(QStringLiteral("Arial"), 13);
  f.setBold(true);
  title->setFont(f);
  SetFontColor(title, TitleColor);
  title->adjustSize();
  // The title is centred vertically in the 34-pixel bar: for a label 22 high it lands at y = (34 -
  // 22) / 2 = 6.
  title->move(8, (34 - title->height()) / 2);
}

// The controls are laid out left to right, and each x is taken from the right edge of the control
// before it, so changing one width shifts everything after it.
void BuildBottomBar(TPanel* list) {
  auto* bottom = MakePanel(list, "BottomBar", TAlign::alBottom, 26, ShiftColor(PanelColor, 60));
  auto* label = new TLabel(bottom, "SortLabel", QStringLiteral("Sortierung:"));
  label->move(2, 5);
  auto* sort = new TComboBox(bottom, "SortBox");
  sort->addItems({"Ausgeber", "Ausschreibung", "Editdatum", "Diplomnummer", "Name", "Prefix"});
  // No item is selected, so the box shows the placeholder text set on the next line.
  sort->SetItemIndex(-1);
  sort->SetText(QStringLiteral("Sortierung"));
  sort->setGeometry(label->width() + 9, 2, 100, 22);
  auto* image = new TImage(bottom, "SearchImage");
  image->AutoSize = true;
  image->SetPicture(BinocularsGlyph(), qRgb(255, 255, 255));
  image->move(sort->geometry().right() + 6, 5);
  auto* search = new TqvEdit(bottom, "SearchEdit");
  search->setGeometry(image->geometry().right() + 9, 2, 100, 22);
  // Ten by ten matches the size of NavigationGlyph's images, one per navigation button in the
  // order of the hints below.
  auto* images = new TImageList(10, 10);
  for (int i = 0; i < 6; ++i) images->Add(NavigationGlyph(i), clWhite);
  auto* nav = new TToolBar(bottom, "NavBar");
  nav->SetImages(images);
  nav->SetButtonSize(15, 15);
  nav->SetFlat(false);
  const char* hints[] = {"Dateianfang",        "vorige Seite",  "voriger Datensatz",
                         "nächster Datensatz", "nächste Seite", "Dateiende"};
  for (int i = 0; i < 6; ++i)
    nav->AddButton(QStringLiteral("NavButton%1").arg(i), i, QString::fromUtf8(hints[i]));
  nav->move(search->geometry().right() + 12, 4);
  // The image list has no parent widget, so it is deleted here when the tool bar is destroyed; the
  // lambda captures only the pointer.
  QObject::connect(nav, &QObject::destroyed, [images] { delete images; });
}

TPanel* BuildListPanel(QWidget* page) {
  auto* list = MakePanel(page, "BrowDiplom", TAlign::alClient, 300, PanelColor);
  auto* strip = MakePanel(list, "TopStrip", TAlign::alTop, 15, ShiftColor(PanelColor, 60));
  (void)strip;
  BuildBottomBar(list);
  auto* horz = new TScrollBar(list, "HorzBar", Qt::Horizontal);
  horz->SetParams(0, 5, 1, 1);
  horz->resize(17, 17);
  SetAlign(horz, TAlign::alBottom);
  auto* vert = new TScrollBar(list, "VertBar", Qt::Vertical);
  vert->SetParams(0, 63, 1, 1);
  vert->SetPosition(20);
  vert->resize(17, 17);
  SetAlign(vert, TAlign::alRight);
  auto* grid = new TStringGrid(list, "Grid");
  grid->setFont(QFont(QStringLiteral("Arial"), 9));
  // Rows are 1.2 times the font's line height, giving a little room around the text that
  // PaintListCell places 2 pixels from the top.
  grid->SetDefaultRowHeight(qRound(QFontMetrics(grid->font()).height() * 1.2));
  grid->SetFixedCols(0);
  grid->SetOptions(grid->Options() | goRowSelect | goColSizing | goDrawFocusSelected);
  grid->SetFixedColor(ListHeaderColor);
  grid->SetColor(GridColor);
  // The grid must be filled before SetRow(2), so that row 2 exists when it is made the cursor row.
  FillListGrid(grid);
  grid->SetRow(2);
  grid->DefaultDrawing = false;
  // Owner drawing replaces the grid's own painting; the lambda ignores the draw state because
  // PaintListCell compares the row with grid->Row() itself.
  grid->OnDrawCell = [grid](int col, int row, const QRect& r, TGridDrawState) {
    PaintListCell(grid, col, row, r);
  };
  SetAlign(grid, TAlign::alClient);
  return list;
}

void BuildButtonRow(QWidget* page) {
  // The bottom row is 55 high and holds three 44-high glyph buttons, a progress bar and the close
  // button at fixed positions.
  auto* row =
      MakePanel(page, "panelUntenDiplome", TAlign::alBottom, 55, ShiftColor(PanelColor, 60));
  const char* captions[] = {"Neu", "Ändern", "Löschen"};
  const char* names[] = {"btnDiplomNeu", "btnDiplomAendern", "btnDiplomLoeschen"};
  const QColor colours[] = {QColor(0, 128, 0), QColor(0, 0, 128), QColor(192, 0, 0)};
  for (int i = 0; i < 3; ++i) {
    auto* b = new TSpeedButton(row, names[i], QString::fromUtf8(captions[i]));
    b->SetFlat(true);
    b->Layout = TButtonLayout::blGlyphTop;
    b->SetGlyph(ButtonGlyph(colours[i], i));
    // Buttons are 76 wide on an 80-pixel pitch, so they start at x 10, 90 and 170 with a 4-pixel
    // gap between them.
    b->setGeometry(10 + i * 80, 5, 76, 44);
  }
  auto* progress = new TProgressBar(row, "DiplomProgressBar");
  progress->setGeometry(270, 40, 200, 9);
  progress->setRange(0, 100);
  // Shown at 40 on a 0 to 100 range, so the bar appears partly filled.
  progress->SetPosition(40);
  auto* end = new TSpeedButton(row, "btnDiplomEnde", QString::fromUtf8("Schließen"));
  end->setGeometry(480, 8, 90, 30);
}

void BuildWorkArea(TMainForm* form) {
  auto* left = MakePanel(form, "Panel2", TAlign::alLeft, 25, MainColor);
  auto* right = MakePanel(form, "Panel3", TAlign::alRight, 25, MainColor);
  auto* bottom = MakePanel(form, "Panel4", TAlign::alBottom, 44, MainColor);
  // The three frame panels get the same Tag 999 as the title panel built by BuildTitleBar.
  for (auto* p : {left, right, bottom}) p->Tag = 999;
  auto* link = new TLabel(
      bottom, "Label11", QStringLiteral("Die Diplomlisten findet man im Internet (hier klicken)."));
  QFont f(QStringLiteral("Arial"), 12);
  f.setUnderline(true);
  link->setFont(f);
  SetFontColor(link, clWhite);
  link->adjustSize();
  link->move(4, 12);
  auto* box = new TGradientBox(form, "panelDipAuswertungBox");
  box->SetStartColor(ShiftColor(PanelColor, 60));
  box->SetEndColor(ShiftColor(PanelColor, -10));
  SetAlign(box, TAlign::alClient);
  auto* inner = new TPanel(box, "panelDipAuswertung");
  // A margin of 4 on all sides lets the gradient box show around the inner panel as a frame.
  DockLayout(box)->setContentsMargins(4, 4, 4, 4);
  SetAlign(inner, TAlign::alClient);
  inner->SetColor(ShiftColor(PanelColor, 60));
  inner->SetBevels(TBevelCut::bvNone, TBevelCut::bvLowered);
  auto* pages = new TPageControl(inner, "pcLC");
  pages->SetFlatButtons(true);
  pages->HelpContext = 700001001;
  SetAlign(pages, TAlign::alClient);
  auto* list = new TTabSheet(pages, "psDiplome", QStringLiteral("Diplome"));
  auto* info = new TTabSheet(pages, "psAuswertungen", QStringLiteral("Auswertungen"));
  // Pages appear in the order they are added: the list page first, then the evaluations page.
  pages->AddPage(list);
  pages->AddPage(info);
  // Both builders fill the list page; the button row docks to the bottom and the list panel takes
  // the rest of the page as client.
  BuildButtonRow(list);
  BuildListPanel(list);
}

TPanel* BuildCaptions(TForm* form) {
  // A 70-high strip split into a 36-high first caption panel docked to the top, with the second
  // panel filling the rest.
  auto* captions = MakePanel(form, "panelCaptions", TAlign::alTop, 70, clBtnFace);
  auto* caption1 = MakePanel(captions, "panelCaption1", TAlign::alTop, 36, clBtnFace);
  auto* l1 = new TLabel(caption1, "lCaption1", QStringLiteral("Diplomdaten"));
  l1->setFont(QFont(QStringLiteral("Arial"), 19));
  l1->adjustSize();
  l1->move(10, 2);
  auto* caption2 = MakePanel(captions, "panelCaption2", TAlign::alClient, 34, clBtnFace);
  auto* l2 = new TLabel(caption2, "lCaption2", QStringLiteral("neue Diplomausschreibung"));
  // The second caption keeps the dialog's font and only adds bold, while the first caption gets a
  // fixed 19-point font.
  QFont bold = l2->font();
  bold.setBold(true);
  l2->setFont(bold);
  l2->adjustSize();
  l2->move(10, 6);
  return captions;
}

// A label and an entry field underlined by a field line, as in the dialogs.
void FieldWithLine(TPanel* panel, const QString& name, const QString& caption, const QString& value,
                   int y) {
  // Object names are built from the given name with the prefixes l, e and line, so each call needs
  // a distinct name to keep the children apart.
  auto* label = new TLabel(panel, "l" + name, caption);
  label->move(12, y + 3);
  auto* edit = new TqvEdit(panel, "e" + name);
  edit->setFrame(false);
  // The QString is converted with ToAnsi and wrapped in ShortStr before it goes to the edit, the
  // same value form that the number field gets as an int32_t.
  edit->SetValue(ShortStr(ToAnsi(value)));
  edit->setGeometry(150, y, 200, 24);
  auto* line = new TFieldLine(panel, "line" + name);
  // The field line is tied to both the label and the edit instead of being placed by coordinates.
  line->SetOwnerLeft(label);
  line->SetOwnerRight(edit);
}

void BuildDialogBody(TForm* form) {
  // The button panel is docked to the bottom before the body is created as client, so the body
  // fills whatever space remains above it.
  auto* buttons = MakePanel(form, "panelButtons", TAlign::alBottom, 46, clBtnFace);
  auto* ok = new TButton(buttons, "BitBtn1", QStringLiteral("OK"));
  ok->setGeometry(240, 8, 90, 30);
  ok->SetDefault(true);
  ok->ModalResult = mrOk;
  auto* cancel = new TButton(buttons, "BitBtn2", QStringLiteral("Abbrechen"));
  cancel->setGeometry(340, 8, 110, 30);
  cancel->ModalResult = mrCancel;
  cancel->Cancel = true;
  auto* body = MakePanel(form, "panelAllgemein", TAlign::alClient, 200, clBtnFace);
  FieldWithLine(body, "DName", QStringLiteral("Diplomname"), QString::fromUtf8("Küstendiplom"), 10);
  FieldWithLine(body, "Kurztext", QStringLiteral("Kurztext"), QStringLiteral("10 Inseln"), 44);
  auto* number = new TqvEdit(body, "eDipNr");
  number->SetDataType(dtLongint);
  // A five-digit mask, so the sample value 10000 just fits; the field is disabled, so it only
  // shows the number.
  number->SetPictureMask("#####");
  number->SetValue(int32_t{10000});
  number->setEnabled(false);
  number->setGeometry(370, 10, 80, 24);
  // Created with alNone, so its place comes from the explicit setGeometry below and not from
  // docking.
  auto* section = MakePanel(body, "Panel1", TAlign::alNone, 20, ShiftColor(PanelColor, -10));
  section->setGeometry(12, 80, 440, 20);
  section->SetCaption(QStringLiteral("Diplommanager"));
  auto* check = new TCheckBox(body, "eDatenfeld", QStringLiteral("Datenfelder"));
  check->SetChecked(true);
  check->move(12, 110);
  auto* check2 = new TCheckBox(body, "efuzzy", QString::fromUtf8("auch ähnliche Begriffe"));
  check2->move(140, 110);
  check2->adjustSize();
  auto* flat =
      new TFlatButton(body, "btnFilterausschreibung", QStringLiteral("Ausschreibungstext"));
  flat->setGeometry(12, 145, 170, 28);
  auto* flatOff =
      new TFlatButton(body, "btnloesch", QString::fromUtf8("gefundene Einträge löschen"));
  flatOff->setGeometry(190, 145, 222, 28);
  flatOff->setEnabled(false);
  for (int i = 0; i < 3; ++i) {
    auto* dot = new TShape(body, QStringLiteral("Shape%1").arg(i + 1));
    dot->SetShape(TShapeType::stCircle);
    dot->SetPenColor(clNavy);
    dot->SetBrushColor(clNavy);
    // Three 5-pixel navy dots, 10 pixels apart at x 424, 434 and 444, beside the flat buttons'
    // row.
    dot->setGeometry(424 + i * 10, 154, 5, 5);
  }
  auto* memo = new TMemo(body, "Memo1");
  memo->setFont(QFont(QStringLiteral("Courier New"), 13));
  memo->SetLines({"19990101 Ausschreibung", "Für 10 Verbindungen mit", "Stationen der Insel."});
  memo->setGeometry(12, 185, 300, 90);
  auto* animate = new TAnimate(body, "Animate");
  animate->SetFrames(FindFileFrames());
  animate->move(380, 100);
  auto* rich = new TRichEdit(body, "RichEdit1");
  rich->setPlainText(QStringLiteral("Druckvorlage"));
  rich->setGeometry(322, 185, 140, 90);
}

}  // namespace

// Indices 0 to 2 point left and 3 to 5 point right. Indices 0 and 5 get two bars, 1 and 4 get one
// and 2 and 3 get none. For index 0: bars = 2, tipX = 1 + 4 = 5, baseX = 9, and the bars go at x 0
// and 2.
QImage NavigationGlyph(int index) {
  QImage img = Blank(10, 10);
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const bool left = index < 3;
  const int bars = index == 0 || index == 5 ? 2 : (index == 1 || index == 4 ? 1 : 0);
  // The bars move the triangle away from the edge it points to; for index 5 this gives tipX = 8 -
  // 4 = 4 and baseX = 0, with the bars at x 9 and 7.
  const int tipX = left ? 1 + bars * 2 : 8 - bars * 2;
  const int baseX = left ? tipX + 4 : tipX - 4;
  const QPoint tri[] = {{tipX, 5}, {baseX, 1}, {baseX, 9}};
  p.drawPolygon(tri, 3);
  for (int b = 0; b < bars; ++b) p.fillRect(left ? b * 2 : 9 - b * 2, 1, 1, 8, Qt::black);
  return img;
}

// Two dark barrels above two blue lenses joined by a short bridge line, on the white 15 by 15
// backdrop.
QImage BinocularsGlyph() {
  QImage img = Blank(15, 15);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(64, 64, 64));
  p.drawRect(4, 3, 2, 4);
  p.drawRect(9, 3, 2, 4);
  p.setBrush(QColor(40, 80, 160));
  p.drawEllipse(QRectF(1, 7, 6, 6));
  p.drawEllipse(QRectF(8, 7, 6, 6));
  p.drawLine(6, 9, 8, 9);
  return img;
}

std::vector<QWidget*> Gallery::Components() const {
  std::vector<QWidget*> out;
  // findChildren searches the whole tree below each form, so this covers nested panels too; each
  // form itself comes first in the list.
  for (QWidget* form : {static_cast<QWidget*>(mainWindow), static_cast<QWidget*>(dialog)}) {
    out.push_back(form);
    for (QWidget* w : form->findChildren<QWidget*>()) {
      // Children with no name or with Qt's internal qt_ prefix are left out, so the list holds
      // only widgets that the builders named.
      if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) out.push_back(w);
    }
  }
  // The menu is appended after both forms' children.
  out.push_back(menu);
  return out;
}

Gallery BuildGallery() {
  Gallery g;
  // Both forms have no parent, which is why the header says the caller owns them; main deletes
  // them after the event loop.
  g.mainWindow = new TMainForm(nullptr, "Tdiplomhauptwin");
  g.mainWindow->setWindowTitle(QStringLiteral("Diplome (Version 3.1)"));
  g.mainWindow->SetColor(MainColor);
  BuildTitleBar(g.mainWindow);
  BuildWorkArea(g.mainWindow);
  g.mainWindow->resize(700, 560);

  g.dialog = new TForm(nullptr, "TDiplomEingabe");
  g.dialog->setWindowTitle(QStringLiteral("Eingabe Diplom"));
  g.dialog->setFont(QFont(QStringLiteral("Arial"), 12));
  BuildCaptions(g.dialog);
  BuildDialogBody(g.dialog);
  g.dialog->resize(474, 420);
  // StyleForm runs last, after all of the dialog's panels exist, because the dialog is styled by
  // its panel names.
  StyleForm(g.dialog);

  // The popup menu is parented to the main window, so it is destroyed with it.
  g.menu = new TPopupMenu(g.mainWindow, "popupDiplome");
  g.menu->OwnerDraw = true;
  const char* items[][2] = {{"menDiplomeNeu", "Neu"},
                            {"menDiplomeAendern", "Ändern"},
                            {"menDiplomeLoeschen", "Löschen"},
                            {"", ""},
                            {"menDiplomeSuche", "erweiterte Suche"},
                            {"menDiplomeEinlesen", "Datenbank einlesen"}};
  for (auto& item : items) {
    // An entry with an empty name marks a separator; its caption is never read.
    if (item[0][0] == '\0') {
      g.menu->AddSeparator();
      continue;
    }
    TMenuItem* mi = g.menu->AddItem(item[0], QString::fromUtf8(item[1]));
    // OwnerDraw is set on the menu, so every real item gets the shared measure and draw routines.
    mi->OnMeasureItem = MeasureMenuItem;
    mi->OnDrawItem = DrawMenuItem;
  }
  // The grid is looked up by the name "Grid" given in BuildListPanel; renaming it there breaks
  // this lookup.
  g.mainWindow->findChild<TStringGrid*>("Grid")->PopupMenu = g.menu;
  return g;
}
