// The engine-wide page cache: a ring of page buffers shared by all open engine files.
//
// The ring's head is its least recently used buffer and the element before the head its most
// recently used one. A buffer holds one page of one index of one engine file in its stored form
// (layout.h); dirty buffers are written back when they are reused, or when their engine file is
// flushed or closed.
//
// Beside the ring, a hash table on (engine file, index, page) finds a cached page without walking
// the ring, and every engine file keeps a list of its own buffers, so that writing back or dropping
// the pages of one file costs in proportion to that file's buffers. Free buffers are either
// gathered (a run at the head of the ring, taken from its front) or scattered (freed in place,
// kept on a list until they are gathered). Every buffer outside the gathered run carries a stamp
// that grows along the ring; it restores ring order where buffers must be handled in that order.
// Buffers change their page only through the functions below, which keep all of this right.
//
// Invariants (the code that keeps one says so by its number):
//   1. Every buffer is in the ring exactly once; the head is the least recently used buffer.
//   2. A buffer in use (Owner set) is in the lookup table under (Owner, KeyNr, PageNr) and on its
//      owner's list, and no two buffers hold the same page. A free buffer is in no lookup chain
//      and is either in the gathered run or on the list of scattered free buffers.
//   3. The gathered run is the first buffers of the ring from the head on, each with Gathered set
//      and on no list; a buffer leaves it only from the head.
//   4. Outside the gathered run, stamps grow along the ring towards the most recently used end, so
//      sorting a set of buffers by stamp puts them in ring order.
//   5. A dirty buffer is written back before it takes another page: eviction loses no change.
//   6. The write-ahead rule: a page with a before-image in the journal (Imaged) reaches the index
//      file only after the journal has been flushed, and while the running operation's journal is
//      broken no page of a journal-mode file is written at all (journal.h, invariants 1 and 3).
#pragma once

#include <cstdint>

#include "engine/layout.h"

struct EngineFile;

struct PageBuffer {
  PageBuffer* Next = nullptr;  // towards the more recently used end
  PageBuffer* Prev = nullptr;
  EngineFile* Owner = nullptr;  // nullptr = free
  int32_t PageNr = 0;
  uint8_t KeyNr = 0;
  uint8_t Dirty = 0;
  uint8_t Imaged = 0;  // a before-image of this page is in the journal file
  // Bookkeeping of the cache: the hash chain, the owner's list (or the list of scattered free
  // buffers), the ring-order stamp and whether the buffer is in the gathered free run.
  PageBuffer* HashNext = nullptr;
  PageBuffer* OwnerNext = nullptr;
  PageBuffer* OwnerPrev = nullptr;
  int64_t Stamp = 0;
  uint8_t Gathered = 0;
  uint8_t Data[kMaxPageSize];
};

// Allocates up to n buffers one after the other, stopping when memory runs out. Returns the count
// (0 when not even the lookup table could be allocated).
int PageCacheAllocate(int n);
void PageCacheFree();
int PageCacheSize();

// Returns the buffer holding page `pageNr` of index `keyNr`, reading it when it is not cached, and
// makes it the most recently used. nullptr with the error state set when a write-back or the read
// failed (kErrShortRead for a page beyond the end of the index file).
PageBuffer* FetchPage(EngineFile* f, int keyNr, int32_t pageNr);

// The buffer holding page `pageNr` of index `keyNr` of `f`, or nullptr; the ring is not touched.
PageBuffer* FindCachedPage(const EngineFile* f, int keyNr, int32_t pageNr);

// Takes the least recently used buffer for a new page, writing it back first if it is dirty; the
// buffer then belongs to (f, keyNr, pageNr), clean, and is the most recently used.
PageBuffer* ClaimPageBuffer(EngineFile* f, int keyNr, int32_t pageNr);

// Gives a buffer in use another page number of the same index (a page slot was just chosen for it).
void RenumberPageBuffer(PageBuffer* b, int32_t pageNr);

// Writes the used part of a buffer's page to its place in the index file and clears Dirty.
bool WritePageBuffer(PageBuffer* b);

// Makes a buffer free (its page was freed). Every buffer still in use then moves, in ring order,
// to the most recently used end, so that all free buffers are reused before any page is evicted.
void ReleasePageBuffer(PageBuffer* b);

// Writes every dirty buffer of `f` in ring order from the least recently used end. With `release`,
// the buffers of `f` become free afterwards and the buffers still in use move to the most recently
// used end, so that free buffers are reused first.
bool WriteBackPages(EngineFile* f, bool release);

// Marks every buffer of `f` free without writing (the engine file is being closed).
void DropPages(EngineFile* f);

// Calls fn(buffer) for every buffer of `f`, in no particular order (used by the journal).
template <typename Fn>
void ForEachPageBuffer(EngineFile* f, Fn fn);

// Internal access for the template above and for tests of the ring order.
PageBuffer* PageCacheHead();
PageBuffer* FirstOwnedPage(const EngineFile* f);

template <typename Fn>
void ForEachPageBuffer(EngineFile* f, Fn fn) {
  for (PageBuffer* b = FirstOwnedPage(f); b != nullptr;) {
    PageBuffer* next = b->OwnerNext;
    fn(b);
    b = next;
  }
}
