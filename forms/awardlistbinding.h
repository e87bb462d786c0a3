// The award list on a list panel: the handlers that the main window assigns to its list
// BrowDiplom (row text, column titles, sort orders, quick-search key), the binding of the panel to
// the award file, and the panel as the award list that the list actions move and change.
#pragma once

#include <cstdint>
#include <string>

#include "app/awardlistactions.h"
#include "browserqt/qvbrowpanel.h"

class AwardListBinding : public AwardListPanel {
 public:
  // Assigns the handlers to the panel's events. The panel must outlive the binding.
  explicit AwardListBinding(TqvBrow& panel);

  // InitBrow on the award file with the order "Name", no key bounds and no position keeping.
  // Raises EConstructorInvalid when the panel cannot be bound.
  void BindList();

  // The panel's event handlers.
  void BrowDiplomBuildRow(RowRec& RR);
  void BrowDiplomSetHeaderFooter();
  void BrowDiplomInitSortList();
  int BrowDiplomSortList2Key(int i, IFDKeyStr& LKey, IFDKeyStr& HKey);
  // The quick-search key of the search text; EConvertError for a non-number in the number order.
  std::string BrowDiplomSuchFeld2KeyStr();

  // The list actions' view of the panel.
  uint16_t GetKeyNr() override;
  void GotoKey(const IFDKeyStr& key, int32_t ref) override;
  int32_t CurrentAwardRef() override;

  TqvBrow& Panel() { return panel_; }

 private:
  TqvBrow& panel_;
};

// The list grid as the main window sets it up: its own cell drawing in the list colours, no row
// dragging, Arial 9 with a row height of 1.2 text heights, and the panel's bars in the panel
// colour.
void PrepareAwardListGrid(TqvBrow& panel);
