#include "engine/indexcheck.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/datacheck.h"
#include "engine/enginebase.h"
#include "engine/fileio.h"
#include "engine/indexpage.h"
#include "engine/layout.h"
#include "engine/pagecache.h"
#include "engine/recfile.h"

namespace {

struct Checker {
  EngineFile* F;
  int K;
  IndexFaultSink Sink;
  void* Context;
  const IndexFileCheck* How = nullptr;  // the raw check's extras; nullptr on an open engine file
  int32_t Faults = 0;

  void Report(int32_t page, int item, int32_t error, const char* format, ...)
      __attribute__((format(printf, 5, 6))) {
    ++Faults;
    if (Sink == nullptr) return;
    IndexFault fault;
    fault.KeyNr = K;
    fault.Page = page;
    fault.Item = item;
    fault.Error = error;
    va_list args;
    va_start(args, format);
    std::vsnprintf(fault.Text, sizeof fault.Text, format, args);
    va_end(args);
    Sink(Context, fault);
  }
};

// One level of the walk: a copy of the page and the next of its children to visit.
struct WalkFrame {
  int32_t Page;
  int Count;
  int Next;
  uint8_t Data[kMaxPageSize];
};

// What the walk gathers about one tree.
struct WalkState {
  WalkFrame* Frames;
  int Depth = 0;
  uint8_t* Seen;  // per page: 1 in the tree, 2 in the free chain
  int LeafDepth = 0;
  int64_t Items = 0;
  int32_t Pages = 0;
  bool HavePrevious = false;
  IFDKeyStr PreviousKey;
  int32_t PreviousRef = 0;
};

// The page as the engine sees it: the cached copy when there is one, else the file's bytes.
bool PeekPage(EngineFile* f, int k, int32_t page, uint8_t* out) {
  const PageBuffer* cached = FindCachedPage(f, k, page);
  const auto size = static_cast<uint32_t>(f->Keys[k].SlotSize);
  if (cached != nullptr) {
    std::memcpy(out, cached->Data, size);
    return true;
  }
  const SavedEngineError saved = SaveEngineError();
  const bool ok = FileRead(
      f->Index, static_cast<int64_t>(page) * f->RowSize + f->Keys[k].Cursor.KeyOffset, size, out);
  RestoreEngineError(saved);
  return ok;
}

// Pages of the index that the file really holds (row 0 is the headers).
int64_t RowsInFile(EngineFile* f) {
  int64_t size = 0;
  const SavedEngineError saved = SaveEngineError();
  const bool known = FileSize(f->Index, size);
  RestoreEngineError(saved);
  return known && f->RowSize > 0 ? size / f->RowSize - 1 : 0;
}

// Reports what is wrong with the header; true when its numbers allow the pages to be walked.
bool HeaderSound(Checker& c) {
  const KeyInfo& ki = c.F->Keys[c.K];
  const bool capacityOk = ki.ItemsPerPage >= 2 && ki.ItemsPerPage <= kDefaultItemsPerPage;
  if (!capacityOk) {
    c.Report(0, 0, kErrShortRead, "ItemsPerPage %u outside 2..62", ki.ItemsPerPage);
  }
  const bool pagesOk = ki.NumSlots >= 0 && ki.NumSlots <= c.F->NumRows;
  if (!pagesOk) {
    c.Report(0, 0, kErrShortRead, "NumPages %d outside 0..NumRows %d", ki.NumSlots, c.F->NumRows);
  }
  const bool inFile = ki.NumSlots <= RowsInFile(c.F);
  if (!inFile) {
    c.Report(0, 0, kErrShortRead, "NumPages %d beyond the end of the file", ki.NumSlots);
  }
  if (ki.Root < 0 || ki.Root > ki.NumSlots) {
    c.Report(0, 0, kErrShortRead, "Root %d outside 0..NumPages %d", ki.Root, ki.NumSlots);
  }
  if (ki.NumKeys < 0 || (ki.NumKeys == 0) != (ki.Root == 0)) {
    c.Report(0, 0, kErrShortRead, "NumKeys %d does not fit Root %d", ki.NumKeys, ki.Root);
  }
  if (ki.NumFree < 0 || ki.NumFree > ki.NumSlots) {
    c.Report(0, 0, kErrChainDamaged, "NumFree %d outside 0..NumPages", ki.NumFree);
  }
  return capacityOk && pagesOk && inFile;
}

// Checks one item against the one before it in key order.
void CheckOrder(Checker& c, WalkState& w, int32_t page, int item, const uint8_t* data) {
  const KeyInfo& ki = c.F->Keys[c.K];
  const int keyLen = ki.Cursor.KeyLen;
  const uint8_t* stored = PageItem(data, keyLen, item);
  if (ItemKey(stored)[0] > keyLen) {
    c.Report(page, item, kErrShortRead, "key length %u above %d", ItemKey(stored)[0], keyLen);
  }
  IFDKeyStr key;
  int32_t ref = 0;
  ItemToKey(stored, keyLen, ref, key);
  if (w.HavePrevious) {
    const bool dups = ki.AllowDuplicates != 0;
    if (CompareWithItem(w.PreviousKey, w.PreviousRef, dups, stored, keyLen) >= 0) {
      c.Report(page, item, kErrShortRead, "item not above the one before it in key order%s",
               dups ? " (key, Ref)" : "");
    }
  }
  w.HavePrevious = true;
  w.PreviousKey = key;
  w.PreviousRef = ref;
  ++w.Items;
  if (c.How == nullptr) return;
  if (c.How->SlotState != nullptr &&
      (ref < 1 || ref > c.How->DataSlots || c.How->SlotState[ref] != kSlotLive)) {
    c.Report(page, item, kErrIndexMustRebuild, "Ref %d is not a live record of the data file", ref);
  }
  if (c.How->Items != nullptr) c.How->Items(c.How->ItemContext, ref, key);
}

// Enters a page of the tree: range, repeat, depth, item count and leaf checks. False when the
// page is not walked.
bool EnterPage(Checker& c, WalkState& w, int32_t page, int depth) {
  const KeyInfo& ki = c.F->Keys[c.K];
  if (page < 1 || page > ki.NumSlots) {
    c.Report(page, 0, kErrShortRead, "child page %d outside 1..NumPages %d", page, ki.NumSlots);
    return false;
  }
  if (w.Seen[page] != 0) {
    c.Report(page, 0, kErrShortRead, "page reached twice (a cycle or a shared page)");
    return false;
  }
  w.Seen[page] = 1;
  if (depth > kMaxCursorDepth) {
    c.Report(page, 0, kErrShortRead, "tree deeper than %d levels", kMaxCursorDepth);
    return false;
  }
  WalkFrame& fr = w.Frames[depth - 1];
  if (!PeekPage(c.F, c.K, page, fr.Data)) {
    c.Report(page, 0, kErrShortRead, "page cannot be read");
    return false;
  }
  ++w.Pages;
  fr.Page = page;
  fr.Next = 0;
  fr.Count = PageItemCount(fr.Data);
  if (fr.Count > ki.ItemsPerPage) {
    c.Report(page, 0, kErrShortRead, "ItemCount %d above ItemsPerPage %u", fr.Count,
             ki.ItemsPerPage);
    fr.Count = ki.ItemsPerPage;
  }
  if (fr.Count == 0) c.Report(page, 0, kErrShortRead, "page without items");
  if (depth > 1 && fr.Count < ki.ItemsPerPage / 2) {
    c.Report(page, 0, kErrShortRead, "ItemCount %d below the minimum fill %d", fr.Count,
             ki.ItemsPerPage / 2);
  }
  const int keyLen = ki.Cursor.KeyLen;
  const bool leaf = PageLeftChild(fr.Data) == 0;
  for (int i = 1; i <= fr.Count; ++i) {
    if ((PageChildAt(fr.Data, keyLen, i) == 0) != leaf) {
      c.Report(page, i, kErrShortRead, "leaf and inner children mixed in one page");
    }
  }
  if (leaf) {
    if (w.LeafDepth == 0) w.LeafDepth = depth;
    if (w.LeafDepth != depth) {
      c.Report(page, 0, kErrShortRead, "leaf on level %d, others on level %d", depth, w.LeafDepth);
    }
  }
  return true;
}

// In-order walk: child 0, item 1, child 1, item 2, ... for every page, without recursion.
void WalkTree(Checker& c, WalkState& w) {
  const KeyInfo& ki = c.F->Keys[c.K];
  const int keyLen = ki.Cursor.KeyLen;
  if (ki.Root == 0 || !EnterPage(c, w, ki.Root, 1)) return;
  w.Depth = 1;
  while (w.Depth > 0) {
    WalkFrame& fr = w.Frames[w.Depth - 1];
    if (fr.Next > fr.Count) {
      --w.Depth;
      continue;
    }
    const int i = fr.Next++;
    if (i > 0) CheckOrder(c, w, fr.Page, i, fr.Data);
    const int32_t child = PageChildAt(fr.Data, keyLen, i);
    if (child != 0 && EnterPage(c, w, child, w.Depth + 1)) ++w.Depth;
  }
  if (w.Items != ki.NumKeys) {
    c.Report(0, 0, kErrShortRead, "NumKeys %d, but the tree holds %lld items", ki.NumKeys,
             static_cast<long long>(w.Items));
  }
}

// Follows the free chain: every link inside the pages, no page twice or in the tree, NumFree long.
int32_t WalkFreeChain(Checker& c, WalkState& w) {
  const KeyInfo& ki = c.F->Keys[c.K];
  int32_t length = 0;
  for (int32_t p = ki.FirstFree; p != -1;) {
    if (p < 1 || p > ki.NumSlots) {
      c.Report(p, 0, kErrChainDamaged, "free chain link %d outside 1..NumPages", p);
      return length;
    }
    if (w.Seen[p] != 0) {
      c.Report(p, 0, kErrChainDamaged, "free page %s",
               w.Seen[p] == 1 ? "is in the tree" : "reached twice");
      return length;
    }
    w.Seen[p] = 2;
    ++length;
    uint8_t link[4];
    const SavedEngineError saved = SaveEngineError();
    const bool read =
        FileRead(c.F->Index, static_cast<int64_t>(p) * c.F->RowSize + ki.Cursor.KeyOffset, 4, link);
    RestoreEngineError(saved);
    if (!read) {
      c.Report(p, 0, kErrChainDamaged, "free page cannot be read");
      return length;
    }
    p = GetI32(link);
  }
  if (length != ki.NumFree) {
    c.Report(0, 0, kErrChainDamaged, "NumFree %d, but the chain holds %d pages", ki.NumFree,
             length);
  }
  return length;
}

void CheckOneIndex(Checker& c) {
  if (!HeaderSound(c)) return;
  const KeyInfo& ki = c.F->Keys[c.K];
  WalkState w;
  w.Frames = static_cast<WalkFrame*>(EngineAlloc(sizeof(WalkFrame) * kMaxCursorDepth));
  w.Seen = static_cast<uint8_t*>(EngineAllocZeroed(static_cast<size_t>(ki.NumSlots) + 1));
  if (w.Frames != nullptr && w.Seen != nullptr) {
    WalkTree(c, w);
    if (c.How != nullptr && c.How->Summaries != nullptr) c.How->Summaries[c.K].Height = w.LeafDepth;
    const int32_t free = WalkFreeChain(c, w);
    if (w.Pages + free != ki.NumSlots) {
      c.Report(0, 0, kErrShortRead, "%d pages in the tree and %d free, but NumPages is %d", w.Pages,
               free, ki.NumSlots);
    }
  } else {
    c.Report(0, 0, kErrRebuildNoMem, "no memory for the check");
  }
  EngineFree(w.Frames);
  EngineFree(w.Seen);
}

// The row count and row size against the index headers, and the file length against both.
void CheckRows(Checker& c) {
  EngineFile* f = c.F;
  int32_t maxPages = 0;
  int32_t rowSize = 0;
  for (int k = 1; k <= f->NumKeys; ++k) {
    if (f->Keys[k].NumSlots > maxPages) maxPages = f->Keys[k].NumSlots;
    rowSize += f->Keys[k].SlotSize;
  }
  if (f->NumKeys == 0) return;
  if (f->NumRows != maxPages) {
    c.Report(0, 0, kErrShortRead, "NumRows %d, but the largest NumPages is %d", f->NumRows,
             maxPages);
  }
  if (rowSize != f->RowSize) {
    c.Report(0, 0, kErrShortRead, "RowSize %d is not the sum %d of the page sizes", f->RowSize,
             rowSize);
  }
  int64_t size = 0;
  const SavedEngineError saved = SaveEngineError();
  const bool known = FileSize(f->Index, size);
  RestoreEngineError(saved);
  const int64_t needed = (static_cast<int64_t>(f->NumRows) + 1) * f->RowSize;
  if (!known || size < needed) {
    c.Report(0, 0, kErrShortRead, "index file holds %lld bytes, %lld needed",
             static_cast<long long>(size), static_cast<long long>(needed));
  }
}

// Reads the header of index k at `offset` of row 0 into its KeyInfo as an open would, reporting
// what keeps the index from being walked. False when later offsets cannot be trusted.
bool ReadRawHeader(Checker& c, int k, int32_t offset) {
  EngineFile* f = c.F;
  IndexSummary unused;
  IndexSummary& s = c.How->Summaries != nullptr ? c.How->Summaries[k] : unused;
  uint8_t raw[kIndexHeaderSize];
  const SavedEngineError saved = SaveEngineError();
  const bool read = FileRead(f->Index, offset, kIndexHeaderSize, raw);
  RestoreEngineError(saved);
  if (!read) {
    c.Report(0, 0, kErrShortRead, "header at offset %d beyond the end of the file", offset);
    return false;
  }
  s.HeaderRead = true;
  s.Header = DecodeIndexHeader(raw);
  s.HeaderError = DeriveKeyLen(s.Header.PageSize, s.Header.ItemsPerPage, s.KeyLen);
  if (s.HeaderError != 0) {
    c.Report(0, 0, s.HeaderError, "PageSize %d does not fit ItemsPerPage %u (no key length 1..%d)",
             s.Header.PageSize, s.Header.ItemsPerPage, kMaxKeyLen);
    s.KeyLen = 0;
    return false;
  }
  KeyInfo& ki = f->Keys[k];
  ki.NumKeys = s.Header.NumKeys;
  ki.FirstFree = s.Header.FirstFree;
  ki.NumFree = s.Header.NumFree;
  ki.NumSlots = s.Header.NumPages;
  ki.SlotSize = s.Header.PageSize;
  ki.Root = s.Header.Root;
  ki.ItemsPerPage = s.Header.ItemsPerPage;
  ki.AllowDuplicates = s.Header.AllowDuplicates;
  ki.Cursor.KeyLen = static_cast<uint8_t>(s.KeyLen);
  ki.Cursor.KeyOffset = offset;
  return true;
}

// Row 0 of a raw index file: every header in turn, the row size and the row count.
bool ReadRawHeaders(Checker& c) {
  EngineFile* f = c.F;
  f->RowSize = 0;
  f->NumRows = 0;
  for (int k = 1; k <= f->NumKeys; ++k) {
    c.K = k;
    if (!ReadRawHeader(c, k, f->RowSize)) return false;
    f->RowSize += f->Keys[k].SlotSize;
    if (f->Keys[k].NumSlots > f->NumRows) f->NumRows = f->Keys[k].NumSlots;
  }
  c.K = 0;
  return true;
}

void CheckRawFile(Checker& c) {
  if (!ReadRawHeaders(c)) return;
  const int only = c.How->OnlyKey;
  if (only == 0) CheckRows(c);
  for (int k = 1; k <= c.F->NumKeys; ++k) {
    if (only != 0 && k != only) continue;
    c.K = k;
    CheckOneIndex(c);
  }
}

}  // namespace

