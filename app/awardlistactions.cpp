#include "app/awardlistactions.h"

#include "app/awardfiles.h"
#include "app/awardlist.h"
#include "base/userio.h"
#include "engine/dbobject.h"

int AwardRowOwner::BuildRow(RowRec& rr) {
  if (rr.Status != kRowReadable) return TKBrowserOwner::BuildRow(rr);
  rr.Line(1).Assign(AwardRowText(DiplomRecord()));
  return 0;
}

void BrowserListPanel::GotoKey(const IFDKeyStr& key, int32_t ref) {
  browser_.GotoKey(owner_, browser_.KeyNr, browser_.GetRows(), browser_.GetCurRow(), ref, key);
}

bool BrowserListPanel::ReadCurrentRecord() {
  RowRec& row = browser_.Row(browser_.GetCurRow());
  if (browser_.Valid && row.Ref > 0 && browser_.ReadCurrentRow(owner_, row) == 0) {
    return true;
  }
  User().ShowInfo("Datensatz konnte nicht gelesen werden");
  return false;
}

void RepositionList(AwardListPanel& list) {
  IFDKeyStr key;
  DiplomFile()->BuildKey(list.GetKeyNr(), key);
  list.GotoKey(key, 0);
}

void DeleteCurrentAward(AwardListPanel& list) {
  if (!list.ReadCurrentRecord()) return;
  DeleteAward(true);
  // The buffer still holds the deleted award, so its key leads to the award after it.
  RepositionList(list);
}
