// The index file as stored: headers in row 0, pages at page * RowSize + KeyOffset, written at
// flush and close only.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "engine/indexfile.h"
#include "engine/recfile.h"
#include "tests/support/indexsupport.h"
#include "tests/support/testsupport.h"

namespace {

std::vector<uint8_t> HeaderBytes(int32_t firstFree, int32_t numFree, int32_t numPages,
                                 int32_t pageSize, int32_t root, uint8_t dups, int32_t numKeys) {
  std::vector<uint8_t> out;
  AppendI32(out, firstFree);
  AppendI32(out, numFree);
  AppendI32(out, numPages);
  AppendI32(out, pageSize);
  AppendI32(out, root);
  out.push_back(dups);
  out.push_back(0);
  AppendI32(out, numKeys);
  AppendU16(out, 62);
  return out;
}

struct StoredItem {
  int32_t Ref;
  int32_t Child;
  std::string Key;
};

// The defined bytes of a stored page: ItemCount, LeftChild, and per item Ref, Child, length and
// key characters (the key tail is not compared). `count` when only the first items are given.
void ExpectPage(const std::vector<uint8_t>& file, int64_t offset, int keyLen, int32_t leftChild,
                const std::vector<StoredItem>& items, int count = -1) {
  ASSERT_LE(offset + 6, static_cast<int64_t>(file.size()));
  std::vector<uint8_t> head;
  AppendU16(head, static_cast<uint16_t>(count < 0 ? items.size() : count));
  AppendI32(head, leftChild);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + 6), head);
  for (size_t i = 0; i < items.size(); ++i) {
    const int64_t at = offset + 6 + static_cast<int64_t>(i) * (keyLen + 9);
    std::vector<uint8_t> want;
    AppendI32(want, items[i].Ref);
    AppendI32(want, items[i].Child);
    want.push_back(static_cast<uint8_t>(items[i].Key.size()));
    want.insert(want.end(), items[i].Key.begin(), items[i].Key.end());
    ASSERT_LE(at + static_cast<int64_t>(want.size()), static_cast<int64_t>(file.size()));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + at, file.begin() + at + want.size()), want)
        << "item " << i + 1 << " of the page at " << offset;
  }
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, int64_t at, int64_t n) {
  return {v.begin() + at, v.begin() + at + n};
}

class IndexBytes : public EngineTest {
 protected:
  std::string name_ = dir_.File("BYTES");
};

TEST_F(IndexBytes, PagesAndHeadersLieAtTheirOffsetsAfterFlush) {
  CreateIndexedFile(name_, {{5, false}, {3, true}});
  EngineFile* f = OpenIndexedFile(name_);
  ASSERT_NE(f, nullptr);
  const int32_t size1 = 6 + 62 * 14, size2 = 6 + 62 * 12, row = size1 + size2;
  ASSERT_EQ(f->RowSize, row);
  for (auto [k, ref, key] : {std::tuple{1, 7, "BB"}, {1, 3, "A"}, {2, 2, "X"}, {2, 1, "X"}}) {
    InsertIndexKey(f, k, ref, Key(key));
    ASSERT_TRUE(EngineOK) << EngineError;
  }
  // Before the flush: the new row exists (grown at once) but holds zeros; the headers are old.
  std::vector<uint8_t> before = ReadFileBytes(name_ + ".IX");
  ASSERT_EQ(before.size(), static_cast<size_t>(2 * row));
  EXPECT_EQ(Slice(before, row, row), std::vector<uint8_t>(row, 0));
  EXPECT_EQ(Slice(before, 0, 28), HeaderBytes(-1, 0, 0, size1, 0, 0, 0));
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT")[20], 1);  // in update

  FlushEngineFile(f);
  ASSERT_TRUE(EngineOK);
  const std::vector<uint8_t> file = ReadFileBytes(name_ + ".IX");
  ASSERT_EQ(file.size(), static_cast<size_t>(2 * row));
  EXPECT_EQ(Slice(file, 0, 28), HeaderBytes(-1, 0, 1, size1, 1, 0, 2));
  EXPECT_EQ(Slice(file, size1, 28), HeaderBytes(-1, 0, 1, size2, 1, 1, 2));
  ExpectPage(file, row, 5, 0, {{3, 0, "A"}, {7, 0, "BB"}});
  ExpectPage(file, row + size1, 3, 0, {{1, 0, "X"}, {2, 0, "X"}});
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT")[20], 0);
  CloseEngineFile(f);
}

TEST_F(IndexBytes, SplitTreeAndFreedPagesAsStored) {
  CreateIndexedFile(name_, {{4, false}});
  EngineFile* f = OpenIndexedFile(name_);
  ASSERT_NE(f, nullptr);
  const int32_t row = 6 + 62 * 13;
  for (int i = 1; i <= 63; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "%04d", i);
    InsertIndexKey(f, 1, 100 + i, Key(key));
    ASSERT_TRUE(EngineOK);
  }
  CloseEngineFile(f);
  ASSERT_TRUE(EngineOK);
  std::vector<uint8_t> file = ReadFileBytes(name_ + ".IX");
  ASSERT_EQ(file.size(), static_cast<size_t>(4 * row));
  EXPECT_EQ(Slice(file, 0, 28), HeaderBytes(-1, 0, 3, row, 3, 0, 63));
  ExpectPage(file, 3 * row, 4, 1, {{132, 2, "0032"}});
  ExpectPage(file, 1 * row, 4, 0, {{101, 0, "0001"}, {102, 0, "0002"}}, 31);
  ExpectPage(file, 2 * row, 4, 0, {{133, 0, "0033"}}, 31);

  // Removing the first key merges the leaves: pages 2 and 3 go to the free chain, each slot's
  // first four bytes holding the next free page.
  f = OpenIndexedFile(name_);
  ASSERT_NE(f, nullptr);
  RemoveIndexKey(f, 1, 101, Key("0001"));
  ASSERT_TRUE(EngineOK);
  FlushEngineFile(f);
  file = ReadFileBytes(name_ + ".IX");
  EXPECT_EQ(Slice(file, 0, 28), HeaderBytes(3, 2, 3, row, 1, 0, 62));
  std::vector<uint8_t> link;
  AppendI32(link, 2);
  EXPECT_EQ(Slice(file, 3 * row, 4), link);
  link.clear();
  AppendI32(link, -1);
  EXPECT_EQ(Slice(file, 2 * row, 4), link);
  ExpectPage(file, 1 * row, 4, 0, {{102, 0, "0002"}}, 62);
  CloseEngineFile(f);
}

}  // namespace
