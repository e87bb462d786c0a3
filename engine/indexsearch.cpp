// The read operations on an index: cursor moves, exact and greater-or-equal searches, the
// existence test and the key count.
#include "engine/enginebase.h"
#include "engine/indexcursor.h"
#include "engine/indexfile.h"
#include "engine/indexpage.h"

namespace {

bool EnterIndex(EngineFile* f, int k) {
  return EngineEnter(f, kReadAccess, k) && IndexUsable(f, k);
}

// A search that ended without a hit (or with a cursor error) is reported with one number.
void MapMiss(int32_t err) {
  if (!EngineOK && (EngineError == 0 ||
                    (EngineError >= kErrSearchMissFirst && EngineError <= kErrSearchMissLast))) {
    EngineError = err;
  }
}

}  // namespace

void ResetCursor(EngineFile* f, int keyNr) {
  if (!EngineEnter(f, kReadAccess, keyNr)) return;
  IndexCursor& c = f->Keys[keyNr].Cursor;
  c.PathLength = 0;
  c.CursorValid = 1;
}

void NextIndexKey(EngineFile* f, int keyNr, int32_t& ref, IFDKeyStr& key) {
  if (!EnterIndex(f, keyNr)) return;
  CursorNext(f, keyNr, ref, key);
  EngineLeave(f);
}

void PrevIndexKey(EngineFile* f, int keyNr, int32_t& ref, IFDKeyStr& key) {
  if (!EnterIndex(f, keyNr)) return;
  CursorPrev(f, keyNr, ref, key);
  EngineLeave(f);
}

void FindIndexKey(EngineFile* f, int keyNr, int32_t& ref, const IFDKeyStr& key) {
  if (!EnterIndex(f, keyNr)) return;
  const IFDKeyStr cut = CutKey(key);
  int32_t foundRef = 0;
  bool found = SearchIndexPath(f, keyNr, cut, foundRef);
  // With duplicates (key, 0) sorts before every (key, r): the first duplicate follows the path.
  if (!found && EngineOK && f->Keys[keyNr].AllowDuplicates) {
    IFDKeyStr next;
    found = CursorNext(f, keyNr, foundRef, next) && next == cut;
  }
  if (found) {
    ref = foundRef;
  } else if (EngineOK) {
    SetEngineError(kErrKeyNotFound);
  }
  MapMiss(kErrKeyNotFound);
  EngineLeave(f);
}

void SeekIndexKey(EngineFile* f, int keyNr, int32_t& ref, IFDKeyStr& key) {
  if (!EnterIndex(f, keyNr)) return;
  ref = 0;
  const IFDKeyStr wanted = CutKey(key);
  int32_t foundRef = 0;
  if (SearchIndexPath(f, keyNr, wanted, foundRef)) {
    CursorItemBelow(f, keyNr, ref, key);
  } else if (EngineOK) {
    CursorNext(f, keyNr, ref, key);
  }
  MapMiss(kErrNoGreaterKey);
  EngineLeave(f);
}

void FindIndexPair(EngineFile* f, int keyNr, int32_t& ref, int direction, IFDKeyStr& key) {
  if (!EnterIndex(f, keyNr)) return;
  key = CutKey(key);
  FindPair(f, keyNr, ref, direction, key);
  EngineLeave(f);
}

void SeekIndexPair(EngineFile* f, int keyNr, int32_t& ref, IFDKeyStr& key) {
  if (!EnterIndex(f, keyNr)) return;
  key = CutKey(key);
  if (!FindPair(f, keyNr, ref, 1, key) && EngineError == kErrEndOfIndex) {
    // Nothing at or above the pair: the cursor stands at PathLength 0, so a step back gives the
    // last item.
    ClearEngineError();
    CursorPrev(f, keyNr, ref, key);
  }
  EngineLeave(f);
}

bool IndexPairExists(EngineFile* f, int keyNr, int32_t ref, const IFDKeyStr& key) {
  if (!EnterIndex(f, keyNr)) return false;
  const IFDKeyStr cut = CutKey(key);
  const int keyLen = IndexKeyLen(f, keyNr);
  const bool useRef = ref != 0 && f->Keys[keyNr].AllowDuplicates != 0;
  int32_t page = f->Keys[keyNr].Root;
  for (int depth = 0; page != 0; ++depth) {
    if (depth == kMaxCursorDepth) {
      SetEngineError(kErrShortRead);
      break;
    }
    const PageBuffer* b = FetchIndexPage(f, keyNr, page);
    if (b == nullptr) break;
    const PageSearch s = SearchPage(b->Data, keyLen, cut, ref, useRef);
    if (s.Found) return true;
    page = PageChildAt(b->Data, keyLen, s.Hi);
  }
  EngineLeave(f);
  return false;
}

int32_t IndexKeyCount(EngineFile* f, int keyNr) {
  if (!EngineEnter(f, kReadAccess, keyNr)) return 0;
  return f->Keys[keyNr].NumKeys;
}