int32_t CheckIndex(EngineFile* f, int keyNr, IndexFaultSink sink, void* context) {
  if (!EngineEnter(f, kReadAccess, keyNr)) return 0;
  Checker c{f, keyNr, sink, context};
  CheckOneIndex(c);
  return c.Faults;
}

int32_t CheckIndexFile(EngineFile* f, IndexFaultSink sink, void* context) {
  if (!EngineEnter(f)) return 0;
  Checker c{f, 0, sink, context};
  CheckRows(c);
  for (int k = 1; k <= f->NumKeys; ++k) {
    c.K = k;
    CheckOneIndex(c);
  }
  return c.Faults;
}

int32_t CheckIndexFileBytes(FileHandle& index, const IndexFileCheck& how, IndexFaultSink sink,
                            void* context) {
  // A scratch engine file that is never opened or listed: it only carries the handle and the
  // decoded headers into the checks that an open engine file goes through. The page cache holds
  // no buffer of it, so every page comes from the file.
  EngineFile* f = EngineNew<EngineFile>();
  const int numKeys = how.NumKeys < 0 ? 0 : (how.NumKeys > kMaxKeys ? kMaxKeys : how.NumKeys);
  KeyInfo* keys =
      f == nullptr ? nullptr : EngineNewArray<KeyInfo>(static_cast<size_t>(numKeys) + 1);
  Checker c{f, 0, sink, context, &how};
  if (keys == nullptr) {
    c.Report(0, 0, kErrRebuildNoMem, "no memory for the check");
  } else {
    f->Index = BorrowHandle(index);
    f->NumKeys = static_cast<uint8_t>(numKeys);
    f->Keys = keys;
    CheckRawFile(c);
    EngineDeleteArray(keys);
  }
  EngineDelete(f);
  return c.Faults;
}
