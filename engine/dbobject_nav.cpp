// Positioning of the database object: by key, by reference, in physical (slot) order and by
// bookmark; and the index access that the list browser uses.
#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/opframe.h"

namespace {

// Operation codes handed to FrameEnter, one for each public operation of this file.
enum OpCode : uint16_t {
  kOpGetBookmark = 0x1046,
  kOpReadLock = 0x2004,
  kOpUnlock = 0x2005,
  kOpEnsureOpen = 0x2019,
  kOpNextIndexKey = 0x301E,
  kOpPrevIndexKey = 0x301F,
  kOpFindIndexPair = 0x3022,
  kOpLiveRecordCount = 0x3036,
  kOpIndexKeyPosition = 0x306F,
  kOpIndexKeyAtPosition = 0x3070,
  kOpIndexKeyCount = 0x307B,
  kOpGetRecByRef = 0x4008,
  kOpNextRec = 0x4009,
  kOpPrevRec = 0x400A,
  kOpSearchRec = 0x4010,
  kOpFindRec = 0x4012,
  kOpFirstRec = 0x401B,
  kOpLastRec = 0x401C,
  kOpGotoBookmark = 0x4047,
};

}  // namespace

// ---- Keyed positioning --------------------------------------------------------------------------

// Every keyed read ends here: the position is remembered and the record read.
void IFDFile::ReadFoundRecord(uint16_t keyNr, int32_t ref, const IFDKeyStr& key) {
  // The position is stored before the read, so a failed GetRecord still leaves CurrentKeyNr,
  // CurrentKey and CurrentKeyRef on the found pair. NextPrevRecStep relies on CurrentKeyNr to
  // decide whether the index cursor can be trusted.
  SetSubLocation(166);
  CurrentKeyNr = keyNr;
  CurrentKey = key;
  CurrentKeyRef = ref;
  if (GetRecord(ref) != 0) RecordEngineError(this, 1, keyNr, ref);
}

// A nonzero answer from the seek is recorded as step 2, and nothing is read, so the remembered key
// position stays as it was.
void IFDFile::FirstRecStep(uint16_t keyNr) {
  SetSubLocation(181);
  int32_t ref = 0;
  IFDKeyStr key;
  if (SeekIndexPair(keyNr, ref, key) != 0) return RecordEngineError(this, 2, keyNr);
  ReadFoundRecord(keyNr, ref, key);
}

// The cursor is reset before stepping back, so the backward step starts from the reset state and
// not from wherever an earlier operation left it.
void IFDFile::LastRecStep(uint16_t keyNr) {
  SetSubLocation(182);
  int32_t ref = 0;
  IFDKeyStr key;
  if (ResetCursor(keyNr) != 0 || IFDFileBase::PrevIndexKey(keyNr, ref, key) != 0) {
    return RecordEngineError(this, 2, keyNr);
  }
  ReadFoundRecord(keyNr, ref, key);
}

// From the saved copy's pair one step along index keyNr. The index cursor is trusted when the key
// number is the one of the last keyed positioning; otherwise it is first put on that pair.
void IFDFile::NextPrevRecStep(uint16_t keyNr, bool forward) {
  SetSubLocation(forward ? 172 : 173);
  // CurrentRef of 0 or below means no current record; there is no pair to step from.
  if (CurrentRef <= 0) return RecordError(this, kErrNextPrevNoCurrent, 1);
  IFDKeyStr start;
  // The start key is built from SavedCopy, not Buffer, so edits the caller made in the buffer do
  // not move the walk.
  IFDFileBase::BuildKey(SavedCopy, keyNr, start);
  IFDKeyStr key = start;
  int32_t ref = SavedRef;
  // A different key number, or 0 after the handle pool reopened the files, means the cursor may
  // sit elsewhere. An exact search (direction 0) puts it back on the saved pair first.
  if (keyNr != CurrentKeyNr) {
    const int cls = IFDFileBase::FindIndexPair(keyNr, ref, key, 0);
    if (cls >= 2) return RecordEngineError(this, 3, keyNr, SavedRef);
    // Answer 1 means the exact pair is gone. The search may have changed key and ref, so the saved
    // pair is restored and the step is taken from it anyway.
    if (cls == 1) {
      key = start;
      ref = SavedRef;
    }
  }
  const int cls = forward ? IFDFileBase::NextIndexKey(keyNr, ref, key)
                          : IFDFileBase::PrevIndexKey(keyNr, ref, key);
  // Running off either end of the index is also nonzero here and is recorded as step 4 with the
  // saved reference.
  if (cls != 0) return RecordEngineError(this, 4, keyNr, SavedRef);
  ReadFoundRecord(keyNr, ref, key);
}

