// Inserting an item into an index: descend to the leaf, place the item there, and hand a
// promoted item up whenever a full page has to split. A full page first tries to pass items to
// a neighbour with room (a rotation through the parent), which keeps pages fuller and the tree
// lower than splitting at once would.
#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/indexpage.h"
#include "engine/itemrun.h"
#include "engine/journal.h"
#include "engine/pagealloc.h"

namespace {

enum class Outcome { kFailed, kDone, kGrow, kDuplicate, kNoRoom };

// A page on the way down: Page, the child at position Slot of Parent (0: the root), Depth levels
// below the root.
struct Step {
  int32_t Page = 0;
  int32_t Parent = 0;
  int Slot = 0;
  int Depth = 0;
};

struct Insertion {
  EngineFile* F;
  int K;
  int KeyLen;
  int Capacity;  // ItemsPerPage
  bool UseRef;
  IFDKeyStr Key;
  int32_t Ref;
  IndexItem Up;                     // the item handed up to the parent (on kGrow)
  Step Path[kMaxCursorDepth] = {};  // the pages of the descent, for the depth check
};

// Where the item s.Up goes: after item After of page Page, which is the child at position Slot of
// page Parent (Parent 0: Page is the root).
struct Place {
  int32_t Page = 0;
  int After = 0;
  int32_t Parent = 0;
  int Slot = 0;
};

// The items of page `page` with `v` placed after its item h.
void AppendWithItem(ItemRun& run, const uint8_t* page, int keyLen, int h, const uint8_t* v) {
  run.AppendPage(page, keyLen, 1, h);
  run.Append(v);
  run.AppendPage(page, keyLen, h + 1, PageItemCount(page));
}

Outcome DamagedTree() {
  SetEngineError(kErrShortRead);
  return Outcome::kFailed;
}

// Passes items between full page P (at position j of parent A) and a neighbour S with room, with
// the new item placed after P's item h. P keeps the larger half.
Outcome Rotate(Insertion& s, const Place& at) {
  const int32_t p = at.Page;
  const int h = at.After;
  const int32_t a = at.Parent;
  const int j = at.Slot;
  PageBuffer* ab = FetchIndexPage(s.F, s.K, a);
  if (ab == nullptr) return Outcome::kFailed;
  const int parentCount = PageItemCount(ab->Data);
  const bool neighbourRight = j < parentCount;
  if (!neighbourRight && j == 0) return Outcome::kNoRoom;
  const int sep = neighbourRight ? j + 1 : j;
  const int32_t n = PageChildAt(ab->Data, s.KeyLen, neighbourRight ? j + 1 : j - 1);
  PageBuffer* nb = FetchIndexPage(s.F, s.K, n);
  if (nb == nullptr) return Outcome::kFailed;
  if (PageItemCount(nb->Data) >= s.Capacity) return Outcome::kNoRoom;
  PageBuffer* pb = FetchIndexPage(s.F, s.K, p);
  if (pb == nullptr) return Outcome::kFailed;
  if (n == p || n == a || p == a) return DamagedTree();

  PageBuffer* lb = neighbourRight ? pb : nb;
  PageBuffer* rb = neighbourRight ? nb : pb;
  ItemRun run(s.KeyLen);
  if (neighbourRight) {
    AppendWithItem(run, pb->Data, s.KeyLen, h, s.Up.Bytes);
  } else {
    run.AppendPage(nb->Data, s.KeyLen, 1, PageItemCount(nb->Data));
  }
  run.Append(PageItem(ab->Data, s.KeyLen, sep));
  SetItemChild(run.At(run.Count - 1), PageLeftChild(rb->Data));
  if (neighbourRight) {
    run.AppendPage(nb->Data, s.KeyLen, 1, PageItemCount(nb->Data));
  } else {
    AppendWithItem(run, pb->Data, s.KeyLen, h, s.Up.Bytes);
  }
  const int stay = run.Count - 1;
  const int pKeeps = (stay + 1) / 2;
  const int leftCount = neighbourRight ? pKeeps : stay - pKeeps;

  MarkPageDirty(ab);
  MarkPageDirty(lb);
  MarkPageDirty(rb);
  uint8_t* newSep = run.At(leftCount);
  run.DealTo(lb->Data, s.KeyLen, 0, leftCount);
  SetPageLeftChild(rb->Data, ItemChild(newSep));
  run.DealTo(rb->Data, s.KeyLen, leftCount + 1, stay - leftCount);
  SetItemChild(newSep, rb->PageNr);
  std::memcpy(PageItem(ab->Data, s.KeyLen, sep), newSep, static_cast<size_t>(run.Size));
  return Outcome::kDone;
}

// Splits full page P with the new item after its item h: the lower half stays, the middle item
// goes up, the upper half moves to a new page.
Outcome Split(Insertion& s, const Place& at) {
  const int32_t p = at.Page;
  const int h = at.After;
  int32_t q = 0;
  PageBuffer* qb = AllocateIndexPage(s.F, s.K, q);
  if (qb == nullptr) return Outcome::kFailed;
  PageBuffer* pb = FetchIndexPage(s.F, s.K, p);
  if (pb == nullptr) return Outcome::kFailed;
  ItemRun run(s.KeyLen);
  AppendWithItem(run, pb->Data, s.KeyLen, h, s.Up.Bytes);
  const int keep = s.Capacity / 2;
  MarkPageDirty(pb);
  MarkPageDirty(qb);
  run.DealTo(pb->Data, s.KeyLen, 0, keep);
  uint8_t* middle = run.At(keep);
  SetPageLeftChild(qb->Data, ItemChild(middle));
  run.DealTo(qb->Data, s.KeyLen, keep + 1, run.Count - keep - 1);
  SetItemChild(middle, q);
  std::memcpy(s.Up.Bytes, middle, static_cast<size_t>(run.Size));
  return Outcome::kGrow;
}

// Places s.Up at `at`. A full page first passes items to a neighbour with room (only a page with a
// parent has neighbours), and splits when none has room.
Outcome PlaceItem(Insertion& s, const Place& at) {
  PageBuffer* pb = FetchIndexPage(s.F, s.K, at.Page);
  if (pb == nullptr) return Outcome::kFailed;
  const int count = PageItemCount(pb->Data);
  if (count < s.Capacity) {
    MarkPageDirty(pb);
    OpenItemGap(pb->Data, s.KeyLen, at.After);
    std::memcpy(PageItem(pb->Data, s.KeyLen, at.After + 1), s.Up.Bytes,
                static_cast<size_t>(s.KeyLen + kItemFixedSize));
    SetPageItemCount(pb->Data, static_cast<uint16_t>(count + 1));
    return Outcome::kDone;
  }
  if (at.Parent != 0) {
    const Outcome r = Rotate(s, at);
    if (r != Outcome::kNoRoom) return r;
  }
  return Split(s, at);
}

// Whether the full page of step t would hand an item up: a root always does, any other page when
// its neighbour for a rotation has no room either (the choice of neighbour follows Rotate).
bool StepWouldGrow(Insertion& s, const Step& t, bool& grows) {
  const PageBuffer* pb = FetchIndexPage(s.F, s.K, t.Page);
  if (pb == nullptr) return false;
  grows = PageItemCount(pb->Data) >= s.Capacity;
  if (!grows || t.Parent == 0) return true;
  const PageBuffer* ab = FetchIndexPage(s.F, s.K, t.Parent);
  if (ab == nullptr) return false;
  const bool neighbourRight = t.Slot < PageItemCount(ab->Data);
  if (!neighbourRight && t.Slot == 0) return true;
  const int32_t n = PageChildAt(ab->Data, s.KeyLen, neighbourRight ? t.Slot + 1 : t.Slot - 1);
  const PageBuffer* nb = FetchIndexPage(s.F, s.K, n);
  if (nb == nullptr) return false;
  grows = PageItemCount(nb->Data) >= s.Capacity;
  return true;
}

// A tree as deep as a cursor's path may not grow another level: no search could reach its
// leaves. Checked before anything changes, so a refused insert leaves the index as it was.
Outcome CheckRoomForDepth(Insertion& s) {
  for (int level = kMaxCursorDepth - 1; level >= 0; --level) {
    bool grows = false;
    if (!StepWouldGrow(s, s.Path[level], grows)) return Outcome::kFailed;
    if (!grows) return Outcome::kGrow;
  }
  SetEngineError(kErrIndexTooDeep);
  return Outcome::kFailed;
}

Outcome InsertBelow(Insertion& s, const Step& at) {
  if (at.Page == 0) {
    if (at.Depth == kMaxCursorDepth && CheckRoomForDepth(s) != Outcome::kGrow) {
      return Outcome::kFailed;
    }
    MakeItem(s.Up, s.Ref, 0, s.Key);
    return Outcome::kGrow;
  }
  if (at.Depth >= kMaxCursorDepth) return DamagedTree();
  s.Path[at.Depth] = at;
  const PageBuffer* pb = FetchIndexPage(s.F, s.K, at.Page);
  if (pb == nullptr) return Outcome::kFailed;
  const PageSearch found = SearchPage(pb->Data, s.KeyLen, s.Key, s.Ref, s.UseRef);
  if (found.Found) return Outcome::kDuplicate;
  const int32_t child = PageChildAt(pb->Data, s.KeyLen, found.Hi);
  const Outcome r =
      InsertBelow(s, {.Page = child, .Parent = at.Page, .Slot = found.Hi, .Depth = at.Depth + 1});
  if (r != Outcome::kGrow) return r;
  return PlaceItem(s, {.Page = at.Page, .After = found.Hi, .Parent = at.Parent, .Slot = at.Slot});
}

// The item handed up from the root becomes the only item of a new root.
Outcome GrowRoot(Insertion& s) {
  int32_t r = 0;
  PageBuffer* rb = AllocateIndexPage(s.F, s.K, r);
  if (rb == nullptr) return Outcome::kFailed;
  MarkPageDirty(rb);
  SetPageItemCount(rb->Data, 1);
  SetPageLeftChild(rb->Data, s.F->Keys[s.K].Root);
  std::memcpy(PageItem(rb->Data, s.KeyLen, 1), s.Up.Bytes,
              static_cast<size_t>(s.KeyLen + kItemFixedSize));
  MarkIndexHeaderDirty(s.F, s.K);
  s.F->Keys[s.K].Root = r;
  return Outcome::kDone;
}

}  // namespace

