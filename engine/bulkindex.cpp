#include "engine/bulkindex.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/besidethread.h"
#include "engine/enginebase.h"
#include "engine/fileio.h"
#include "engine/layout.h"
#include "engine/recfile.h"

namespace {

// Rows written per write call: about a megabyte.
constexpr int64_t kRowBytesPerWrite = 1 << 20;

// Equal keys in Ref order, as the signed difference that the engine's search takes.
int CompareRefs(int32_t a, int32_t b) {
  const auto diff = static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  return diff < 0 ? -1 : (diff > 0 ? 1 : 0);
}

int CompareItems(const uint8_t* a, const uint8_t* b, int keyLen, bool useRef) {
  const int aLen = std::min<int>(ItemKey(a)[0], keyLen);
  const int bLen = std::min<int>(ItemKey(b)[0], keyLen);
  const int c = CompareKeyBytes(ItemKey(a) + 1, aLen, ItemKey(b) + 1, bLen);
  return c != 0 || !useRef ? c : CompareRefs(ItemRef(a), ItemRef(b));
}

// The pages of one index, numbered from 1 (leaves first, the root last), in one buffer of
// PageSize bytes each.
struct BuiltTree {
  LargeBuffer Pages;
  int32_t Count = 0;
  int32_t Root = 0;
};

// One level of the tree: its items (in stored form, their Child fields set here) and the pages of
// the level below (none for the leaves). The items between the level's pages go up into `up`,
// and the level's page numbers into `upChildren`.
struct LevelInput {
  const std::vector<const uint8_t*>* Items;
  const std::vector<int32_t>* Children;
};

class TreeBuilder {
 public:
  TreeBuilder(int keyLen, int capacity, int32_t pageSize)
      : keyLen_(keyLen), capacity_(capacity), pageSize_(pageSize) {}

  BuiltTree Build(std::vector<const uint8_t*> items) {
    std::vector<int32_t> children;
    while (!items.empty()) {
      std::vector<const uint8_t*> up;
      std::vector<int32_t> upChildren;
      BuildLevel(items, children, up, upChildren);
      if (upChildren.size() == 1) {
        tree_.Root = upChildren[0];
        break;
      }
      items.swap(up);
      children.swap(upChildren);
    }
    return std::move(tree_);
  }

 private:
  uint8_t* NewPage() {
    tree_.Count += 1;
    return tree_.Pages.GrowZeroed(static_cast<size_t>(pageSize_));
  }

  void BuildLevel(const std::vector<const uint8_t*>& items, const std::vector<int32_t>& children,
                  std::vector<const uint8_t*>& up, std::vector<int32_t>& upChildren) {
    const auto n = static_cast<int32_t>(items.size());
    const BulkLevel plan = PlanBulkLevel(n, capacity_, BulkPageFill(capacity_));
    const int itemSize = keyLen_ + kItemFixedSize;
    const bool leaves = children.empty();
    int32_t next = 0;
    for (int32_t p = 0; p < plan.Pages; ++p) {
      const int32_t count = plan.PerPage + (p < plan.Extra ? 1 : 0);
      uint8_t* page = NewPage();
      SetPageItemCount(page, static_cast<uint16_t>(count));
      SetPageLeftChild(page, leaves ? 0 : children[next]);
      for (int32_t i = 1; i <= count; ++i, ++next) {
        uint8_t* item = PageItem(page, keyLen_, i);
        std::memcpy(item, items[next], static_cast<size_t>(itemSize));
        SetItemChild(item, leaves ? 0 : children[next + 1]);
      }
      upChildren.push_back(tree_.Count);
      if (p + 1 < plan.Pages) up.push_back(items[next++]);
    }
  }

