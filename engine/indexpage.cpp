/*
 * Reads and writes stored index pages: child links, items as IFDKeyStr pairs, the ordering of
 * (key, ref) against an item, the binary search inside one page and the shifting of items within
 * it. Page reads go through FetchIndexPage, which refuses page numbers outside the index and pages
 * claiming more items than fit, so later item indexing stays inside the buffer. Page changes are
 * announced through MarkPageDirty, which images the page into the journal in journal mode before
 * Dirty is set. FinishJournaledIndexChange turns the journal's result into the engine error state.
 */
#include "engine/indexpage.h"

#include <cstring>

#include "engine/enginebase.h"
#include "engine/journal.h"

int32_t PageChildAt(const uint8_t* page, int keyLen, int i) {
  return i == 0 ? PageLeftChild(page) : ItemChild(PageItem(page, keyLen, i));
}

void SetPageChildAt(uint8_t* page, int keyLen, int i, int32_t child) {
  if (i == 0) {
    SetPageLeftChild(page, child);
  } else {
    SetItemChild(PageItem(page, keyLen, i), child);
  }
}

int StoredKeyLen(const uint8_t* item, int keyLen) {
  // The length byte counts only up to keyLen, so copies and comparisons never read past the item's
  // key area.
  const int n = ItemKey(item)[0];
  return n > keyLen ? keyLen : n;
}

void ItemToKey(const uint8_t* item, int keyLen, int32_t& ref, IFDKeyStr& key) {
  ref = ItemRef(item);
  key.Len = static_cast<uint8_t>(StoredKeyLen(item, keyLen));
  std::memcpy(key.Chars, ItemKey(item) + 1, key.Len);
}

void MakeItem(IndexItem& out, int32_t ref, int32_t child, const IFDKeyStr& key) {
  // Zeroing first leaves every byte past the key zero, whatever out held before.
  std::memset(out.Bytes, 0, sizeof out.Bytes);
  SetItemRef(out.Bytes, ref);
  SetItemChild(out.Bytes, child);
  const IFDKeyStr cut = CutKey(key);
  ItemKey(out.Bytes)[0] = cut.Len;
  std::memcpy(ItemKey(out.Bytes) + 1, cut.Chars, cut.Len);
}

int CompareWithItem(const IFDKeyStr& key, int32_t ref, bool useRef, const uint8_t* item,
                    int keyLen) {
  const int keyBytes = key.Len > kKeyStrMax ? kKeyStrMax : key.Len;
  const int c = CompareKeyBytes(key.Chars, keyBytes, ItemKey(item) + 1, StoredKeyLen(item, keyLen));
  if (c != 0 || !useRef) return c;
  // The signed difference of the two references, taken with 32-bit wrap-around.
  const auto diff =
      static_cast<int32_t>(static_cast<uint32_t>(ref) - static_cast<uint32_t>(ItemRef(item)));
  return diff < 0 ? -1 : (diff > 0 ? 1 : 0);
}

PageSearch SearchPage(const uint8_t* page, int keyLen, const IFDKeyStr& key, int32_t ref,
                      bool useRef) {
  PageSearch s;
  int lo = 1;
  int hi = PageItemCount(page);
  // An item equal to (key, ref) ends the loop with lo - hi = 2; otherwise hi is the greatest item
  // below it.
  while (lo <= hi) {
    s.Mid = (lo + hi) / 2;
    const int c = CompareWithItem(key, ref, useRef, PageItem(page, keyLen, s.Mid), keyLen);
    if (c <= 0) hi = s.Mid - 1;
    if (c >= 0) lo = s.Mid + 1;
  }
  // Example with items 10, 20, 30: searching 20 stops at Mid 2 with lo 3 and hi 1, so it is found;
  // searching 25 ends with lo 3 and hi 2, so Hi names item 20.
  s.Found = lo - hi >= 2;
  s.Hi = hi;
  return s;
}

bool IndexUsable(EngineFile* f, int k) {
  const KeyInfo& ki = f->Keys[k];
  if (ki.ItemsPerPage < 2 || ki.ItemsPerPage > kDefaultItemsPerPage) {
    SetEngineError(kErrShortRead);
    return false;
  }
  return true;
}

PageBuffer* FetchIndexPage(EngineFile* f, int k, int32_t page) {
  const KeyInfo& ki = f->Keys[k];
  if (page < 1 || page > ki.NumSlots) {
    SetEngineError(kErrShortRead);
    return nullptr;
  }
  PageBuffer* b = FetchPage(f, k, page);
  if (b != nullptr && PageItemCount(b->Data) > ki.ItemsPerPage) {
    SetEngineError(kErrShortRead);
    return nullptr;
  }
  return b;
}

void MarkPageDirty(PageBuffer* b) {
  // In journal mode the page's old content goes to the journal before its first change
  // (journal.h, invariant 1).
  if (b->Owner->JournalMode) JournalImagePage(b->Owner, b);
  b->Dirty = 1;
}

void FinishJournaledIndexChange(EngineFile* f, int k, bool ok, int32_t undoneError) {
  const int32_t err = JournalFinishIndexOperation(f, k, ok, undoneError);
  // A nonzero result is a refusal or an undo error from the journal and becomes the engine error.
  if (err == 0) {
    ClearEngineError();
    return;
  }
  SetEngineError(err);
}

void MarkIndexHeaderDirty(EngineFile* f, int k) {
  f->Keys[k].HeaderDirty = 1;
}

void OpenItemGap(uint8_t* page, int keyLen, int after) {
  const int count = PageItemCount(page);
  const int size = keyLen + kItemFixedSize;
  uint8_t* from = PageItem(page, keyLen, after + 1);
  // With 3 items and after 1, items 2 and 3 move to 3 and 4; the page needs room for one more
  // item, and the caller fills item 2 and raises the count.
  std::memmove(from + size, from, static_cast<size_t>(count - after) * size);
}

void CloseItemGap(uint8_t* page, int keyLen, int at) {
  const int count = PageItemCount(page);
  const int size = keyLen + kItemFixedSize;
  uint8_t* to = PageItem(page, keyLen, at);
  // With 3 items and at 1, items 2 and 3 move to 1 and 2; the caller lowers the count.
  std::memmove(to, to + size, static_cast<size_t>(count - at) * size);
}
