// Removing an item from an index. An item in an inner page is replaced by its predecessor, the
// last item of the leaf below its left child; a page that falls below half full borrows items
// from a neighbour through the parent, or is merged with it when the neighbour has none to spare.
#include <cstring>

#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/indexpage.h"
#include "engine/journal.h"
#include "engine/pagealloc.h"

namespace {

enum class Outcome { kFailed, kNotFound, kRemoved, kUnderflow };

struct Removal {
  EngineFile* F;
  int K;
  int KeyLen;
  int Capacity;  // ItemsPerPage
  int MinFill;   // ItemsPerPage div 2
  bool UseRef;
  IFDKeyStr Key;
  int32_t Ref;
};

Outcome DamagedTree() {
  SetEngineError(kErrShortRead);
  return Outcome::kFailed;
}

size_t ItemBytes(const Removal& s, int n) {
  return static_cast<size_t>(n) * (s.KeyLen + kItemFixedSize);
}

void CopyItems(const Removal& s, uint8_t* toPage, int to, const uint8_t* fromPage, int from,
               int n) {
  if (n > 0) {
    std::memmove(PageItem(toPage, s.KeyLen, to), PageItem(fromPage, s.KeyLen, from),
                 ItemBytes(s, n));
  }
}

Outcome AfterShrink(const Removal& s, int count) {
  return count < s.MinFill ? Outcome::kUnderflow : Outcome::kRemoved;
}

// Removes separator `sep` of parent A after a merge and frees the emptied page.
Outcome DropSeparator(Removal& s, PageBuffer* ab, int sep, int32_t emptied) {
  const int count = PageItemCount(ab->Data);
  CloseItemGap(ab->Data, s.KeyLen, sep);
  SetPageItemCount(ab->Data, static_cast<uint16_t>(count - 1));
  if (!FreeIndexPage(s.F, s.K, emptied)) return Outcome::kFailed;
  return AfterShrink(s, count - 1);
}

// Child B (page b, position pos of A, one item short) and its right neighbour C.
Outcome FillFromRight(Removal& s, PageBuffer* ab, PageBuffer* bb, PageBuffer* cb, int pos) {
  const int m = PageItemCount(cb->Data);
  const int countB = PageItemCount(bb->Data);
  const int k = (m - s.MinFill + 1) / 2;
  const int moved = k > 0 ? k : m + 1;  // items that B gains
  if (countB + moved > s.Capacity) return DamagedTree();
  MarkPageDirty(ab);
  MarkPageDirty(bb);
  MarkPageDirty(cb);
  // The separator comes down as B's next item, over C's former first child.
  uint8_t* down = PageItem(bb->Data, s.KeyLen, countB + 1);
  std::memcpy(down, PageItem(ab->Data, s.KeyLen, pos + 1), ItemBytes(s, 1));
  SetItemChild(down, PageLeftChild(cb->Data));
  if (k <= 0) {
    CopyItems(s, bb->Data, countB + 2, cb->Data, 1, m);
    SetPageItemCount(bb->Data, static_cast<uint16_t>(countB + 1 + m));
    return DropSeparator(s, ab, pos + 1, cb->PageNr);
  }
  CopyItems(s, bb->Data, countB + 2, cb->Data, 1, k - 1);
  SetPageItemCount(bb->Data, static_cast<uint16_t>(countB + k));
  uint8_t* up = PageItem(ab->Data, s.KeyLen, pos + 1);
  std::memcpy(up, PageItem(cb->Data, s.KeyLen, k), ItemBytes(s, 1));
  SetPageLeftChild(cb->Data, ItemChild(up));
  SetItemChild(up, cb->PageNr);
  CopyItems(s, cb->Data, 1, cb->Data, k + 1, m - k);
  SetPageItemCount(cb->Data, static_cast<uint16_t>(m - k));
  return Outcome::kRemoved;
}

// Child B (the last child of A, one item short) and its left neighbour C.
Outcome FillFromLeft(Removal& s, PageBuffer* ab, PageBuffer* bb, PageBuffer* cb, int pos) {
  const int m = PageItemCount(cb->Data);
  const int countB = PageItemCount(bb->Data);
  const int k = (m + 1 - s.MinFill) / 2;
  MarkPageDirty(ab);
  MarkPageDirty(bb);
  MarkPageDirty(cb);
  uint8_t* sep = PageItem(ab->Data, s.KeyLen, pos);
  if (k <= 0) {
    if (m + 1 + countB > s.Capacity) return DamagedTree();
    uint8_t* down = PageItem(cb->Data, s.KeyLen, m + 1);
    std::memcpy(down, sep, ItemBytes(s, 1));
    SetItemChild(down, PageLeftChild(bb->Data));
    CopyItems(s, cb->Data, m + 2, bb->Data, 1, countB);
    SetPageItemCount(cb->Data, static_cast<uint16_t>(m + 1 + countB));
    return DropSeparator(s, ab, pos, bb->PageNr);
  }
  if (countB + k > s.Capacity) return DamagedTree();
  CopyItems(s, bb->Data, k + 1, bb->Data, 1, countB);
  uint8_t* down = PageItem(bb->Data, s.KeyLen, k);
  std::memcpy(down, sep, ItemBytes(s, 1));
  SetItemChild(down, PageLeftChild(bb->Data));
  const int up = m + 1 - k;  // C's item that becomes the new separator
  CopyItems(s, bb->Data, 1, cb->Data, up + 1, k - 1);
  SetPageLeftChild(bb->Data, ItemChild(PageItem(cb->Data, s.KeyLen, up)));
  std::memcpy(sep, PageItem(cb->Data, s.KeyLen, up), ItemBytes(s, 1));
  SetItemChild(sep, bb->PageNr);
  SetPageItemCount(cb->Data, static_cast<uint16_t>(up - 1));
  SetPageItemCount(bb->Data, static_cast<uint16_t>(countB + k));
  return Outcome::kRemoved;
}

// Child B at position pos of parent A holds one item fewer than the minimum fill.
Outcome Underflow(Removal& s, int32_t a, int32_t b, int pos) {
  PageBuffer* ab = FetchIndexPage(s.F, s.K, a);
  if (ab == nullptr) return Outcome::kFailed;
  const int parentCount = PageItemCount(ab->Data);
  const bool right = pos < parentCount;
  if (!right && pos == 0) return DamagedTree();  // a parent without items has no neighbour
  const int32_t c = PageChildAt(ab->Data, s.KeyLen, right ? pos + 1 : pos - 1);
  PageBuffer* cb = FetchIndexPage(s.F, s.K, c);
  if (cb == nullptr) return Outcome::kFailed;
  PageBuffer* bb = FetchIndexPage(s.F, s.K, b);
  if (bb == nullptr) return Outcome::kFailed;
  if (a == b || a == c || b == c) return DamagedTree();
  return right ? FillFromRight(s, ab, bb, cb, pos) : FillFromLeft(s, ab, bb, cb, pos);
}

// Takes the last item of the rightmost leaf below page p into `out`, repairing underflows on the
// way back up.
Outcome TakeLastItem(Removal& s, int32_t p, int depth, IndexItem& out) {
  if (depth >= kMaxCursorDepth) return DamagedTree();
  PageBuffer* pb = FetchIndexPage(s.F, s.K, p);
  if (pb == nullptr) return Outcome::kFailed;
  const int count = PageItemCount(pb->Data);
  const int32_t last = PageChildAt(pb->Data, s.KeyLen, count);
  if (last == 0) {
    if (count == 0) return DamagedTree();
    MarkPageDirty(pb);
    std::memcpy(out.Bytes, PageItem(pb->Data, s.KeyLen, count), ItemBytes(s, 1));
    SetPageItemCount(pb->Data, static_cast<uint16_t>(count - 1));
    return AfterShrink(s, count - 1);
  }
  const Outcome r = TakeLastItem(s, last, depth + 1, out);
  return r == Outcome::kUnderflow ? Underflow(s, p, last, count) : r;
}

// Item m of inner page p is replaced by its predecessor; its own Child stays.
Outcome ReplaceByPredecessor(Removal& s, int32_t p, int m, int32_t left, int depth) {
  IndexItem pred;
  const Outcome r = TakeLastItem(s, left, depth + 1, pred);
  if (r == Outcome::kFailed) return r;
  PageBuffer* pb = FetchIndexPage(s.F, s.K, p);
  if (pb == nullptr) return Outcome::kFailed;
  MarkPageDirty(pb);
  uint8_t* item = PageItem(pb->Data, s.KeyLen, m);
  SetItemChild(pred.Bytes, ItemChild(item));
  std::memcpy(item, pred.Bytes, ItemBytes(s, 1));
  return r == Outcome::kUnderflow ? Underflow(s, p, left, m - 1) : Outcome::kRemoved;
}

Outcome RemoveBelow(Removal& s, int32_t p, int depth) {
  if (p == 0) return Outcome::kNotFound;
  if (depth >= kMaxCursorDepth) return DamagedTree();
  PageBuffer* pb = FetchIndexPage(s.F, s.K, p);
  if (pb == nullptr) return Outcome::kFailed;
  const PageSearch found = SearchPage(pb->Data, s.KeyLen, s.Key, s.Ref, s.UseRef);
  if (!found.Found) {
    const int32_t child = PageChildAt(pb->Data, s.KeyLen, found.Hi);
    const Outcome r = RemoveBelow(s, child, depth + 1);
    return r == Outcome::kUnderflow ? Underflow(s, p, child, found.Hi) : r;
  }
  const int m = found.Mid;
  const int32_t left = PageChildAt(pb->Data, s.KeyLen, m - 1);
  if (left != 0) return ReplaceByPredecessor(s, p, m, left, depth);
  const int count = PageItemCount(pb->Data);
  MarkPageDirty(pb);
  CloseItemGap(pb->Data, s.KeyLen, m);
  SetPageItemCount(pb->Data, static_cast<uint16_t>(count - 1));
  return AfterShrink(s, count - 1);
}

// A root left without items gives way to its only child (none when the index became empty).
bool ShrinkRoot(Removal& s) {
  KeyInfo& ki = s.F->Keys[s.K];
  const PageBuffer* rb = FetchIndexPage(s.F, s.K, ki.Root);
  if (rb == nullptr) return false;
  if (PageItemCount(rb->Data) > 0) return true;
  const int32_t old = ki.Root;
  MarkIndexHeaderDirty(s.F, s.K);
  ki.Root = PageLeftChild(rb->Data);
  return FreeIndexPage(s.F, s.K, old);
}

}  // namespace