  int keyLen_;
  int capacity_;
  int32_t pageSize_;
  BuiltTree tree_;
};

// Whether the items of every index fit it: its key length, a usable page capacity, and distinct
// keys where the index takes no duplicates.
bool ItemsFit(const EngineFile* f, const std::vector<BulkItems>& items) {
  if (items.size() < static_cast<size_t>(f->NumKeys) + 1) return false;
  for (int k = 1; k <= f->NumKeys; ++k) {
    const KeyInfo& ki = f->Keys[k];
    if (items[k].KeyLen() != ki.Cursor.KeyLen || ki.ItemsPerPage < 2 ||
        ki.ItemsPerPage > kDefaultItemsPerPage) {
      return false;
    }
  }
  return true;
}

bool HasEqualKeys(const BulkItems& items, const std::vector<int32_t>& order) {
  for (size_t i = 1; i < order.size(); ++i) {
    if (CompareItems(items.At(order[i - 1]), items.At(order[i]), items.KeyLen(), false) == 0) {
      return true;
    }
  }
  return false;
}

// Sorts the items of every index into `orders`, the indexes shared out between this thread and one
// more: the sorts are most of a bulk build, and each reads nothing but its own items. False when
// an index without duplicates holds a key twice.
bool SortAllItems(const EngineFile* f, const std::vector<BulkItems>& items,
                  std::vector<std::vector<int32_t>>& orders) {
  std::atomic<int> next{1};
  std::atomic<bool> repeated{false};
  const auto sortSome = [&]() {
    for (int k = next++; k <= f->NumKeys; k = next++) {
      const bool dups = f->Keys[k].AllowDuplicates != 0;
      orders[k] = items[k].SortedOrder(dups);
      if (!dups && HasEqualKeys(items[k], orders[k])) repeated = true;
    }
  };
  RunBeside(sortSome, sortSome);
  return !repeated;
}

bool IndexesEmpty(const EngineFile* f) {
  if (f->NumRows != 0) return false;
  for (int k = 1; k <= f->NumKeys; ++k) {
    const KeyInfo& ki = f->Keys[k];
    if (ki.Root != 0 || ki.NumSlots != 0 || ki.NumKeys != 0 || ki.FirstFree != -1) return false;
  }
  return true;
}

// Writes rows 1..rows of the index file: page r of every index at its offset, zeros where an
// index has fewer pages.
bool WriteRows(EngineFile* f, const std::vector<BuiltTree>& trees, int32_t rows) {
  const int64_t rowSize = f->RowSize;
  const int32_t perWrite =
      static_cast<int32_t>(std::max<int64_t>(1, kRowBytesPerWrite / std::max<int64_t>(1, rowSize)));
  std::vector<uint8_t> chunk(static_cast<size_t>(perWrite) * rowSize);
  for (int32_t first = 1; first <= rows; first += perWrite) {
    const int32_t count = std::min(perWrite, rows - first + 1);
    std::fill(chunk.begin(), chunk.end(), 0);
    for (int32_t r = 0; r < count; ++r) {
      uint8_t* row = chunk.data() + static_cast<size_t>(r) * rowSize;
      for (int k = 1; k <= f->NumKeys; ++k) {
        const BuiltTree& t = trees[k];
        if (first + r > t.Count) continue;
        const auto size = static_cast<size_t>(f->Keys[k].SlotSize);
        std::memcpy(row + f->Keys[k].Cursor.KeyOffset,
                    t.Pages.Data() + static_cast<size_t>(first + r - 1) * size, size);
      }
    }
    if (!FileWrite(f->Index, rowSize * first, static_cast<uint32_t>(count * rowSize),
                   chunk.data())) {
      return false;
    }
  }
  return true;
}

void TakeTrees(EngineFile* f, const std::vector<BuiltTree>& trees,
               const std::vector<BulkItems>& items, int32_t rows) {
  for (int k = 1; k <= f->NumKeys; ++k) {
    KeyInfo& ki = f->Keys[k];
    ki.NumSlots = trees[k].Count;
    ki.Root = trees[k].Root;
    ki.NumKeys = items[k].Count();
    ki.FirstFree = -1;
    ki.NumFree = 0;
    ki.Cursor.CursorValid = 0;
    ki.HeaderDirty = 1;
  }
  f->NumRows = rows;
}

}  // namespace

int BulkItems::ItemSize() const {
  return keyLen_ + kItemFixedSize;
}

bool BulkItems::Add(int32_t ref, const IFDKeyStr& key) {
  const int len = key.Len > kKeyStrMax ? kKeyStrMax : key.Len;
  if (len > keyLen_) {
    SetEngineError(kErrKeyTooLong);
    return false;
  }
  uint8_t* item = bytes_.GrowZeroed(static_cast<size_t>(ItemSize()));
  SetItemRef(item, ref);
  ItemKey(item)[0] = static_cast<uint8_t>(len);
  std::memcpy(ItemKey(item) + 1, key.Chars, static_cast<size_t>(len));
  return true;
}

void BulkItems::DropFrom(int32_t ref) {
  DropIf([ref](int32_t r) { return r >= ref; });
}

void BulkItems::DropRefs(const std::vector<uint8_t>& dropped) {
  DropIf([&dropped](int32_t r) {
    return r >= 0 && static_cast<size_t>(r) < dropped.size() && dropped[r] != 0;
  });
}