// The public wrappers call FrameExit even when FrameEnter refuses, so the frame is always left
// balanced.
void IFDFile::FirstRec(uint16_t keyNr) {
  if (FrameEnter(this, kOpFirstRec)) FirstRecStep(keyNr);
  FrameExit();
}

void IFDFile::LastRec(uint16_t keyNr) {
  if (FrameEnter(this, kOpLastRec)) LastRecStep(keyNr);
  FrameExit();
}

void IFDFile::NextRec(uint16_t keyNr) {
  if (FrameEnter(this, kOpNextRec)) NextPrevRecStep(keyNr, true);
  FrameExit();
}

void IFDFile::PrevRec(uint16_t keyNr) {
  if (FrameEnter(this, kOpPrevRec)) NextPrevRecStep(keyNr, false);
  FrameExit();
}

void IFDFile::SearchRec(uint16_t keyNr, const IFDKeyStr& key) {
  if (FrameEnter(this, kOpSearchRec)) {
    SetSubLocation(174);
    int32_t ref = 0;
    // SeekIndexKey replaces `found` with the key it lands on. The remembered CurrentKey is that
    // key, which may differ from the one searched for.
    IFDKeyStr found = key;
    if (SeekIndexKey(keyNr, ref, found) != 0) {
      RecordEngineError(this, 2, keyNr);
    } else {
      ReadFoundRecord(keyNr, ref, found);
    }
  }
  FrameExit();
}

void IFDFile::FindRec(uint16_t keyNr, const IFDKeyStr& key) {
  if (FrameEnter(this, kOpFindRec)) {
    SetSubLocation(175);
    int32_t ref = 0;
    if (FindIndexKey(keyNr, ref, key) != 0) {
      RecordEngineError(this, 2, keyNr);
    } else {
      // Unlike SearchRec, the caller's key is stored as CurrentKey unchanged.
      ReadFoundRecord(keyNr, ref, key);
    }
  }
  FrameExit();
}

void IFDFile::GetRecByRef(int32_t ref) {
  // A read by reference only: CurrentKeyNr, CurrentKey and CurrentKeyRef keep their earlier
  // values.
  if (FrameEnter(this, kOpGetRecByRef) && GetRecord(ref) != 0) RecordEngineError(this, 1, 0, ref);
  FrameExit();
}

// ---- Physical order -----------------------------------------------------------------------------

namespace {

// The end of a slot search: nothing found is 12357, a failed read of a mark its own error.
void RecordNoSlot(IFDFile* f, int32_t step) {
  // EngineOK tells a plain search that found no used slot apart from a read that failed during the
  // search.
  if (EngineOK) {
    RecordError(f, kErrNoUsedSlot, step);
  } else {
    RecordEngineError(f, step);
  }
}

void ReadSlot(IFDFile* f, int32_t ref, int32_t step) {
  if (f->GetRecord(ref) != 0) RecordEngineError(f, step, 0, ref);
}

bool IsForward(BookmarkMode mode) {
  return mode == BookmarkMode::kForwardThenBackward || mode == BookmarkMode::kForward;
}

bool TriesOtherDirection(BookmarkMode mode) {
  return mode == BookmarkMode::kForwardThenBackward || mode == BookmarkMode::kBackwardThenForward;
}

}  // namespace

// Searching after reference 0 yields the first used slot from 1 upward.
void IFDFile::PhysicalFirst() {
  SetSubLocation(205);
  int32_t ref = 0;
  if (!NextUsedSlot(ref)) return RecordNoSlot(this, 1);
  ReadSlot(this, ref, 2);
}

void IFDFile::PhysicalLast() {
  SetSubLocation(206);
  int32_t slots = 0;
  if (SlotCount(slots) != 0) return RecordEngineError(this, 1);
  // The search starts at the highest slot, slots - 1. For example, a count of 11 starts the
  // backward search at 10.
  int32_t ref = slots - 1;
  if (!PrevUsedSlot(ref)) return RecordNoSlot(this, 2);
  ReadSlot(this, ref, 3);
}

void IFDFile::PhysicalPrev() {
  SetSubLocation(207);
  if (CurrentRef <= 0) return RecordError(this, kErrPhysicalNoCurrent, 1);
  int32_t slots = 0;
  if (SlotCount(slots) != 0) return RecordEngineError(this, 2);
  // The start is clamped to the file's last slot. CurrentRef 7 with 11 slots starts at 6;
  // CurrentRef 50 after the file shrank to 11 slots starts at 10.
  int32_t ref = slots - 1 < CurrentRef - 1 ? slots - 1 : CurrentRef - 1;
  if (!PrevUsedSlot(ref)) return RecordNoSlot(this, 3);
  ReadSlot(this, ref, 4);
}

