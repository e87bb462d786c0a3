// The engine-wide page cache: a ring of page buffers shared by all open engine files.
//
// The ring's head is its least recently used buffer and the element before the head its most
// recently used one. A buffer holds one page of one index of one engine file in its stored form
// (layout.h); dirty buffers are written back when they are reused, or when their engine file is
// flushed or closed.
#pragma once

#include <cstdint>

#include "layout.h"

struct EngineFile;

struct PageBuffer {
  PageBuffer* Next = nullptr;  // towards the more recently used end
  PageBuffer* Prev = nullptr;
  EngineFile* Owner = nullptr;  // nullptr = free
  int32_t PageNr = 0;
  uint8_t KeyNr = 0;
  uint8_t Dirty = 0;
  uint8_t Imaged = 0;  // a before-image of this page is in the journal file
  uint8_t Data[kMaxPageSize];
};

// Allocates up to n buffers one after the other, stopping when memory runs out. Returns the count.
int PageCacheAllocate(int n);
void PageCacheFree();
int PageCacheSize();

// Returns the buffer holding page `pageNr` of index `keyNr`, reading it when it is not cached, and
// makes it the most recently used. nullptr with the error state set when a write-back or the read
// failed (10070 for a page beyond the end of the index file).
PageBuffer* FetchPage(EngineFile* f, int keyNr, int32_t pageNr);

// Takes the least recently used buffer for a new page, writing it back first if it is dirty; the
// buffer then belongs to (f, keyNr, pageNr), clean, and is the most recently used.
PageBuffer* ClaimPageBuffer(EngineFile* f, int keyNr, int32_t pageNr);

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

// Calls fn(buffer) for every buffer of `f` (used by the journal and the index checks).
template <typename Fn>
void ForEachPageBuffer(EngineFile* f, Fn fn);

// Internal ring access for the template above.
PageBuffer* PageCacheHead();

template <typename Fn>
void ForEachPageBuffer(EngineFile* f, Fn fn) {
  PageBuffer* head = PageCacheHead();
  if (head == nullptr) return;
  PageBuffer* b = head;
  do {
    PageBuffer* next = b->Next;
    if (b->Owner == f) fn(b);
    b = next;
  } while (b != head);
}