namespace {

// The first sixteen key bytes as two numbers that order as the bytes do (missing bytes as zeros),
// with what decides between equal keys: most comparisons of a sort end on them, without a look at
// the items, which lie all over memory.
struct SortEntry {
  uint64_t Lead[2];
  int32_t Ref;
  int32_t Item;
  uint8_t Len;
};
constexpr int kLeadBytes = 16;

SortEntry MakeSortEntry(const uint8_t* item, int32_t i, int keyLen) {
  SortEntry e{
      {0, 0}, ItemRef(item), i, static_cast<uint8_t>(std::min<int>(ItemKey(item)[0], keyLen))};
  for (int b = 0; b < kLeadBytes; ++b) {
    uint64_t& lead = e.Lead[b / 8];
    lead = (lead << 8) | (b < e.Len ? ItemKey(item)[1 + b] : 0);
  }
  return e;
}

}  // namespace

std::vector<int32_t> BulkItems::SortedOrder(bool useRef) const {
  std::vector<SortEntry> entries(static_cast<size_t>(Count()));
  for (int32_t i = 0; i < Count(); ++i) entries[i] = MakeSortEntry(At(i), i, keyLen_);
  const auto less = [this, useRef](const SortEntry& a, const SortEntry& b) {
    if (a.Lead[0] != b.Lead[0]) return a.Lead[0] < b.Lead[0];
    if (a.Lead[1] != b.Lead[1]) return a.Lead[1] < b.Lead[1];
    int c = 0;
    if (a.Len <= kLeadBytes && b.Len <= kLeadBytes) {
      // Both keys whole in the leads: equal leads mean equal bytes, and the shorter key first.
      c = a.Len < b.Len ? -1 : (a.Len > b.Len ? 1 : 0);
      if (c == 0 && useRef) c = CompareRefs(a.Ref, b.Ref);
    } else {
      c = CompareItems(At(a.Item), At(b.Item), keyLen_, useRef);
    }
    return c != 0 ? c < 0 : a.Item < b.Item;
  };
  // Items usually arrive in key order already (a running number, or a list sorted by it).
  if (!std::is_sorted(entries.begin(), entries.end(), less)) {
    std::sort(entries.begin(), entries.end(), less);
  }
  std::vector<int32_t> order(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].Item;
  return order;
}

BulkLevel PlanBulkLevel(int32_t n, int capacity, int fill) {
  BulkLevel plan;
  if (n <= 0) return plan;
  if (n <= capacity) return {1, n, 0};
  const int64_t slots = static_cast<int64_t>(n) + 1;  // each page takes its items and one above
  int64_t pages = (slots + fill) / (fill + 1);
  const int minFill = capacity / 2;
  while (pages > 1 && slots < static_cast<int64_t>(minFill + 1) * pages) --pages;
  const int64_t onPages = n - (pages - 1);
  plan.Pages = static_cast<int32_t>(pages);
  plan.PerPage = static_cast<int32_t>(onPages / pages);
  plan.Extra = static_cast<int32_t>(onPages % pages);
  return plan;
}

int BulkPageFill(int capacity) {
  const int fill = capacity - capacity / 10;
  return std::max(fill, capacity / 2);
}

void BulkBuildIndexes(EngineFile* f, const std::vector<BulkItems>& items) {
  if (!EngineEnter(f, kChangeAccess)) return;
  if (!IndexesEmpty(f) || !ItemsFit(f, items)) {
    SetEngineError(kErrIndexMustRebuild);
    return;
  }
  std::vector<std::vector<int32_t>> orders(static_cast<size_t>(f->NumKeys) + 1);
  if (!SortAllItems(f, items, orders)) {
    SetEngineError(kErrDuplicateKey);
    return;
  }
  if (!BeginUpdate(f)) {
    EngineLeave(f);
    return;
  }
  std::vector<BuiltTree> trees(static_cast<size_t>(f->NumKeys) + 1);
  int32_t rows = 0;
  for (int k = 1; k <= f->NumKeys; ++k) {
    const KeyInfo& ki = f->Keys[k];
    const BulkItems& its = items[k];
    const std::vector<int32_t>& order = orders[k];
    std::vector<const uint8_t*> sorted;
    sorted.reserve(order.size());
    for (const int32_t i : order) sorted.push_back(its.At(i));
    trees[k] = TreeBuilder(ki.Cursor.KeyLen, ki.ItemsPerPage, ki.SlotSize).Build(std::move(sorted));
    rows = std::max(rows, trees[k].Count);
  }
  if (!WriteRows(f, trees, rows)) {
    f->IndexSuspect = 1;  // rows may be half written: the flag stays set
    EngineLeave(f);
    return;
  }
  TakeTrees(f, trees, items, rows);
  EngineLeave(f);
}

namespace {
bool g_bulkBuilding = true;
}  // namespace

void SetBulkIndexBuilding(bool on) {
  g_bulkBuilding = on;
}

bool BulkIndexBuilding() {
  return g_bulkBuilding;
}
