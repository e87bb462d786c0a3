// Shapes of the B-tree after insertions and removals: splits, rotations, merges, page reuse and
// file growth.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/recfile.h"
#include "tests/support/indexsupport.h"
#include "tests/support/testsupport.h"

namespace {

std::string Num(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", i);
  return buf;
}

class BTree : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CreateIndexedFile(name_, {{4, false}, {6, true}});
    f_ = OpenIndexedFile(name_);
    ASSERT_NE(f_, nullptr);
  }
  void Insert(int i, int k = 1) {
    InsertIndexKey(f_, k, i, Key(Num(i)));
    ASSERT_TRUE(EngineOK) << i << " " << EngineError;
  }
  void Remove(int i, int k = 1) {
    RemoveIndexKey(f_, k, i, Key(Num(i)));
    ASSERT_TRUE(EngineOK) << i << " " << EngineError;
  }
  const KeyInfo& Index(int k = 1) const { return f_->Keys[k]; }
  int Count(int32_t page) { return PageCount(f_, 1, page); }
  // Root with one item over two leaves: keys 10, 20, ..., 630; the separator is 320.
  void TwoLeaves() {
    for (int i = 1; i <= 63; ++i) Insert(i * 10);
    ASSERT_EQ(Index().NumSlots, 3);
  }

  std::string name_ = dir_.File("TREE");
  EngineFile* f_ = nullptr;
};

TEST_F(BTree, SixtyThirdKeySplitsTheRootIntoTwoHalves) {
  for (int i = 1; i <= 62; ++i) Insert(i * 10);
  EXPECT_EQ(Index().NumSlots, 1);
  EXPECT_EQ(Index().Root, 1);
  EXPECT_EQ(Count(1), 62);
  Insert(630);
  EXPECT_EQ(Index().NumSlots, 3);
  const int32_t root = Index().Root;
  EXPECT_EQ(root, 3);
  EXPECT_EQ(Count(root), 1);
  EXPECT_EQ(Count(ChildOf(f_, 1, root, 0)), 31);
  EXPECT_EQ(Count(ChildOf(f_, 1, root, 1)), 31);
  EXPECT_EQ(Index().NumKeys, 63);
  EXPECT_EQ(IndexFaults(f_), std::vector<std::string>{});
}

TEST_F(BTree, FullLeafPassesItemsToItsRightNeighbour) {
  TwoLeaves();
  for (int i = 64; i <= 72; ++i) Insert(i * 10);     // right leaf: 40 items
  for (int i = 1; i <= 31; ++i) Insert(i * 10 + 1);  // left leaf: full
  const int32_t root = Index().Root;
  const int32_t left = ChildOf(f_, 1, root, 0), right = ChildOf(f_, 1, root, 1);
  ASSERT_EQ(Count(left), 62);
  ASSERT_EQ(Count(right), 40);
  Insert(5);
  EXPECT_EQ(Count(left), 52);
  EXPECT_EQ(Count(right), 51);
  EXPECT_EQ(Count(root), 1);
  EXPECT_EQ(Index().NumSlots, 3);  // no page allocated
  EXPECT_EQ(IndexFaults(f_), std::vector<std::string>{});
}

TEST_F(BTree, RightmostFullLeafPassesItemsToItsLeftNeighbour) {
  TwoLeaves();
  for (int i = 64; i <= 94; ++i) Insert(i * 10);  // right leaf: full
  const int32_t root = Index().Root;
  const int32_t left = ChildOf(f_, 1, root, 0), right = ChildOf(f_, 1, root, 1);
  ASSERT_EQ(Count(right), 62);
  Insert(950);
  EXPECT_EQ(Count(right), 47);  // the full page keeps the larger half of 94
  EXPECT_EQ(Count(left), 47);
  EXPECT_EQ(Index().NumSlots, 3);
  EXPECT_EQ(IndexFaults(f_), std::vector<std::string>{});
}

