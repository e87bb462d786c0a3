/*
 * Connects a list panel to the award file. The constructor routes the panel's events to the member
 * handlers, and BindList opens the panel on that file. Row text comes from the file's current
 * record, and quick-search keys come from the search text. PrepareAwardListGrid styles the grid.
 */
#include "forms/awardlistbinding.h"

#include <QFontMetrics>
#include <cmath>

#include "app/awardfiles.h"
#include "app/awardlist.h"
#include "app/colorscheme.h"
#include "engine/shortstr.h"
#include "ui/qtbridge.h"

AwardListBinding::AwardListBinding(TqvBrow& panel) : panel_(panel) {
  // The handlers capture this, so the panel must not call them once the binding is gone.
  panel_.OnBuildRow = [this](RowRec& rr) { BrowDiplomBuildRow(rr); };
  panel_.OnSetHeaderFooter = [this] { BrowDiplomSetHeaderFooter(); };
  panel_.OnInitSortList = [this] { BrowDiplomInitSortList(); };
  // The key bounds are left unchanged; only the index is mapped to a key.
  panel_.OnSortList2Key = [this](int i, IFDKeyStr& l, IFDKeyStr& h) {
    return BrowDiplomSortList2Key(i, l, h);
  };
  panel_.OnSuchFeld2KeyStr = [this] { return BrowDiplomSuchFeld2KeyStr(); };
}

void AwardListBinding::BindList() {
  panel_.InitBrow(Awards().DiplomFile(), kKeyName, "", "", false);
}

void AwardListBinding::BrowDiplomBuildRow(RowRec& RR) {
  // The text comes from the award file's current record, not from RR.
  RR.Line(1).Assign(AwardRowText(Awards().DiplomCurrent()));
}

void AwardListBinding::BrowDiplomSetHeaderFooter() {
  panel_.SetColumns(AwardHeaderText(), AwardColumnKeys());
}

void AwardListBinding::BrowDiplomInitSortList() {
  panel_.SortBox->clear();
  for (const char* text : kSortListTexts) panel_.SortBox->addItem(FromAnsi(text));
}

int AwardListBinding::BrowDiplomSortList2Key(int i, IFDKeyStr&, IFDKeyStr&) {
  return SortListToKey(i);
}

std::string AwardListBinding::BrowDiplomSuchFeld2KeyStr() {
  ShortStr text;
  panel_.SearchEdit->GetValueStr(&text, sizeof text);
  // The key depends on the panel's current key number, and its view is copied before the temporary
  // ends.
  return std::string(QuickSearchKey(text.View(), static_cast<uint16_t>(panel_.GetKeyNr())).View());
}

uint16_t AwardListBinding::GetKeyNr() {
  return static_cast<uint16_t>(panel_.GetKeyNr());
}

void AwardListBinding::GotoKey(const IFDKeyStr& key, int32_t ref) {
  panel_.GotoKey(key, ref);
}

int32_t AwardListBinding::CurrentAwardRef() {
  return panel_.CurrentRef();
}

void PrepareAwardListGrid(TqvBrow& panel) {
  TStringGrid* grid = panel.Grid;
  grid->DefaultDrawing = false;
  panel.NoDrag = true;
  const QFont font(QStringLiteral("Arial"), 9);
  grid->setFont(font);
  // For example, a text height of 16 gives 19.2, which becomes a row height of 19.
  const double x = QFontMetrics(font).height() * 1.2;
  grid->SetDefaultRowHeight(static_cast<int>(std::nearbyint(x)));  // halves to even
  panel.TopStrip->SetColor(PanelColor);
  panel.BottomBar->SetColor(PanelColor);
  grid->SetColor(GridColor);
  SetFontColor(grid, GridFontColor);
}
