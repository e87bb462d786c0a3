// A run of items in stored form laid out one after the other: the scratch space in which a split,
// a rotation or a merge orders the items of two pages before dealing them out again.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/layout.h"

struct ItemRun {
  // Two full pages, the separator and the item being inserted.
  static constexpr int kCapacity = 2 * kDefaultItemsPerPage + 2;

  uint8_t Bytes[kCapacity * (kMaxKeyLen + kItemFixedSize)];
  int Count = 0;
  int Size = 0;  // bytes of one item

  explicit ItemRun(int keyLen) : Size(keyLen + kItemFixedSize) {}

  uint8_t* At(int i) { return Bytes + static_cast<size_t>(i) * Size; }  // from 0

  void Append(const uint8_t* item) {
    std::memcpy(At(Count), item, static_cast<size_t>(Size));
    ++Count;
  }
  // Items from..to (numbered from 1) of a stored page.
  void AppendPage(const uint8_t* page, int keyLen, int from, int to) {
    for (int i = from; i <= to; ++i) Append(PageItem(page, keyLen, i));
  }
  // Items first..first+n-1 of the run become items 1..n of a page, which then holds n items.
  void DealTo(uint8_t* page, int keyLen, int first, int n) {
    std::memcpy(PageItem(page, keyLen, 1), At(first), static_cast<size_t>(n) * Size);
    SetPageItemCount(page, static_cast<uint16_t>(n));
  }
};
