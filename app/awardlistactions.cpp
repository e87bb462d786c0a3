/*
 * Shows and moves the award list: the row owner renders each readable row from the award file's
 * current record, and the reposition helpers build a key in the shown order from a record and pass
 * it to the panel's GotoKey.
 */
#include "app/awardlistactions.h"

#include "app/awardfiles.h"
#include "app/awardlist.h"
#include "base/userio.h"
#include "engine/dbobject.h"

int AwardRowOwner::BuildRow(RowRec& rr) {
  // Rows the browser could not read are left to the base owner.
  if (rr.Status != kRowReadable) return TKBrowserOwner::BuildRow(rr);
  rr.Line(1).Assign(AwardRowText(Awards().DiplomCurrent()));
  return 0;
}

void BrowserListPanel::GotoKey(const IFDKeyStr& key, int32_t ref) {
  browser_.GotoKey(owner_, browser_.KeyNr, browser_.GetRows(), browser_.GetCurRow(), ref, key);
}

void RepositionList(AwardListPanel& list, const AwardRecord& rec) {
  IFDFile* f = Awards().DiplomFile();
  if (f == nullptr) return;
  IFDKeyStr key;
  f->BuildKey(rec.Bytes(), list.GetKeyNr(), key);
  list.GotoKey(key, 0);
}

void RepositionList(AwardListPanel& list) {
  RepositionList(list, Awards().DiplomCurrent());
}

void DeleteCurrentAward(AwardListPanel& list) {
  const int32_t ref = list.CurrentAwardRef();
  // Read before deleting, so its bytes can still give a key once the record is gone.
  AwardRecord deleted;
  if (ref <= 0 || !Awards().ReadAward(ref, deleted)) {
    User().ShowInfo(kMsgRecordNotRead);
    return;
  }
  Awards().DeleteAward(ref, true);
  // The deleted award's key leads to the award after it.
  RepositionList(list, deleted);
}