void InsertIndexKey(EngineFile* f, int keyNr, int32_t ref, const IFDKeyStr& key) {
  if (!EngineEnter(f, kChangeAccess, keyNr) || !IndexUsable(f, keyNr)) return;
  KeyInfo& ki = f->Keys[keyNr];
  Insertion s{.F = f,
              .K = keyNr,
              .KeyLen = IndexKeyLen(f, keyNr),
              .Capacity = ki.ItemsPerPage,
              .UseRef = ki.AllowDuplicates != 0,
              .Key = CutKey(key),
              .Ref = ref,
              .Up = {}};
  if (s.Key.Len > s.KeyLen) {
    SetEngineError(kErrKeyTooLong);
    return;
  }
  if (!BeginUpdate(f)) {
    EngineLeave(f);
    return;
  }
  if (f->JournalMode) JournalBeginOperation(f, keyNr);
  ki.Cursor.CursorValid = 0;
  Outcome r = InsertBelow(s, {.Page = ki.Root});
  if (r == Outcome::kGrow) r = GrowRoot(s);
  if (r == Outcome::kDone) {
    MarkIndexHeaderDirty(f, keyNr);
    ki.NumKeys += 1;
  } else if (r == Outcome::kDuplicate) {
    SetEngineError(kErrDuplicateKey);
  } else if (!f->JournalMode && EngineError != kErrIndexTooDeep) {
    f->IndexSuspect = 1;  // pages may have changed; nothing undoes them
  }
  if (f->JournalMode)
    FinishJournaledIndexChange(f, keyNr, r == Outcome::kDone, kErrInsertKeyUndone);
  EngineLeave(f);
}
