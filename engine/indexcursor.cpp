/*
 * Moves a per-index cursor through a B-tree. The cursor is a path of (page, item) steps from the
 * root whose last step is the current item, with item 0 meaning before a page's first item.
 * SearchIndexPath sets the path from a key and ref; StepForward and StepBackward move it one item,
 * going down to a leaf and climbing past finished pages. CursorNext and CursorPrev search again
 * from the caller's pair whenever CursorValid is cleared, and FindPair joins a search with a step.
 */
#include "engine/indexcursor.h"

#include "engine/enginebase.h"
#include "engine/indexpage.h"

namespace {

IndexCursor& CursorOf(EngineFile* f, int k) {
  return f->Keys[k].Cursor;
}

bool PathFull(const IndexCursor& c) {
  if (c.PathLength < kMaxCursorDepth) return false;
  // A tree deeper than the path can hold is a damaged file.
  SetEngineError(kErrShortRead);
  return true;
}

bool DeliverItem(EngineFile* f, int k, const CursorStep& step, int32_t& ref, IFDKeyStr& key) {
  const PageBuffer* b = FetchIndexPage(f, k, step.PageRef);
  if (b == nullptr) return false;
  ItemToKey(PageItem(b->Data, IndexKeyLen(f, k), step.ItemIndex), IndexKeyLen(f, k), ref, key);
  return true;
}

// Goes down from page b along LeftChild pointers, pushing each page at its position 0.
bool DescendFirst(EngineFile* f, int k, int32_t b) {
  IndexCursor& c = CursorOf(f, k);
  while (b != 0) {
    if (PathFull(c)) return false;
    c.PathLength += 1;
    c.Path[c.PathLength - 1] = CursorStep{b, 0};
    const PageBuffer* p = FetchIndexPage(f, k, b);
    if (p == nullptr) return false;
    b = PageLeftChild(p->Data);
  }
  return true;
}

// Goes down from page b along the last items' Child pointers, pushing each page at its last item.
bool DescendLast(EngineFile* f, int k, int32_t b) {
  IndexCursor& c = CursorOf(f, k);
  const int keyLen = IndexKeyLen(f, k);
  while (b != 0) {
    const PageBuffer* p = FetchIndexPage(f, k, b);
    if (p == nullptr || PathFull(c)) return false;
    const int count = PageItemCount(p->Data);
    c.PathLength += 1;
    c.Path[c.PathLength - 1] = CursorStep{b, static_cast<uint8_t>(count)};
    b = PageChildAt(p->Data, keyLen, count);
  }
  return true;
}

// Steps the cursor to the following item; PathLength 0 when there is none.
bool StepForward(EngineFile* f, int k) {
  IndexCursor& c = CursorOf(f, k);
  const int keyLen = IndexKeyLen(f, k);
  int32_t b = f->Keys[k].Root;
  if (c.PathLength > 0) {
    const CursorStep& top = c.Path[c.PathLength - 1];
    const PageBuffer* p = FetchIndexPage(f, k, top.PageRef);
    if (p == nullptr) return false;
    // The child after the current item; an item index past the page's items gives no child.
    b = top.ItemIndex <= PageItemCount(p->Data) ? PageChildAt(p->Data, keyLen, top.ItemIndex) : 0;
  }
  if (!DescendFirst(f, k, b)) return false;
  int count = 0;
  while (c.PathLength > 0) {
    const PageBuffer* p = FetchIndexPage(f, k, c.Path[c.PathLength - 1].PageRef);
    if (p == nullptr) return false;
    count = PageItemCount(p->Data);
    if (c.PathLength == 1 || c.Path[c.PathLength - 1].ItemIndex < count) break;
    c.PathLength -= 1;
  }
  // Example: a leaf at item 3 of 3 under a parent at item 1 of 4 was popped above, so the parent
  // moves on to item 2, which follows the leaf. A root already at its last item clears the path:
  // no item follows.
  if (c.PathLength > 0 && c.Path[c.PathLength - 1].ItemIndex < count) {
    c.Path[c.PathLength - 1].ItemIndex += 1;
  } else {
    c.PathLength = 0;
  }
  return true;
}

// Steps the cursor to the preceding item; PathLength 0 when there is none.
bool StepBackward(EngineFile* f, int k) {
  IndexCursor& c = CursorOf(f, k);
  const int keyLen = IndexKeyLen(f, k);
  int32_t b = f->Keys[k].Root;
  if (c.PathLength > 0) {
    CursorStep& top = c.Path[c.PathLength - 1];
    const PageBuffer* p = FetchIndexPage(f, k, top.PageRef);
    if (p == nullptr) return false;
    // An index past the page is pulled back to count + 1, so that the decrement lands on the last
    // item.
    if (top.ItemIndex > PageItemCount(p->Data)) top.ItemIndex = PageItemCount(p->Data) + 1;
    if (top.ItemIndex > 0) top.ItemIndex -= 1;
    // The child before the former item; its rightmost item is the one that precedes.
    b = PageChildAt(p->Data, keyLen, top.ItemIndex);
  }
  if (!DescendLast(f, k, b)) return false;
  while (c.PathLength > 1 && c.Path[c.PathLength - 1].ItemIndex == 0) c.PathLength -= 1;
  // Pages at item 0 have nothing before the path and were popped; a root left at item 0 means no
  // item precedes.
  if (c.PathLength > 0 && c.Path[c.PathLength - 1].ItemIndex == 0) c.PathLength = 0;
  return true;
}

void ResetPath(IndexCursor& c) {
  // An empty path counted as valid makes the next step start at the root: CursorNext then gives
  // the first item, CursorPrev the last.
  c.PathLength = 0;
  c.CursorValid = 1;
}

}  // namespace

