// Fixed-length records: slots of the data file with the chain of deleted slots.
#include "engine/enginebase.h"
#include "engine/journal.h"
#include "engine/recfile.h"

namespace {

int64_t SlotOffset(const EngineFile* f, int32_t ref) {
  return static_cast<int64_t>(ref) * f->Keys[0].SlotSize;
}

uint32_t RecLen(const EngineFile* f) {
  return static_cast<uint32_t>(f->Keys[0].SlotSize);
}

// Takes a slot for a new record: the head of the deleted chain, or a new slot at the end.
bool AllocateSlot(EngineFile* f, int32_t& ref) {
  KeyInfo& d = f->Keys[0];
  d.ReusedSlot = 0;
  if (d.FirstFree == -1) {
    d.NumSlots += 1;
    ref = d.NumSlots;
    return true;
  }
  ref = d.FirstFree;
  if (ref < 1 || ref > d.NumSlots) {
    SetEngineError(kErrChainDamaged);
    return false;
  }
  uint8_t mark[4];
  if (!FileRead(f->Data, SlotOffset(f, ref), 4, mark)) return false;
  const int32_t next = GetI32(mark);
  if (next == 0 || next < -1 || next > d.NumSlots) {
    SetEngineError(kErrChainDamaged);
    return false;
  }
  d.FirstFree = next;
  d.NumFree -= 1;
  d.ReusedSlot = 1;
  return true;
}

// A new slot at the end that a full disk took only in part: its bytes would lie beyond the slots
// the header counts, which the check of the pair reports as damage (10215) and an index rebuild
// refuses until a reorganisation has rewritten the file. Without a journal nothing else would
// remove them, so the file is cut back to where it ended; the write's failure stays the one
// reported.
void CutBackNewSlot(EngineFile* f, int32_t ref) {
  const SavedEngineError failure = SaveEngineError();
  FileWrite(f->Data, SlotOffset(f, ref), 0, nullptr);
  RestoreEngineError(failure);
}

// A reused slot that a failed write took in part may have lost its link in the chain of deleted
// slots (its first bytes), and would then read as a record: the link it had is written back, so
// that the slot goes back on the chain as it was. The write's failure stays the one reported.
void RestoreFreeLink(EngineFile* f, int32_t ref) {
  const SavedEngineError failure = SaveEngineError();
  uint8_t mark[4];
  PutI32(mark, f->Keys[0].FirstFree);  // the link that AllocateSlot took from the slot
  FileWrite(f->Data, SlotOffset(f, ref), 4, mark);
  RestoreEngineError(failure);
}

void UndoAllocateSlot(EngineFile* f, int32_t ref) {
  KeyInfo& d = f->Keys[0];
  if (d.ReusedSlot) {
    d.FirstFree = ref;
    d.NumFree += 1;
  } else {
    d.NumSlots -= 1;
  }
}

bool InsertIntoSlot(EngineFile* f, int32_t& ref, const void* buffer) {
  if (!BeginUpdate(f)) return false;
  f->Keys[0].HeaderDirty = 1;
  int32_t slot = 0;
  if (!AllocateSlot(f, slot)) return false;
  if (f->JournalMode) {
    const int32_t link = f->Keys[0].ReusedSlot ? f->Keys[0].FirstFree : kJournalNoLink;
    if (!JournalImageHeader(f, link) || !FileFlush(f->Journal)) {  // journal.h, invariant 1
      UndoAllocateSlot(f, slot);
      return false;
    }
  }
  if (!FileWrite(f->Data, SlotOffset(f, slot), RecLen(f), buffer)) {
    if (f->Keys[0].ReusedSlot) {
      RestoreFreeLink(f, slot);
    } else {
      CutBackNewSlot(f, slot);
    }
    UndoAllocateSlot(f, slot);
    return false;
  }
  ref = slot;
  return true;
}

bool FreeSlot(EngineFile* f, int32_t ref) {
  if (!BeginUpdate(f)) return false;
  KeyInfo& d = f->Keys[0];
  // journal.h, invariant 1: the images are flushed before the slot's mark is written.
  if (f->JournalMode && (!JournalImageHeader(f, kJournalNoLink) || !JournalNoteFreedSlot(f, ref) ||
                         !FileFlush(f->Journal))) {
    return false;
  }
  uint8_t mark[4];
  PutI32(mark, d.FirstFree);
  if (!FileWrite(f->Data, SlotOffset(f, ref), 4, mark)) return false;
  d.FirstFree = ref;
  d.NumFree += 1;
  d.HeaderDirty = 1;
  return true;
}

// In journal mode a change is made durable at once: the header is written and the data file
// flushed, then the journal emptied. A failure after something was journaled is undone.
void FinishJournaled(EngineFile* f, bool ok, int32_t undoneError) {
  if (!f->JournalMode) return;
  // journal.h, invariant 4: the journal is emptied after the data file is flushed.
  if (ok) ok = WriteDataHeader(f, 0) && FileFlush(f->Data) && JournalEmpty(f);
  if (ok) return;
  int64_t size = 0;
  const SavedEngineError failure = SaveEngineError();
  if (FileSize(f->Journal, size) && size > 1) {
    const int32_t err = JournalUndo(f, undoneError);
    ClearEngineError();
    SetEngineError(err);
    return;
  }
  RestoreEngineError(failure);
}

}  // namespace

