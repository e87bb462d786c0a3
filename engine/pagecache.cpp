#include "engine/pagecache.h"

#include <algorithm>

#include "engine/enginebase.h"
#include "engine/fileio.h"
#include "engine/journal.h"
#include "engine/recfile.h"

namespace {

PageBuffer* g_head = nullptr;  // least recently used
int g_count = 0;

// Lookup table: chains of buffers in use, by (engine file, index, page).
PageBuffer** g_buckets = nullptr;
uint32_t g_bucketMask = 0;

// Free buffers freed in place, linked through OwnerNext/OwnerPrev like an engine file's buffers.
PageBuffer* g_scattered = nullptr;

// The gathered free run: the first g_gathered buffers of the ring, ending with g_gatheredLast.
int g_gathered = 0;
PageBuffer* g_gatheredLast = nullptr;

// Room for every buffer, to put a set of them into ring order without allocating.
PageBuffer** g_scratch = nullptr;

// A buffer made most recently used takes the next stamp, so stamps grow along the ring behind the
// gathered run (whose buffers need none: they are taken in ring order anyway).
int64_t g_stamp = 0;

// ---- Lookup table and owner lists -----------------------------------------------------------

uint32_t BucketOf(const EngineFile* f, int keyNr, int32_t pageNr) {
  uint64_t x = reinterpret_cast<uintptr_t>(f) * 0x9E3779B97F4A7C15ull;
  x ^= (static_cast<uint64_t>(static_cast<uint32_t>(pageNr)) << 8) | static_cast<uint8_t>(keyNr);
  x *= 0xFF51AFD7ED558CCDull;
  return static_cast<uint32_t>(x >> 32) & g_bucketMask;
}

void HashInsert(PageBuffer* b) {
  PageBuffer*& chain = g_buckets[BucketOf(b->Owner, b->KeyNr, b->PageNr)];
  b->HashNext = chain;
  chain = b;
}

void HashRemove(PageBuffer* b) {
  PageBuffer** link = &g_buckets[BucketOf(b->Owner, b->KeyNr, b->PageNr)];
  while (*link != b) link = &(*link)->HashNext;
  *link = b->HashNext;
  b->HashNext = nullptr;
}

PageBuffer*& ListOf(const PageBuffer* b) {
  return b->Owner == nullptr ? g_scattered : b->Owner->CachedPages;
}

void ListInsert(PageBuffer* b) {
  PageBuffer*& first = ListOf(b);
  b->OwnerPrev = nullptr;
  b->OwnerNext = first;
  if (first != nullptr) first->OwnerPrev = b;
  first = b;
}

void ListRemove(PageBuffer* b) {
  if (b->OwnerPrev != nullptr) {
    b->OwnerPrev->OwnerNext = b->OwnerNext;
  } else {
    ListOf(b) = b->OwnerNext;
  }
  if (b->OwnerNext != nullptr) b->OwnerNext->OwnerPrev = b->OwnerPrev;
  b->OwnerNext = b->OwnerPrev = nullptr;
}

// Only the ring's head can leave the gathered run: free buffers are taken from the head
// (invariant 3).
void LeaveGatheredRun(PageBuffer* b) {
  b->Gathered = 0;
  if (--g_gathered == 0) g_gatheredLast = nullptr;
}

// Takes b out of the table and its list, gives it its new identity and files it again
// (invariants 2 and 3).
void SetIdentity(PageBuffer* b, EngineFile* f, int keyNr, int32_t pageNr) {
  if (b->Owner != nullptr) HashRemove(b);
  if (b->Gathered) {
    LeaveGatheredRun(b);
  } else {
    ListRemove(b);
  }
  b->Owner = f;
  b->KeyNr = static_cast<uint8_t>(keyNr);
  b->PageNr = pageNr;
  if (f != nullptr) HashInsert(b);
  ListInsert(b);
}

void MarkFree(PageBuffer* b) {
  if (b->Owner != nullptr) SetIdentity(b, nullptr, 0, 0);
  b->Dirty = 0;
  b->Imaged = 0;
}

// Copies the buffers of a list into g_scratch in ring order; returns their count.
int SortedByRing(PageBuffer* first) {
  int n = 0;
  for (PageBuffer* b = first; b != nullptr; b = b->OwnerNext) g_scratch[n++] = b;
  std::sort(g_scratch, g_scratch + n,
            [](const PageBuffer* a, const PageBuffer* b) { return a->Stamp < b->Stamp; });
  return n;
}

// ---- Ring -------------------------------------------------------------------------------------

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
  if (b == g_head->Prev) return;
  if (b == g_head) {
    g_head = g_head->Next;  // the ring turns: the old head is now the most recent
  } else {
    Unlink(b);
    InsertBeforeHead(b);
  }
  b->Stamp = ++g_stamp;  // invariant 4
}

// The first n buffers of g_scratch join the end of the gathered run.
void JoinGatheredRun(int n) {
  for (int i = 0; i < n; ++i) {
    g_scratch[i]->Gathered = 1;
    g_scratch[i]->OwnerNext = g_scratch[i]->OwnerPrev = nullptr;
  }
  g_scattered = nullptr;
  g_gathered += n;
  g_gatheredLast = g_scratch[n - 1];
}

