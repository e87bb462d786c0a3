/*
 * Keeps the handle budget with a ring of slots, each holding an object and the handles it took,
 * ordered by use. EnsureOpen finds the object's slot or claims one, first closing least recently
 * used objects through FreeHandles when the budget would be passed, and then opens through
 * OpenWithRecovery, which may rebuild an index or create a data file and try again. CloseFiles
 * gives a slot back. BuildHandleRing must run first; before it, and after FreeHandleRing,
 * EnsureOpen and CloseAllFilesStep do nothing.
 */
#include "engine/handlepool.h"

#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/opframe.h"

namespace {

HandleSlot* g_ring = nullptr;  // the slots, allocated as one array
HandleSlot* g_head = nullptr;  // least recently used
uint16_t g_slots = 0;
uint16_t g_inUse = 0;

HandleSlot* FindSlot(const IFDFile* object) {
  if (g_head == nullptr) return nullptr;
  HandleSlot* s = g_head->Next;
  for (uint16_t i = 0; i < g_slots; ++i, s = s->Next) {
    if (s->Object == object) return s;
  }
  return nullptr;
}

// Moves s to just after the head. When s is the head itself, stepping the head back one place
// makes the old head the most recent without relinking, as the rest of the order already fits.
void MakeMostRecent(HandleSlot* s) {
  if (g_head->Next == s) return;
  if (s == g_head) {
    g_head = g_head->Prev;
    return;
  }
  s->Prev->Next = s->Next;
  s->Next->Prev = s->Prev;
  s->Next = g_head->Next;
  s->Prev = g_head;
  g_head->Next->Prev = s;
  g_head->Next = s;
}

// One handle for the data file, one more when the object has keys, and one more for the journal of
// a writable object: 1 to 3.
uint16_t HandlesNeeded(const IFDFile* object) {
  uint16_t n = 1;
  if (object->KeyCount > 0) ++n;
  if (object->JournalMode && !object->ReadOnly) ++n;
  return n;
}

HandleSlot* FirstFreeSlot() {
  HandleSlot* s = g_head;
  for (uint16_t i = 0; i < g_slots; ++i, s = s->Prev) {
    if (s->Object == nullptr) return s;
  }
  return nullptr;
}

// Closes least recently used objects until `excess` handles are free; the first slot closed is
// handed back for reuse.
HandleSlot* FreeHandles(int excess) {
  // The first pass only counts, so nothing is closed when even closing every object would not free
  // enough. Example: excess 2, with the two least recently used objects holding 1 and 3 handles,
  // stops after both with sum 4, and the second pass closes just those two.
  HandleSlot* first = nullptr;
  int sum = 0;
  uint16_t walked = 0;
  for (HandleSlot* s = g_head; walked < g_slots && sum < excess; ++walked, s = s->Prev) {
    if (s->Object == nullptr || s->Handles == 0) continue;
    if (first == nullptr) first = s;
    sum += s->Handles;
  }
  if (sum < excess) {
    RecordError(nullptr, kErrNoHandlesFree, 1);
    return nullptr;
  }
  HandleSlot* s = g_head;
  // Walks the same prefix again; CloseFiles empties each slot, and a failed close ends with
  // nullptr.
  for (uint16_t i = 0; i < walked; ++i, s = s->Prev) {
    if (s->Object == nullptr || s->Handles == 0) continue;
    CloseFiles(s->Object);
    if (IFDResult != 0) return nullptr;
  }
  return first;
}

// Rebuilds the index of a closed object from its data file, with every other object closed.
void RebuildForRepair(IFDFile* object) {
  const uint16_t saved = ErrorManager->SubLocation;
  SetSubLocation(188);
  if (const int32_t fault = object->CheckDescription(); fault != 0) {
    RecordError(object, fault, 1);
  } else {
    CloseAllFilesStep();
    if (IFDResult == 0) {
      object->RebuildIndex();
      if (!EngineOK) RecordEngineError(object, 2);
    }
  }
  SetSubLocation(saved);
}

void CreateForRepair(IFDFile* object) {
  const uint16_t saved = ErrorManager->SubLocation;
  SetSubLocation(187);
  // Closing first also frees the object's slot, which EnsureOpen fills again after the opening.
  CloseFiles(object);
  if (IFDResult == 0 && object->CreateFiles() != 0) RecordEngineError(object, 1);
  SetSubLocation(saved);
}

bool NeedsIndexRebuild(int32_t err) {
  return err == kErrIndexMustRebuild || err == kErrPageSizeMismatch || err == 24653;
}

// Opens the object's files, rebuilding the index or creating a missing data file as the object's
// AskProc allows. Each repair is tried once: a repair that does not cure the opening is a failure,
// not a reason to go round again.
void OpenWithRecovery(IFDFile* object) {
  SetSubLocation(189);
  bool rebuilt = false;
  bool created = false;
  for (;;) {
    // 0 is an open file; 2 is recorded at once with no repair; any other result is judged by
    // EngineError.
    const int cls = object->OpenFiles();
    if (cls == 0) return;
    const int32_t err = EngineError;
    if (cls == 2) return RecordEngineError(object, 1);
    // Example: OpenFiles reports kErrIndexMustRebuild and AskProc agrees; when the reopening after
    // the rebuild reports it again, rebuilt is set and the PushError further down ends the loop.
    if (NeedsIndexRebuild(err) && !rebuilt) {
      if (!object->AskProc || !object->AskProc(object->Name.View(), kAskRebuildIndex)) {
        return PushError(object, 4, err, 0, 0, 3);
      }
      rebuilt = true;
      RebuildForRepair(object);
      if (IFDResult != 0) return;
      SetSubLocation(189);
      continue;
    }
    if (err == kErrFileNotFound && !created) {
      if (!object->CreateIfMissing) return RecordError(object, kErrDataFileMissing, 4);
      if (!object->AskProc || !object->AskProc(object->Name.View(), kAskCreateDataFile)) {
        return RecordError(object, kErrCreateRefused, 5);
      }
      created = true;
      CreateForRepair(object);
      if (IFDResult != 0) return;
      SetSubLocation(189);
      continue;
    }
    if (NeedsIndexRebuild(err)) return PushError(object, 4, err, 0, 0, 3);
    return RecordEngineError(object, 6);
  }
}

}  // namespace

