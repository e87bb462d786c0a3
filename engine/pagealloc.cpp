#include "engine/pagealloc.h"

#include "engine/enginebase.h"
#include "engine/fileio.h"
#include "engine/indexpage.h"
#include "engine/journal.h"
#include "engine/layout.h"

namespace {

int64_t SlotOffset(const EngineFile* f, int k, int32_t pageNr) {
  return static_cast<int64_t>(pageNr) * f->RowSize + f->Keys[k].Cursor.KeyOffset;
}

// A page number above every row of the file: one row of zeros is appended first.
bool TakeNewPageNumber(EngineFile* f, int k, int32_t& pageNr) {
  KeyInfo& ki = f->Keys[k];
  ki.NumSlots += 1;
  if (ki.NumSlots > f->NumRows) {
    const int64_t at = static_cast<int64_t>(f->NumRows + 1) * f->RowSize;
    if (!FileZeroFill(f->Index, at, f->RowSize)) {
      ki.NumSlots -= 1;
      return false;
    }
    f->NumRows += 1;
  }
  ki.ReusedSlot = 0;
  pageNr = ki.NumSlots;
  return true;
}

bool TakeFreePage(EngineFile* f, int k, int32_t& pageNr) {
  KeyInfo& ki = f->Keys[k];
  // A chain head outside the pages, or a chain longer than its count, is damage: following it
  // would hand out a page that is still in the tree.
  if (ki.FirstFree < 1 || ki.FirstFree > ki.NumSlots || ki.NumFree < 1) {
    SetEngineError(kErrChainDamaged);
    return false;
  }
  uint8_t link[4];
  if (!FileRead(f->Index, SlotOffset(f, k, ki.FirstFree), 4, link)) return false;
  const int32_t next = GetI32(link);
  // A page linking to itself would be handed out twice.
  if (next == 0 || next < -1 || next > ki.NumSlots || next == ki.FirstFree) {
    SetEngineError(kErrChainDamaged);
    return false;
  }
  pageNr = ki.FirstFree;
  ki.FirstFree = next;
  ki.NumFree -= 1;
  ki.ReusedSlot = 1;
  return true;
}

// A buffer still holding the page (left from before the page was freed) would shadow the new one.
void ForgetCachedPage(EngineFile* f, int k, int32_t pageNr) {
  PageBuffer* stale = FindCachedPage(f, k, pageNr);
  if (stale != nullptr) ReleasePageBuffer(stale);
}

}  // namespace

PageBuffer* AllocateIndexPage(EngineFile* f, int k, int32_t& pageNr) {
  // The buffer is claimed first: if its old page cannot be written back nothing has changed yet.
  PageBuffer* b = ClaimPageBuffer(f, k, 0);
  if (b == nullptr) return nullptr;
  MarkIndexHeaderDirty(f, k);
  const bool ok =
      f->Keys[k].FirstFree == -1 ? TakeNewPageNumber(f, k, pageNr) : TakeFreePage(f, k, pageNr);
  if (!ok) {
    ReleasePageBuffer(b);
    return nullptr;
  }
  ForgetCachedPage(f, k, pageNr);
  RenumberPageBuffer(b, pageNr);
  if (f->JournalMode) JournalNoteAllocation(f, k, pageNr, f->Keys[k].ReusedSlot != 0);
  return b;
}

namespace {

// The link goes into the freed slot at once. In journal mode the page's before-image must be on
// disk first, as for every other write to the index file.
bool JournalBeforeFree(EngineFile* f, int k, int32_t pageNr) {
  PageBuffer* b = FetchPage(f, k, pageNr);
  return b != nullptr && JournalImagePage(f, b) && JournalFlush(f);
}

}  // namespace

bool FreeIndexPage(EngineFile* f, int k, int32_t pageNr) {
  KeyInfo& ki = f->Keys[k];
  if (f->JournalMode && !JournalBeforeFree(f, k, pageNr)) return false;
  MarkIndexHeaderDirty(f, k);
  uint8_t link[4];
  PutI32(link, ki.FirstFree);
  if (!FileWrite(f->Index, SlotOffset(f, k, pageNr), 4, link)) return false;
  ki.FirstFree = pageNr;
  ki.NumFree += 1;
  ForgetCachedPage(f, k, pageNr);
  return true;
}