bool SearchIndexPath(EngineFile* f, int k, const IFDKeyStr& key, int32_t& ref) {
  IndexCursor& c = CursorOf(f, k);
  const int keyLen = IndexKeyLen(f, k);
  const bool useRef = f->Keys[k].AllowDuplicates != 0;
  c.CursorValid = 0;
  c.PathLength = 0;
  int32_t page = f->Keys[k].Root;
  bool found = false;
  while (page != 0 && !found) {
    if (PathFull(c)) return false;
    const PageBuffer* b = FetchIndexPage(f, k, page);
    if (b == nullptr) return false;
    // With duplicates allowed, ref takes part in the comparison, so the pair is sought and not the
    // key alone.
    const PageSearch s = SearchPage(b->Data, keyLen, key, ref, useRef);
    c.PathLength += 1;
    CursorStep& step = c.Path[c.PathLength - 1];
    step.PageRef = page;
    if (s.Found) {
      found = true;
      ref = ItemRef(PageItem(b->Data, keyLen, s.Mid));
      step.ItemIndex = static_cast<uint8_t>(s.Mid);
    } else {
      // The pair falls after item Hi, so the search goes on in the child that follows item Hi.
      step.ItemIndex = static_cast<uint8_t>(s.Hi);
      page = PageChildAt(b->Data, keyLen, s.Hi);
    }
  }
  // On a miss the path ends at the greatest item below (key, ref): entries standing before their
  // page's first item say nothing.
  if (!found) {
    while (c.PathLength > 0 && c.Path[c.PathLength - 1].ItemIndex == 0) c.PathLength -= 1;
  }
  c.CursorValid = 1;
  return found;
}

bool CursorItemBelow(EngineFile* f, int k, int32_t& ref, IFDKeyStr& key) {
  const IndexCursor& c = CursorOf(f, k);
  if (c.PathLength == 0) {
    SetEngineError(kErrStartOfIndex);
    return false;
  }
  return DeliverItem(f, k, c.Path[c.PathLength - 1], ref, key);
}

bool CursorNext(EngineFile* f, int k, int32_t& ref, IFDKeyStr& key) {
  IndexCursor& c = CursorOf(f, k);
  // An empty path, as left after the end was reported, starts again from the first item instead of
  // searching for the key.
  if (c.PathLength == 0) ResetPath(c);
  if (!c.CursorValid) {
    // A copy, so the search leaves the caller's ref alone. On a miss the path ends at the greatest
    // item below the pair and the step gives the least item above it; when nothing is below, that
    // is the first item.
    int32_t searchRef = ref;
    SearchIndexPath(f, k, key, searchRef);
    if (!EngineOK) return false;
  }
  // Cleared while stepping, so a failed page fetch leaves the next call to search from the key
  // again.
  c.CursorValid = 0;
  if (!StepForward(f, k)) return false;
  c.CursorValid = 1;
  if (c.PathLength == 0) {
    SetEngineError(kErrEndOfIndex);
    return false;
  }
  if (DeliverItem(f, k, c.Path[c.PathLength - 1], ref, key)) return true;
  c.CursorValid = 0;
  return false;
}

bool CursorPrev(EngineFile* f, int k, int32_t& ref, IFDKeyStr& key) {
  IndexCursor& c = CursorOf(f, k);
  if (c.PathLength == 0) ResetPath(c);
  if (!c.CursorValid) {
    // Away from the caller's pair: when it is gone, the item before it is the answer.
    int32_t searchRef = ref;
    const bool found = SearchIndexPath(f, k, key, searchRef);
    if (!EngineOK) return false;
    if (!found) return CursorItemBelow(f, k, ref, key);
  }
  c.CursorValid = 0;
  if (!StepBackward(f, k)) return false;
  c.CursorValid = 1;
  if (c.PathLength == 0) {
    SetEngineError(kErrStartOfIndex);
    return false;
  }
  if (DeliverItem(f, k, c.Path[c.PathLength - 1], ref, key)) return true;
  c.CursorValid = 0;
  return false;
}

bool FindPair(EngineFile* f, int k, int32_t& ref, int direction, IFDKeyStr& key) {
  int32_t foundRef = ref;
  if (SearchIndexPath(f, k, key, foundRef)) {
    const IndexCursor& c = CursorOf(f, k);
    return DeliverItem(f, k, c.Path[c.PathLength - 1], ref, key);
  }
  if (!EngineOK) return false;
  // After a miss the path is valid and ends below the pair, so CursorNext steps to the least item
  // above without searching again; a negative direction gives the item below, and 0 reports the
  // pair as missing.
  if (direction >= 1) return CursorNext(f, k, ref, key);
  if (direction < 0) return CursorItemBelow(f, k, ref, key);
  SetEngineError(kErrPairNotFound);
  return false;
}