void IFDFile::PhysicalNext() {
  SetSubLocation(208);
  if (CurrentRef <= 0) return RecordError(this, kErrPhysicalNoCurrent, 1);
  // NextUsedSlot searches after the current reference, so the current slot itself is skipped.
  int32_t ref = CurrentRef;
  if (!NextUsedSlot(ref)) return RecordNoSlot(this, 2);
  ReadSlot(this, ref, 3);
}

// ---- Bookmarks ----------------------------------------------------------------------------------

void IFDFile::GetBookmark(uint16_t keyNr, IFDBookmark& bookmark) {
  if (FrameEnter(this, kOpGetBookmark)) {
    SetSubLocation(199);
    // Key number 0 is allowed and makes a physical bookmark.
    if (keyNr > KeyCount) {
      RecordError(this, kErrKeyNrTooHigh, 1, keyNr);
    } else {
      bookmark.KeyNr = keyNr;
      // With no current record SavedRef is 0 or below, and GotoBookmark later turns such a
      // bookmark into "no current record" rather than an error.
      bookmark.Ref = SavedRef;
      bookmark.Key.Clear();
      if (keyNr > 0 && SavedRef > 0) IFDFileBase::BuildKey(SavedCopy, keyNr, bookmark.Key);
      bookmark.Owner = this;
    }
  }
  FrameExit();
}

void IFDFile::GotoKeyedBookmark(const IFDBookmark& b, BookmarkMode mode) {
  // For example, kBackwardThenForward gives direction -1 with tryOther. kExact gives direction 0,
  // and its retry flag is false.
  const int direction = mode == BookmarkMode::kExact ? 0 : (IsForward(mode) ? 1 : -1);
  const bool tryOther = TriesOtherDirection(mode);
  int32_t ref = b.Ref;
  IFDKeyStr key = b.Key;
  int cls = IFDFileBase::FindIndexPair(b.KeyNr, ref, key, direction);
  // The first search may have moved ref and key, so the bookmark's own pair is restored before
  // searching the other way.
  if (cls == 1 && tryOther) {
    ref = b.Ref;
    key = b.Key;
    cls = IFDFileBase::FindIndexPair(b.KeyNr, ref, key, -direction);
  }
  if (cls == 0) return ReadFoundRecord(b.KeyNr, ref, key);
  // Answers of 2 and above are engine failures; only 1, nothing found, becomes
  // kErrBookmarkNotFound.
  if (cls >= 2) return RecordEngineError(this, 3, b.KeyNr, b.Ref);
  RecordError(this, kErrBookmarkNotFound, 3, b.KeyNr, b.Ref);
}

// Physical bookmarks: kExact wants the slot itself. Otherwise a reference beyond the end counts as
// the last slot; backward takes the last used slot at or before it, forward the first used slot at
// or after it (the last slot included).
void IFDFile::GotoPhysicalBookmark(IFDBookmark& b, BookmarkMode mode) {
  SetSubLocation(218);
  if (mode == BookmarkMode::kExact) {
    if (!SlotInUse(b.Ref)) return RecordNoSlot(this, 1);
    return ReadSlot(this, b.Ref, 4);
  }
  int32_t slots = 0;
  if (SlotCount(slots) != 0) return RecordEngineError(this, 2);
  // A reference beyond the end is clamped to the last slot. With 11 slots, Ref 40 starts at 10.
  const int32_t start = b.Ref < slots - 1 ? b.Ref : slots - 1;
  const bool forward = IsForward(mode);
  const bool tryOther = TriesOtherDirection(mode);
  int32_t ref = 0;
  bool found = false;
  // The loop stops once EngineOK is false, so a failed read in the first pass is not hidden by the
  // second pass; RecordNoSlot then records it as an engine error.
  for (int pass = 0; pass < (tryOther ? 2 : 1) && !found && EngineOK; ++pass) {
    const bool fwd = pass == 0 ? forward : !forward;
    // Forward begins one below start because NextUsedSlot searches after ref; with start 10 the
    // search begins at 9, so slot 10 itself can be found. Start 0 leaves no slot to find forward.
    ref = fwd ? start - 1 : start;
    found = fwd ? (start >= 1 && NextUsedSlot(ref)) : PrevUsedSlot(ref);
  }
  if (!found) return RecordNoSlot(this, 3);
  // The bookmark is moved to the slot actually found, so going to it again lands there directly.
  b.Ref = ref;
  ReadSlot(this, ref, 4);
}