void InsertRecord(EngineFile* f, int32_t& ref, const void* buffer) {
  if (!EngineEnter(f, kChangeAccess)) return;
  JournalBeginOperation(f, 0);
  FinishJournaled(f, InsertIntoSlot(f, ref, buffer), kErrInsertRecordUndone);
  EngineLeave(f);
}

void AppendRecords(EngineFile* f, const void* records, int32_t count) {
  if (!EngineEnter(f, kChangeAccess)) return;
  if (f->JournalMode) {
    SetEngineError(kErrReadOnly);  // a journaled file takes its records one at a time
    return;
  }
  if (count <= 0 || !BeginUpdate(f)) {
    EngineLeave(f);
    return;
  }
  KeyInfo& d = f->Keys[0];
  const int32_t first = d.NumSlots + 1;
  const auto bytes = static_cast<int64_t>(count) * RecLen(f);
  if (bytes > UINT32_MAX ||
      !FileWrite(f->Data, SlotOffset(f, first), static_cast<uint32_t>(bytes), records)) {
    if (EngineOK) SetEngineError(kErrShortWrite);
    CutBackNewSlot(f, first);  // no slot beyond the ones the header counts
    EngineLeave(f);
    return;
  }
  d.NumSlots += count;
  d.HeaderDirty = 1;
  EngineLeave(f);
}

void ReadRecord(EngineFile* f, int32_t ref, void* buffer) {
  if (!EngineEnter(f)) return;
  FileRead(f->Data, SlotOffset(f, ref), RecLen(f), buffer);
  EngineLeave(f);
}

void ReadRecordTolerant(EngineFile* f, int32_t ref, void* buffer) {
  if (!EngineEnter(f)) return;
  if (!FileRead(f->Data, SlotOffset(f, ref), RecLen(f), buffer) && EngineError == kErrIo) {
    ClearEngineError();
    if (FileRead(f->Data, SlotOffset(f, ref) + 4, RecLen(f) - 4,
                 static_cast<uint8_t*>(buffer) + 4)) {
      SetEngineError(kErrReadFromFifthByte);
    }
  }
  EngineLeave(f);
}

void WriteRecord(EngineFile* f, int32_t ref, const void* buffer) {
  if (!EngineEnter(f, kChangeAccess)) return;
  if (ref == 0) {
    SetEngineError(kErrRefZero);
    return;
  }
  if (FileWrite(f->Data, SlotOffset(f, ref), RecLen(f), buffer) && f->JournalMode) {
    FileFlush(f->Data);
  }
  EngineLeave(f);
}

void FreeRecord(EngineFile* f, int32_t ref) {
  if (!EngineEnter(f, kChangeAccess)) return;
  KeyInfo& d = f->Keys[0];
  if (ref < 1 || ref > d.NumSlots) {
    SetEngineError(kErrRefOutOfRange);
    return;
  }
  JournalBeginOperation(f, 0);
  FinishJournaled(f, FreeSlot(f, ref), kErrFreeRecordUndone);
  EngineLeave(f);
}

void ReadRecordMark(EngineFile* f, int32_t ref, int32_t& mark) {
  if (!EngineEnter(f)) return;
  uint8_t bytes[4];
  if (FileRead(f->Data, SlotOffset(f, ref), 4, bytes)) mark = GetI32(bytes);
  EngineLeave(f);
}

int32_t LiveRecordCount(EngineFile* f) {
  if (!EngineEnter(f)) return 0;
  // Counts from a damaged header must not overflow.
  const int64_t live = static_cast<int64_t>(f->Keys[0].NumSlots) - f->Keys[0].NumFree;
  return live < 0 ? 0 : (live > INT32_MAX ? INT32_MAX : static_cast<int32_t>(live));
}

int32_t SlotCount(EngineFile* f) {
  if (!EngineEnter(f)) return 0;
  return f->Keys[0].NumSlots + 1;
}

int32_t RecordLength(EngineFile* f) {
  if (!EngineEnter(f)) return 0;
  return f->Keys[0].SlotSize;
}

// ---- Locks ------------------------------------------------------------------------------------

void LockEngineFile(EngineFile* f) {
  EngineEnter(f);
}
void UnlockEngineFile(EngineFile* f) {
  EngineEnter(f);
}
void LockRecord(EngineFile* f, int32_t /*ref*/) {
  EngineEnter(f);
}
void UnlockRecord(EngineFile* f, int32_t /*ref*/) {
  EngineEnter(f);
}
void LockAllEngineFiles() {
  EngineEnter(kNoEngineFile);
}
void UnlockAllEngineFiles() {
  EngineEnter(kNoEngineFile);
}
bool EngineFileLocked(EngineFile* f) {
  EngineEnter(f);
  return false;
}
bool AllEngineFilesLocked() {
  EngineEnter(kNoEngineFile);
  return true;
}
