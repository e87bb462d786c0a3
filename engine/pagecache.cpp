#include "pagecache.h"

#include "enginebase.h"
#include "fileio.h"
#include "journal.h"
#include "recfile.h"

namespace {

PageBuffer* g_head = nullptr;  // least recently used
int g_count = 0;

void Unlink(PageBuffer* b) {
  b->Prev->Next = b->Next;
  b->Next->Prev = b->Prev;
}

// Inserts b just before the head: the most recently used place.
void InsertBeforeHead(PageBuffer* b) {
  b->Next = g_head;
  b->Prev = g_head->Prev;
  g_head->Prev->Next = b;
  g_head->Prev = b;
}

void MakeMostRecent(PageBuffer* b) {
  if (b == g_head) {
    g_head = g_head->Next;  // the ring turns: the old head is now the most recent
    return;
  }
  if (b == g_head->Prev) return;
  Unlink(b);
  InsertBeforeHead(b);
}

void MarkFree(PageBuffer* b) {
  b->Owner = nullptr;
  b->Dirty = 0;
  b->Imaged = 0;
}

// Moves every buffer in use, keeping their ring order, to the most recently used end, so that the
// free buffers end up at the least recently used end and are reused before any page is evicted.
void MoveUsedToMostRecent() {
  PageBuffer* cursor = g_head;
  PageBuffer* const stop = g_head->Prev;  // last element of the original order
  for (;;) {
    PageBuffer* next = cursor->Next;
    const bool last = cursor == stop;
    if (cursor->Owner != nullptr) {
      if (cursor == g_head) {
        g_head = g_head->Next;  // the ring turns: the old head becomes the most recent
      } else {
        Unlink(cursor);
        InsertBeforeHead(cursor);
      }
    }
    if (last) break;
    cursor = next;
  }
}

int64_t PageOffset(const EngineFile* f, int keyNr, int32_t pageNr) {
  return static_cast<int64_t>(pageNr) * f->RowSize + f->Keys[keyNr].Cursor.KeyOffset;
}

}  // namespace

int PageCacheAllocate(int n) {
  PageCacheFree();
  for (int i = 0; i < n; ++i) {
    auto* b = EngineNew<PageBuffer>();
    if (b == nullptr) break;
    if (g_head == nullptr) {
      b->Next = b->Prev = b;
      g_head = b;
    } else {
      InsertBeforeHead(b);
    }
    ++g_count;
  }
  return g_count;
}

void PageCacheFree() {
  if (g_head == nullptr) return;
  PageBuffer* b = g_head;
  do {
    PageBuffer* next = b->Next;
    EngineDelete(b);
    b = next;
  } while (b != g_head);
  g_head = nullptr;
  g_count = 0;
}

int PageCacheSize() {
  return g_count;
}

PageBuffer* PageCacheHead() {
  return g_head;
}

bool WritePageBuffer(PageBuffer* b) {
  EngineFile* f = b->Owner;
  // The before-image of a changed page must be on disk before the page itself.
  if (f->JournalMode && JournalBroken()) {
    SetEngineError(
        kErrUndoFailed);  // its before-image is missing: the page must not reach the file
    return false;
  }
  if (b->Imaged && !JournalFlush(f)) return false;
  const int keyLen = f->Keys[b->KeyNr].Cursor.KeyLen;
  uint32_t used = PageUsedBytes(b->Data, keyLen);
  if (used > static_cast<uint32_t>(f->Keys[b->KeyNr].SlotSize)) {
    used = static_cast<uint32_t>(f->Keys[b->KeyNr].SlotSize);  // never beyond the slot
  }
  if (!FileWrite(f->Index, PageOffset(f, b->KeyNr, b->PageNr), used, b->Data)) return false;
  b->Dirty = 0;
  return true;
}

PageBuffer* FetchPage(EngineFile* f, int keyNr, int32_t pageNr) {
  // Scan from the most recently used end: repeated walks hit near there.
  PageBuffer* b = g_head->Prev;
  for (int i = 0; i < g_count; ++i, b = b->Prev) {
    if (b->Owner == f && b->PageNr == pageNr && b->KeyNr == keyNr) {
      MakeMostRecent(b);
      return b;
    }
  }
  b = g_head;
  if (b->Owner != nullptr && b->Dirty && !WritePageBuffer(b)) return nullptr;
  b->Owner = nullptr;
  b->Dirty = 0;
  b->Imaged = 0;
  const uint32_t size = static_cast<uint32_t>(f->Keys[keyNr].SlotSize);
  if (!FileRead(f->Index, PageOffset(f, keyNr, pageNr), size, b->Data)) return nullptr;
  b->Owner = f;
  b->KeyNr = static_cast<uint8_t>(keyNr);
  b->PageNr = pageNr;
  MakeMostRecent(b);
  return b;
}

PageBuffer* ClaimPageBuffer(EngineFile* f, int keyNr, int32_t pageNr) {
  PageBuffer* b = g_head;
  if (b->Owner != nullptr && b->Dirty && !WritePageBuffer(b)) return nullptr;
  b->Owner = f;
  b->KeyNr = static_cast<uint8_t>(keyNr);
  b->PageNr = pageNr;
  b->Dirty = 0;
  b->Imaged = 0;
  MakeMostRecent(b);
  return b;
}

void ReleasePageBuffer(PageBuffer* b) {
  MarkFree(b);
  MoveUsedToMostRecent();
}

bool WriteBackPages(EngineFile* f, bool release) {
  if (g_head == nullptr) return true;
  bool ok = true;
  PageBuffer* b = g_head;
  for (int i = 0; i < g_count; ++i, b = b->Next) {
    if (b->Owner == f && b->Dirty && !WritePageBuffer(b)) {
      ok = false;
      break;
    }
  }
  if (!ok || !release) return ok;
  // Free the engine file's buffers; the free ones are then gathered at the least recently used
  // end.
  b = g_head;
  for (int i = 0; i < g_count; ++i, b = b->Next) {
    if (b->Owner == f) MarkFree(b);
  }
  MoveUsedToMostRecent();
  return true;
}

void DropPages(EngineFile* f) {
  if (g_head == nullptr) return;
  PageBuffer* b = g_head;
  for (int i = 0; i < g_count; ++i, b = b->Next) {
    if (b->Owner == f) MarkFree(b);
  }
}