// Moves every free buffer, keeping their ring order, to the least recently used end; the buffers
// in use keep their order behind them. So all free buffers are reused before any page is evicted.
// The gathered run is already there; the scattered buffers follow it in ring order.
void GatherFreeBuffers() {
  const int n = SortedByRing(g_scattered);
  if (n == 0) return;
  if (g_gathered + n == g_count) return JoinGatheredRun(n);  // no buffer in use to move behind
  PageBuffer* const oldHead = g_head;
  PageBuffer* firstUsed = g_head;
  if (g_gathered == 0) {
    while (firstUsed->Owner == nullptr) firstUsed = firstUsed->Next;  // scattered ones only
  }
  for (int i = 0; i < n; ++i) Unlink(g_scratch[i]);
  if (g_gathered > 0) firstUsed = g_gatheredLast->Next;
  g_head = firstUsed;
  for (int i = 0; i < n; ++i) InsertBeforeHead(g_scratch[i]);
  g_head = g_gathered > 0 ? oldHead : g_scratch[0];
  JoinGatheredRun(n);
}

int64_t PageOffset(const EngineFile* f, int keyNr, int32_t pageNr) {
  return static_cast<int64_t>(pageNr) * f->RowSize + f->Keys[keyNr].Cursor.KeyOffset;
}

// The table has at least two chains per buffer, as a power of two.
bool AllocateTables(int n) {
  uint32_t buckets = 2;
  while (buckets < 2u * static_cast<uint32_t>(n)) buckets *= 2;
  g_buckets = EngineNewArray<PageBuffer*>(buckets);
  g_scratch = EngineNewArray<PageBuffer*>(static_cast<size_t>(n));
  g_bucketMask = buckets - 1;
  return g_buckets != nullptr && g_scratch != nullptr;
}

}  // namespace

int PageCacheAllocate(int n) {
  PageCacheFree();
  if (n <= 0 || !AllocateTables(n)) {
    PageCacheFree();
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    auto* b = EngineNew<PageBuffer>();
    if (b == nullptr) break;
    if (g_head == nullptr) {
      b->Next = b->Prev = b;
      g_head = b;
    } else {
      InsertBeforeHead(b);
    }
    b->Gathered = 1;
    g_gatheredLast = b;
    ++g_gathered;
    ++g_count;
  }
  return g_count;
}

void PageCacheFree() {
  if (g_head != nullptr) {
    PageBuffer* b = g_head;
    do {
      PageBuffer* next = b->Next;
      EngineDelete(b);
      b = next;
    } while (b != g_head);
  }
  EngineDeleteArray(g_buckets);
  EngineDeleteArray(g_scratch);
  g_buckets = g_scratch = nullptr;
  g_head = g_scattered = g_gatheredLast = nullptr;
  g_count = g_gathered = 0;
  g_stamp = 0;
}

int PageCacheSize() {
  return g_count;
}

PageBuffer* PageCacheHead() {
  return g_head;
}

PageBuffer* FirstOwnedPage(const EngineFile* f) {
  return f->CachedPages;
}

PageBuffer* FindCachedPage(const EngineFile* f, int keyNr, int32_t pageNr) {
  if (g_buckets == nullptr) return nullptr;
  PageBuffer* b = g_buckets[BucketOf(f, keyNr, pageNr)];
  while (b != nullptr && (b->Owner != f || b->PageNr != pageNr || b->KeyNr != keyNr)) {
    b = b->HashNext;
  }
  return b;
}

bool WritePageBuffer(PageBuffer* b) {
  EngineFile* f = b->Owner;
  // The before-image of a changed page must be on disk before the page itself (invariant 6).
  if (f->JournalMode && JournalBroken()) {
    // Its before-image is missing: the page must not reach the file.
    SetEngineError(kErrUndoFailed);
    return false;
  }
  if ((b->Imaged || JournalUnsynced(f)) && !JournalFlush(f)) return false;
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
  PageBuffer* b = FindCachedPage(f, keyNr, pageNr);
  if (b != nullptr) {
    MakeMostRecent(b);
    return b;
  }
  b = g_head;
  if (b->Owner != nullptr && b->Dirty && !WritePageBuffer(b)) return nullptr;  // invariant 5
  MarkFree(b);
  const uint32_t size = static_cast<uint32_t>(f->Keys[keyNr].SlotSize);
  if (!FileRead(f->Index, PageOffset(f, keyNr, pageNr), size, b->Data)) return nullptr;
  SetIdentity(b, f, keyNr, pageNr);
  MakeMostRecent(b);
  return b;
}

PageBuffer* ClaimPageBuffer(EngineFile* f, int keyNr, int32_t pageNr) {
  PageBuffer* b = g_head;
  if (b->Owner != nullptr && b->Dirty && !WritePageBuffer(b)) return nullptr;  // invariant 5
  SetIdentity(b, f, keyNr, pageNr);
  b->Dirty = 0;
  b->Imaged = 0;
  MakeMostRecent(b);
  return b;
}

void RenumberPageBuffer(PageBuffer* b, int32_t pageNr) {
  HashRemove(b);
  b->PageNr = pageNr;
  HashInsert(b);
}

void ReleasePageBuffer(PageBuffer* b) {
  MarkFree(b);
  GatherFreeBuffers();
}

bool WriteBackPages(EngineFile* f, bool release) {
  if (g_head == nullptr) return true;
  const int n = SortedByRing(f->CachedPages);
  for (int i = 0; i < n; ++i) {
    if (g_scratch[i]->Dirty && !WritePageBuffer(g_scratch[i])) return false;
  }
  if (!release) return true;
  // Free the engine file's buffers; the free ones are then gathered at the least recently used
  // end.
  for (int i = 0; i < n; ++i) MarkFree(g_scratch[i]);
  GatherFreeBuffers();
  return true;
}

void DropPages(EngineFile* f) {
  while (f->CachedPages != nullptr) MarkFree(f->CachedPages);
}
