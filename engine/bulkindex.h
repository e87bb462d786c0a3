// Building the indexes of a record file bottom-up from their sorted keys, in place of inserting
// the keys one at a time: each index's items are sorted by (key, Ref), laid left to right into
// leaf pages, and the items between the leaves become the level above, up to a single root.
//
// The trees are those the engine's own operations keep: every page but the root holds at least
// half of ItemsPerPage items, all leaves lie on one level, pages are numbered from 1 without
// gaps and the free-page chains are empty. Search, insert and delete work on them unchanged.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/keystr.h"
#include "engine/largebuffer.h"
#include "engine/layout.h"

struct EngineFile;

// The items of one index, gathered in any order: each in its stored form (Ref, Child, key length
// byte, key bytes padded to the index's key length).
class BulkItems {
 public:
  BulkItems() = default;
  explicit BulkItems(int keyLen) : keyLen_(keyLen) {}

  // False when the key is longer than the index's key length (kErrKeyTooLong is then set).
  bool Add(int32_t ref, const IFDKeyStr& key);
  int32_t Count() const { return static_cast<int32_t>(bytes_.Size() / ItemSize()); }
  int KeyLen() const { return keyLen_; }
  int ItemSize() const;
  const uint8_t* At(int32_t i) const { return bytes_.Data() + static_cast<size_t>(i) * ItemSize(); }
  void Reserve(int32_t n) { bytes_.Reserve(static_cast<size_t>(n) * ItemSize()); }
  // Drops every item whose Ref is at or above `ref`.
  void DropFrom(int32_t ref);
  // Drops the items whose Ref is marked in `dropped` (indexed by Ref).
  void DropRefs(const std::vector<uint8_t>& dropped);
  // The item numbers in (key, Ref) order; with `useRef` false only the key orders.
  std::vector<int32_t> SortedOrder(bool useRef) const;

 private:
  template <typename Drop>
  void DropIf(Drop drop) {
    const auto size = static_cast<size_t>(ItemSize());
    size_t kept = 0;
    for (size_t at = 0; at < bytes_.Size(); at += size) {
      if (drop(GetI32(bytes_.Data() + at))) continue;
      if (kept != at) std::memmove(bytes_.Data() + kept, bytes_.Data() + at, size);
      kept += size;
    }
    bytes_.Truncate(kept);
  }

  int keyLen_ = 0;
  LargeBuffer bytes_;
};

// How many items each page of one level gets: `n` items (of which pages - 1 go up between the
// pages) on `pages` pages. Fill is the number of items aimed at per page; the root may hold fewer
// than half.
struct BulkLevel {
  int32_t Pages = 0;
  int32_t PerPage = 0;  // the first Extra pages hold one more
  int32_t Extra = 0;
};
BulkLevel PlanBulkLevel(int32_t n, int capacity, int fill);

// The number of items a bulk-built page aims at for a page capacity: nine tenths, leaving room
// for later inserts, and never below the minimum fill.
int BulkPageFill(int capacity);

// Builds every index 1..NumKeys of open engine file f from items[1..NumKeys] (items[0] unused,
// each made with its index's key length) and writes the page rows in one sequential pass; the
// headers follow at the next flush or close, as after any other change. The file's indexes must
// all be empty (else kErrIndexMustRebuild), and in an index without duplicates the keys must be
// distinct (else kErrDuplicateKey, with nothing written). A failed write leaves the file marked
// for a rebuild.
void BulkBuildIndexes(EngineFile* f, const std::vector<BulkItems>& items);

// Whether AddAll and the index rebuild build indexes bottom-up (the default) or insert the keys
// one at a time, the way kept as the reference the tests compare the bulk-built files with.
void SetBulkIndexBuilding(bool on);
bool BulkIndexBuilding();