TEST_F(BTree, MergeFreesPagesThatTheNextAllocationsReuse) {
  TwoLeaves();
  const int32_t left = ChildOf(f_, 1, Index().Root, 0);
  const int64_t size = static_cast<int64_t>(ReadFileBytes(name_ + ".IX").size());
  Remove(10);  // left leaf 30 items, right neighbour 31: merged into one page of 62
  EXPECT_EQ(Index().Root, left);  // the emptied root gave way to the merged leaf
  EXPECT_EQ(Count(left), 62);
  EXPECT_EQ(Index().FirstFree, 3);  // root freed after the right leaf (page 2)
  EXPECT_EQ(Index().NumFree, 2);
  EXPECT_EQ(IndexFaults(f_), std::vector<std::string>{});

  Insert(10);  // the full root splits: two pages come from the free chain
  EXPECT_EQ(Index().NumSlots, 3);
  EXPECT_EQ(Index().FirstFree, -1);
  EXPECT_EQ(Index().NumFree, 0);
  EXPECT_EQ(Index().Root, 2);
  EXPECT_EQ(ChildOf(f_, 1, 2, 1), 3);
  FlushEngineFile(f_);
  EXPECT_EQ(static_cast<int64_t>(ReadFileBytes(name_ + ".IX").size()), size);
  EXPECT_EQ(IndexFaults(f_), std::vector<std::string>{});
}

TEST_F(BTree, BorrowFromANeighbourWithItemsToSpare) {
  TwoLeaves();
  for (int i = 64; i <= 72; ++i) Insert(i * 10);  // right leaf: 40 items
  const int32_t root = Index().Root;
  const int32_t left = ChildOf(f_, 1, root, 0), right = ChildOf(f_, 1, root, 1);
  Remove(10);  // left 30, right 40: k = (40 - 31 + 1) div 2 = 5
  EXPECT_EQ(Count(left), 35);
  EXPECT_EQ(Count(right), 35);
  Remove(720);                                    // right 34: fine
  for (int i = 71; i >= 68; --i) Remove(i * 10);  // right 30, left 35: M' = 36, k = 2
  EXPECT_EQ(Count(right), 32);
  EXPECT_EQ(Count(left), 33);
  EXPECT_EQ(Index().NumFree, 0);
  EXPECT_EQ(IndexFaults(f_), std::vector<std::string>{});
}

TEST_F(BTree, RemovingFromAnInnerPageTakesThePredecessor) {
  TwoLeaves();
  Remove(320);  // the root's only item
  EXPECT_EQ(ForwardItems(f_, 1).size(), 62u);
  EXPECT_EQ(IndexFaults(f_), std::vector<std::string>{});
  int32_t ref = 0;
  FindIndexKey(f_, 1, ref, Key(Num(320)));
  EXPECT_EQ(EngineError, kErrKeyNotFound);
}

TEST_F(BTree, IndexFileGrowsByExactlyOneRowWhenAPageNumberIsNew) {
  const int64_t row = f_->RowSize;
  EXPECT_EQ(row, PageSizeFor(4) + PageSizeFor(6));
  EXPECT_EQ(static_cast<int64_t>(ReadFileBytes(name_ + ".IX").size()), row);
  Insert(1);
  EXPECT_EQ(f_->NumRows, 1);
  EXPECT_EQ(static_cast<int64_t>(ReadFileBytes(name_ + ".IX").size()), 2 * row);
  for (int i = 2; i <= 63; ++i) Insert(i);
  EXPECT_EQ(f_->NumRows, 3);
  EXPECT_EQ(static_cast<int64_t>(ReadFileBytes(name_ + ".IX").size()), 4 * row);
  // Index 2 uses rows that are already there.
  for (int i = 1; i <= 63; ++i) Insert(i, 2);
  EXPECT_EQ(Index(2).NumSlots, 3);
  EXPECT_EQ(f_->NumRows, 3);
  EXPECT_EQ(static_cast<int64_t>(ReadFileBytes(name_ + ".IX").size()), 4 * row);
  EXPECT_EQ(IndexFaults(f_), std::vector<std::string>{});
}