void RemoveIndexKey(EngineFile* f, int keyNr, int32_t ref, const IFDKeyStr& key) {
  if (!EngineEnter(f, kChangeAccess, keyNr) || !IndexUsable(f, keyNr)) return;
  KeyInfo& ki = f->Keys[keyNr];
  Removal s{f,
            keyNr,
            IndexKeyLen(f, keyNr),
            ki.ItemsPerPage,
            IndexMinFill(f, keyNr),
            ki.AllowDuplicates != 0,
            CutKey(key),
            ref};
  if (!BeginUpdate(f)) {
    EngineLeave(f);
    return;
  }
  if (f->JournalMode) {
    JournalBeginOperation(f, keyNr);
    if (!JournalImageHeader(f, kJournalNoLink)) {
      EngineLeave(f);
      return;
    }
  }
  ki.Cursor.CursorValid = 0;
  const Outcome r = RemoveBelow(s, ki.Root, 0);
  if (r == Outcome::kNotFound) {
    SetEngineError(kErrRemoveNotFound);
  } else if (r != Outcome::kFailed) {
    MarkIndexHeaderDirty(f, keyNr);
    ki.NumKeys -= 1;
    ShrinkRoot(s);
  }
  if (!EngineOK && r != Outcome::kNotFound && !f->JournalMode) f->IndexSuspect = 1;
  if (f->JournalMode) FinishJournaledIndexChange(f, keyNr, EngineOK, kErrRemoveKeyUndone);
  EngineLeave(f);
}