bool BuildHandleRing(uint16_t slots) {
  g_ring = EngineNewArray<HandleSlot>(slots);
  if (g_ring == nullptr) return false;
  for (uint16_t i = 0; i < slots; ++i) {
    g_ring[i].Next = &g_ring[(i + 1) % slots];
    g_ring[i].Prev = &g_ring[(i + slots - 1) % slots];
  }
  g_head = &g_ring[0];
  g_slots = slots;
  g_inUse = 0;
  return true;
}

void FreeHandleRing() {
  EngineDeleteArray(g_ring);
  g_ring = g_head = nullptr;
  g_slots = 0;
  g_inUse = 0;
}

void EnsureOpen(IFDFile* object) {
  if (g_head == nullptr) return;
  if (HandleSlot* s = FindSlot(object); s != nullptr) return MakeMostRecent(s);
  const uint16_t needed = HandlesNeeded(object);
  // Keeps handles in use plus needed at or below g_slots - 1. Example: 10 slots, 8 in use, 3
  // needed give excess 2, so at least 2 handles are freed first; 6 in use and 3 needed give -2,
  // and a free slot is taken as it is.
  const int excess = g_inUse + needed - g_slots + 1;
  HandleSlot* slot = excess <= 0 ? FirstFreeSlot() : FreeHandles(excess);
  if (slot == nullptr) return;
  // Claimed with Handles 0 while opening: CloseAllFilesStep passes over it, and a failed opening
  // frees it again.
  slot->Object = object;
  OpenWithRecovery(object);
  if (IFDResult != 0 || object->OpenFile == nullptr) {
    slot->Object = nullptr;
    return;
  }
  // A rebuild during the opening closed every object, this one's slot included.
  slot->Object = object;
  slot->Handles = needed;
  g_inUse += needed;
  MakeMostRecent(slot);
}

void CloseFiles(IFDFile* object) {
  object->CurrentKeyNr = 0;
  if (object->OpenFile != nullptr && object->IFDFileBase::CloseFiles() != 0) {
    const int32_t err = EngineError;
    RecordEngineError(object, 1);
    // Only kErrCloseFailed counts as the file being closed anyway; any other failure leaves the
    // object open and its slot held.
    if (err != kErrCloseFailed) return;
    object->OpenFile = nullptr;
  }
  if (HandleSlot* s = FindSlot(object); s != nullptr) {
    g_inUse -= s->Handles;
    s->Handles = 0;
    s->Object = nullptr;
  }
}

void CloseAllFilesStep() {
  if (g_head == nullptr) return;
  const uint16_t saved = ErrorManager->SubLocation;
  SetSubLocation(211);
  HandleSlot* s = g_head;
  for (uint16_t i = 0; i < g_slots && IFDResult == 0; ++i, s = s->Prev) {
    if (s->Object == nullptr || s->Handles == 0) continue;
    if (!IsValidFile(s->Object)) {
      RecordError(s->Object, kErrObjectNotAlive, 1);
    } else {
      CloseFiles(s->Object);
    }
  }
  SetSubLocation(saved);
}

void CloseAllFiles() {
  if (FrameEnterEngine(kOpCloseAllFiles)) CloseAllFilesStep();
  FrameExit();
}

uint16_t HandlesInUse() {
  return g_inUse;
}

IFDFile* SlotObjectByRecency(int n) {
  // n steps along Next from the head: 1 gives the most recently used slot, g_slots the head, which
  // is the least recently used.
  if (g_head == nullptr || n < 1 || n > g_slots) return nullptr;
  HandleSlot* s = g_head;
  for (int i = 0; i < n; ++i) s = s->Next;
  return s->Object;
}