TEST_F(BTree, RemovingEveryKeyEmptiesTheIndex) {
  for (int i = 1; i <= 400; ++i) Insert(i);
  for (int i = 1; i <= 400; ++i) Remove(i % 2 == 1 ? i : 402 - i);
  EXPECT_EQ(Index().Root, 0);
  EXPECT_EQ(IndexKeyCount(f_, 1), 0);
  EXPECT_EQ(Index().NumFree, Index().NumSlots);
  EXPECT_EQ(IndexFaults(f_), std::vector<std::string>{});
  int32_t ref = 0;
  IFDKeyStr key;
  ResetCursor(f_, 1);
  NextIndexKey(f_, 1, ref, key);
  EXPECT_EQ(EngineError, kErrEndOfIndex);
}

TEST_F(BTree, EqualityFollowsTheIndexKind) {
  Insert(7);
  InsertIndexKey(f_, 1, 8, Key(Num(7)));
  EXPECT_EQ(EngineError, kErrDuplicateKey);
  RemoveIndexKey(f_, 1, 999, Key(Num(7)));  // without duplicates a wrong Ref still removes
  EXPECT_TRUE(EngineOK);
  EXPECT_EQ(IndexKeyCount(f_, 1), 0);
  RemoveIndexKey(f_, 1, 7, Key(Num(7)));
  EXPECT_EQ(EngineError, kErrRemoveNotFound);

  Insert(7, 2);
  RemoveIndexKey(f_, 2, 8, Key(Num(7)));  // with duplicates the pair decides
  EXPECT_EQ(EngineError, kErrRemoveNotFound);
  EXPECT_EQ(IndexKeyCount(f_, 2), 1);
}

TEST_F(BTree, ChangesNeedAWritableFile) {
  Insert(1);
  CloseEngineFile(f_);
  OpenEngineFile(f_, name_, true, false, false, false);
  ASSERT_TRUE(EngineOK);
  InsertIndexKey(f_, 1, 2, Key(Num(2)));
  EXPECT_EQ(EngineError, kErrReadOnly);
  RemoveIndexKey(f_, 1, 1, Key(Num(1)));
  EXPECT_EQ(EngineError, kErrReadOnly);
  EXPECT_EQ(IndexKeyCount(f_, 1), 1);
}

}  // namespace

// A small page capacity gives trees as deep as the cursor's path allows after a few thousand keys:
// the insert that would add a ninth level is refused before anything changes, and the index stays
// usable with every key it holds.
TEST(BTreeDepth, InsertThatWouldExceedTheCursorDepthIsRefused) {
  TempDir dir;
  EngineStart(0, 160);
  const std::string name = dir.File("DEEP");
  CreateIndexedFile(name, {{6, false, 2}});
  EngineFile* f = OpenIndexedFile(name);
  ASSERT_NE(f, nullptr);
  char text[8];
  int added = 0;
  for (int i = 1; i <= 20000; ++i) {
    std::snprintf(text, sizeof text, "%06d", i);
    InsertIndexKey(f, 1, i, Key(text));
    if (!EngineOK) break;
    added = i;
  }
  EXPECT_EQ(EngineError, kErrIndexTooDeep);
  EXPECT_EQ(EngineErrorClass(), 4);
  EXPECT_GE(added, 6000);
  EXPECT_TRUE(IndexFaults(f).empty());
  EXPECT_EQ(static_cast<int>(ForwardItems(f, 1).size()), added);
  EXPECT_EQ(f->Keys[1].NumKeys, added);
  std::snprintf(text, sizeof text, "%06d", added);
  int32_t ref = 0;
  FindIndexKey(f, 1, ref, Key(text));
  EXPECT_TRUE(EngineOK) << EngineError;
  EXPECT_EQ(ref, added);
  CloseEngineFile(f);
  EngineStop();
}
