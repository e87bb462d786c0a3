// Damaged index files: the structural check names the fault, and the index operations report an
// error instead of reading or writing outside their buffers.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/indexcheck.h"
#include "engine/indexfile.h"
#include "engine/layout.h"
#include "engine/recfile.h"
#include "tests/support/indexsupport.h"
#include "tests/support/testsupport.h"

namespace {

// Bytes per page row: a 6-byte page head and 62 items of 13 bytes (Ref 4, Child 4, a length byte,
// 4 key bytes), as the offsets in the damages below use them. Row 0 holds the index header, so
// page p starts at p * kRow.
constexpr int32_t kRow = 6 + 62 * 13;  // one index, key length 4

// Four digits with leading zeros, so the byte order of the keys matches the order of the numbers:
// 7 gives "0007", which sorts below "0032".
std::string Num(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", i);
  return buf;
}

// The ASSERT returns from this helper on failure, so an offset that would run past the image
// records a test failure instead of writing outside the vector.
void PutAt(std::vector<uint8_t>& file, int64_t at, int32_t v) {
  ASSERT_LE(at + 4, static_cast<int64_t>(file.size()));
  PutI32(file.data() + at, v);
}

// One damage case. Apply edits the .IX image in memory, and Fault is a substring that at least one
// line of IndexFaults must contain.
struct Damage {
  const char* Name;
  std::function<void(std::vector<uint8_t>&)> Apply;
  const char* Fault;  // part of the check's report
};

// Root page 3 over leaves 1 (keys 1..31) and 2 (keys 33..63); pages 4 and 5 are free (4 -> 5).
void BuildSoundFile(const std::string& name) {
  CreateIndexedFile(name, {{4, false}});
  EngineFile* f = OpenIndexedFile(name);
  ASSERT_NE(f, nullptr);
  // 63 keys overfill a page of 62, so the tree splits into a root over two leaves.
  for (int i = 1; i <= 63; ++i) InsertIndexKey(f, 1, i, Key(Num(i)));
  // Growing the tree past three pages and then shrinking it in reverse leaves pages 4 and 5 free
  // while the file keeps five slots.
  for (int i = 64; i <= 200; ++i) InsertIndexKey(f, 1, i, Key(Num(i)));
  for (int i = 200; i >= 64; --i) RemoveIndexKey(f, 1, i, Key(Num(i)));
  ASSERT_TRUE(EngineOK) << EngineError;
  ASSERT_EQ(f->Keys[1].Root, 3);
  ASSERT_EQ(f->Keys[1].NumSlots, 5);
  ASSERT_EQ(f->Keys[1].FirstFree, 4);
  // The undamaged file must check clean; otherwise a damage case could match a fault it did not
  // cause.
  EXPECT_EQ(IndexFaults(f), std::vector<std::string>{});
  CloseEngineFile(f);
  ASSERT_TRUE(EngineOK);
}

class IndexDamage : public EngineTest {
 protected:
  std::string name_ = dir_.File("DAMAGED");
};

// Runs every index operation on the damaged file. Each may fail, but only with an error of the
// kinds listed, and never crash or loop.
void ExerciseEveryOperation(EngineFile* f) {
  // 0 counts as success; any error number outside this list fails the expectation for that
  // operation.
  const std::vector<int32_t> allowed = {0,     10070, 10170, 10200, 10210, 10220,
                                        10230, 10250, 10260, 10270, 10280, 10285};
  auto expectAllowed = [&](const char* op) {
    bool ok = false;
    for (int32_t e : allowed) ok = ok || EngineError == e;
    EXPECT_TRUE(ok) << op << " gave " << EngineError;
  };
  int32_t ref = 0;
  IFDKeyStr key;
  ResetCursor(f, 1);
  // The 200-step cap and the EngineOK test end the walk at its first error, so a cycle in a
  // damaged tree cannot loop forever. ref and key carry each result into the next call.
  for (int i = 0; i < 200 && EngineOK; ++i) NextIndexKey(f, 1, ref, key);
  expectAllowed("Next");
  ResetCursor(f, 1);
  for (int i = 0; i < 200 && EngineOK; ++i) PrevIndexKey(f, 1, ref, key);
  expectAllowed("Prev");
  // In the sound file 0 lies below every key and 99 above all 63, while 5, 32 and 50 fall in the
  // left leaf, the root and the right leaf.
  for (int i : {0, 5, 32, 50, 99}) {
    FindIndexKey(f, 1, ref, Key(Num(i)));
    expectAllowed("Find");
    key = Key(Num(i));
    SeekIndexKey(f, 1, ref, key);
    expectAllowed("Seek");
    key = Key(Num(i));
    SeekIndexPair(f, 1, ref, key);
    expectAllowed("SeekPair");
    IndexPairExists(f, 1, i, Key(Num(i)));
    expectAllowed("Exists");
    uint16_t pos = 0;
    IndexKeyPosition(f, 1, pos, i, Key(Num(i)), 100);
    expectAllowed("Position");
    // The same i serves as a place on the scale 0..100.
    IndexKeyAtPosition(f, 1, static_cast<uint16_t>(i), ref, key, 100);
    expectAllowed("AtPosition");
  }
  // These inserts force splits and take pages from the free chain. The removals below hit keys
  // 1..63, keys just inserted, and keys 64..199 that are not in the index at all.
  for (int i = 200; i < 300; ++i) {
    InsertIndexKey(f, 1, i, Key(Num(i)));
    expectAllowed("Insert");
  }
  for (int i = 1; i < 300; i += 3) {
    RemoveIndexKey(f, 1, i, Key(Num(i)));
    expectAllowed("Remove");
  }
}

TEST_F(IndexDamage, CheckNamesTheFaultAndOperationsStayInBounds) {
  const std::vector<Damage> damages = {
      {"item count above capacity", [](auto& b) { PutU16(b.data() + kRow, 63); },
       "ItemCount 63 above ItemsPerPage"},
      {"huge item count", [](auto& b) { PutU16(b.data() + 3 * kRow, 65535); },
       "ItemCount 65535 above"},
      {"child beyond NumPages", [](auto& b) { PutAt(b, 3 * kRow + 2, 99); },
       "child page 99 outside"},
      {"negative child", [](auto& b) { PutAt(b, 3 * kRow + 6 + 4, -5); }, "child page -5 outside"},
      {"root points to itself", [](auto& b) { PutAt(b, 3 * kRow + 2, 3); }, "reached twice"},
      {"root beyond NumPages", [](auto& b) { PutAt(b, 16, 77); }, "Root 77 outside"},
      {"keys out of order",
       [](auto& b) {
         b[kRow + 6 + 13 * 4 + 9] = '9';  // item 5 of the left leaf: "0005" -> "9005"
       },
       "not above the one before it"},
      {"key length above the index's", [](auto& b) { b[kRow + 6 + 8] = 40; }, "key length 40"},
      {"NumKeys wrong", [](auto& b) { PutAt(b, 22, 70); }, "NumKeys 70, but the tree holds 63"},
      {"free chain loops", [](auto& b) { PutAt(b, 5 * kRow, 4); }, "reached twice"},
      {"free chain into the tree", [](auto& b) { PutAt(b, 4 * kRow, 1); }, "is in the tree"},
      {"free chain link zero", [](auto& b) { PutAt(b, 4 * kRow, 0); }, "free chain link 0"},
      {"NumFree wrong", [](auto& b) { PutAt(b, 4, 1); }, "NumFree 1, but the chain holds 2"},
      {"page lost",
       [](auto& b) {
         // FirstFree becomes 5 and NumFree 1, so page 4 belongs to neither the tree nor the chain:
         // 3 tree pages plus 1 free page, against NumPages 5.
         PutAt(b, 0, 5);
         PutAt(b, 4, 1);
       },
       "pages in the tree and 1 free, but NumPages is 5"},
      {"file cut short", [](auto& b) { b.resize(4 * kRow); }, "beyond the end of the file"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.Name);
    // Every case starts from a freshly built file, so damages never add up.
    BuildSoundFile(name_);
    std::vector<uint8_t> bytes = ReadFileBytes(name_ + ".IX");
    d.Apply(bytes);
    WriteFileBytes(name_ + ".IX", bytes);
    EngineFile* f = OpenIndexedFile(name_);
    ASSERT_NE(f, nullptr);
    const std::vector<std::string> faults = IndexFaults(f);
    bool named = false;
    for (const std::string& s : faults) named = named || s.find(d.Fault) != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(faults);
    // CheckIndexFile's return value counts the same faults that IndexFaults lists.
    EXPECT_EQ(CheckIndexFile(f, nullptr, nullptr), static_cast<int32_t>(faults.size()));
    ExerciseEveryOperation(f);
    IndexFaults(f);  // the check survives whatever the operations left behind
    CloseEngineFile(f);
  }
}

TEST_F(IndexDamage, ReadsOfDamagedPagesFailWith10070) {
  BuildSoundFile(name_);
  std::vector<uint8_t> bytes = ReadFileBytes(name_ + ".IX");
  PutU16(bytes.data() + kRow, 63);  // left leaf
  PutAt(bytes, 2 * kRow + 2, 0);
  PutAt(bytes, 3 * kRow + 6 + 4, 40);  // root's right child beyond NumPages
  WriteFileBytes(name_ + ".IX", bytes);
  EngineFile* f = OpenIndexedFile(name_);
  ASSERT_NE(f, nullptr);
  int32_t ref = 0;
  IFDKeyStr key;
  ResetCursor(f, 1);
  NextIndexKey(f, 1, ref, key);
  // The cursor is left invalid rather than standing on the damaged page.
  EXPECT_EQ(EngineError, kErrShortRead);
  EXPECT_EQ(f->Keys[1].Cursor.CursorValid, 0);
  FindIndexKey(f, 1, ref, Key(Num(40)));
  EXPECT_EQ(EngineError, kErrShortRead);
  InsertIndexKey(f, 1, 1, Key(Num(40)));
  EXPECT_EQ(EngineError, kErrShortRead);
  CloseEngineFile(f);
}

TEST_F(IndexDamage, DamagedFreeChainStopsAllocationWith10170) {
  // The head of the chain (page 4) links to page 0, to a page beyond NumPages, or to itself.
  for (int32_t link : {0, 6, -2, 4}) {
    SCOPED_TRACE(link);
    BuildSoundFile(name_);
    std::vector<uint8_t> bytes = ReadFileBytes(name_ + ".IX");
    // Page 4 heads the chain, so its first four bytes are its link.
    PutAt(bytes, 4 * kRow, link);
    WriteFileBytes(name_ + ".IX", bytes);
    EngineFile* f = OpenIndexedFile(name_);
    ASSERT_NE(f, nullptr);
    // Counting up from 64 soon needs a new page; the loop stops at the first error.
    for (int i = 64; i <= 300 && EngineOK; ++i) InsertIndexKey(f, 1, i, Key(Num(i)));
    EXPECT_EQ(EngineError, kErrChainDamaged);
    EXPECT_EQ(f->Keys[1].FirstFree, 4);  // nothing taken from the chain
    EXPECT_EQ(f->Keys[1].NumFree, 2);
    CloseEngineFile(f);
  }
}

TEST_F(IndexDamage, TreeDeeperThanTheCursorPathIsRefused) {
  // Capacity 2 and nine pages each over the next: one level too many for the cursor path.
  CreateIndexedFile(name_, {{4, false, 2}});
  const int32_t row = PageSizeFor(4, 2);
  std::vector<uint8_t> bytes = ReadFileBytes(name_ + ".IX");
  // Header row plus nine zeroed pages.
  bytes.resize(static_cast<size_t>(10 * row), 0);
  IndexHeader h;
  h.NumPages = 9;
  h.PageSize = row;
  h.Root = 1;
  h.NumKeys = 9;
  h.ItemsPerPage = 2;
  uint8_t raw[kIndexHeaderSize];
  EncodeIndexHeader(h, raw);
  std::copy(raw, raw + kIndexHeaderSize, bytes.begin());
  // Each page head below is followed by the page's one item; ItemKey's first byte is the key's
  // length, here 4.
  for (int p = 1; p <= 9; ++p) {
    uint8_t* page = bytes.data() + static_cast<ptrdiff_t>(p) * row;
    SetPageItemCount(page, 1);
    // Page p's left child is p + 1, so each page sits over the next. Keys fall with depth: page 1
    // holds "0009", and page 9, a leaf, holds "0001".
    SetPageLeftChild(page, p < 9 ? p + 1 : 0);
    uint8_t* item = PageItem(page, 4, 1);
    SetItemRef(item, p);
    SetItemChild(item, 0);
    ItemKey(item)[0] = 4;
    std::memcpy(ItemKey(item) + 1, Num(10 - p).data(), 4);
  }
  WriteFileBytes(name_ + ".IX", bytes);
  EngineFile* f = OpenIndexedFile(name_);
  ASSERT_NE(f, nullptr);
  const std::vector<std::string> faults = IndexFaults(f);
  bool deep = false;
  for (const std::string& s : faults) deep = deep || s.find("deeper than 8") != std::string::npos;
  EXPECT_TRUE(deep) << ::testing::PrintToString(faults);
  int32_t ref = 0;
  IFDKeyStr key;
  ResetCursor(f, 1);
  NextIndexKey(f, 1, ref, key);
  EXPECT_EQ(EngineError, kErrShortRead);
  FindIndexKey(f, 1, ref, Key(Num(0)));
  EXPECT_EQ(EngineError, kErrShortRead);
  InsertIndexKey(f, 1, 1, Key(Num(0)));
  EXPECT_EQ(EngineError, kErrShortRead);
  EXPECT_FALSE(IndexPairExists(f, 1, 0, Key(Num(0))));
  EXPECT_EQ(EngineError, kErrShortRead);
  ExerciseEveryOperation(f);
  CloseEngineFile(f);
}

TEST_F(IndexDamage, CapacityBelowTwoIsRefused) {
  CreateIndexedFile(name_, {{20, false, 1}});  // a slot of 35 bytes: the header fits
  EngineFile* f = OpenIndexedFile(name_);
  ASSERT_NE(f, nullptr);
  InsertIndexKey(f, 1, 1, Key("A"));
  EXPECT_EQ(EngineError, kErrShortRead);
  int32_t ref = 0;
  IFDKeyStr key;
  NextIndexKey(f, 1, ref, key);
  EXPECT_EQ(EngineError, kErrShortRead);
  const std::vector<std::string> faults = IndexFaults(f);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("ItemsPerPage 1 outside 2..62"), std::string::npos);
  CloseEngineFile(f);
}

}  // namespace