void IFDFile::GotoBookmark(IFDBookmark& bookmark, BookmarkMode mode) {
  if (mode > BookmarkMode::kBackward) mode = BookmarkMode::kExact;  // an unknown mode is exact
  if (FrameEnter(this, kOpGotoBookmark)) {
    SetSubLocation(200);
    // A bookmark whose Owner no longer passes IsValidFile is refused before its reference is used.
    if (!IsValidFile(bookmark.Owner)) {
      RecordError(this, kErrBookmarkOwnerDead, 1);
    } else if (bookmark.Ref <= 0) {
      // A bookmark taken without a current record clears all three references, leaving no current
      // record.
      CurrentRef = ReadRef = SavedRef = -1;
    } else if (bookmark.KeyNr > 0) {
      GotoKeyedBookmark(bookmark, mode);
    } else {
      GotoPhysicalBookmark(bookmark, mode);
    }
  }
  FrameExit();
}

// ---- Index access and counts --------------------------------------------------------------------

void IFDFile::NextIndexKey(uint16_t keyNr, int32_t& ref, IFDKeyStr& key) {
  // The index access wrappers pass the caller's ref and key straight through as the cursor state;
  // each records any nonzero answer as step 1 with the key number.
  if (FrameEnter(this, kOpNextIndexKey)) {
    SetSubLocation(152);
    if (IFDFileBase::NextIndexKey(keyNr, ref, key) != 0) RecordEngineError(this, 1, keyNr);
  }
  FrameExit();
}

void IFDFile::PrevIndexKey(uint16_t keyNr, int32_t& ref, IFDKeyStr& key) {
  if (FrameEnter(this, kOpPrevIndexKey)) {
    SetSubLocation(153);
    if (IFDFileBase::PrevIndexKey(keyNr, ref, key) != 0) RecordEngineError(this, 1, keyNr);
  }
  FrameExit();
}

void IFDFile::FindIndexPair(uint16_t keyNr, int32_t& ref, IFDKeyStr& key, int direction) {
  if (FrameEnter(this, kOpFindIndexPair)) {
    SetSubLocation(156);
    if (IFDFileBase::FindIndexPair(keyNr, ref, key, direction) != 0) {
      RecordEngineError(this, 1, keyNr);
    }
  }
  FrameExit();
}

void IFDFile::IndexKeyPosition(uint16_t keyNr, uint16_t& pos, uint16_t scale, const IFDKeyStr& key,
                               int32_t ref) {
  if (FrameEnter(this, kOpIndexKeyPosition) &&
      IFDFileBase::IndexKeyPosition(keyNr, pos, scale, key, ref) != 0) {
    RecordEngineError(this, 1, keyNr);
  }
  FrameExit();
}

void IFDFile::IndexKeyAtPosition(uint16_t keyNr, uint16_t pos, uint16_t scale, IFDKeyStr& key,
                                 int32_t& ref) {
  if (FrameEnter(this, kOpIndexKeyAtPosition) &&
      IFDFileBase::IndexKeyAtPosition(keyNr, pos, scale, key, ref) != 0) {
    RecordEngineError(this, 1, keyNr);
  }
  FrameExit();
}

int32_t IFDFile::LiveRecordCount() {
  // The count is -1 both when the frame refuses entry and when counting fails, so callers can test
  // for -1 as well as IFDResult.
  int32_t n = -1;
  if (FrameEnter(this, kOpLiveRecordCount)) {
    SetSubLocation(194);
    if (IFDFileBase::LiveRecordCount(n) != 0) {
      RecordEngineError(this, 1);
      n = -1;
    }
  }
  FrameExit();
  return n;
}

int32_t IFDFile::IndexKeyCount(uint16_t keyNr) {
  int32_t n = -1;
  if (FrameEnter(this, kOpIndexKeyCount)) {
    SetSubLocation(219);
    if (IFDFileBase::IndexKeyCount(n, keyNr) != 0) {
      RecordEngineError(this, 1, keyNr);
      n = -1;
    }
  }
  FrameExit();
  return n;
}

void IFDFile::ReadLock() {
  if (FrameEnter(this, kOpReadLock) && ReadLockFile() != 0) RecordEngineError(this, 1);
  FrameExit();
}

void IFDFile::Unlock() {
  if (FrameEnter(this, kOpUnlock)) {
    SetSubLocation(221);
    if (UnlockFile() != 0) RecordEngineError(this, 1);
  }
  FrameExit();
}

void IFDFile::EnsureOpen() {
  // Entering and leaving the frame is the whole operation: the frame reopens files the handle pool
  // closed, and IFDResult tells whether that worked.
  FrameEnter(this, kOpEnsureOpen);
  FrameExit();
}
