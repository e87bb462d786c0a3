#include "engine/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/enginebase.h"
#include "engine/indexcheck.h"
#include "engine/indexfile.h"
#include "engine/layout.h"
#include "engine/recfile.h"
#include "tests/support/testsupport.h"

namespace journal_test {  // named: the suite's files are compiled together

constexpr int32_t kRecLen = 24;

std::vector<uint8_t> Record(uint8_t fill) {
  std::vector<uint8_t> r(kRecLen, fill);
  std::memset(r.data(), 0, 4);
  return r;
}

void AppendHeaderEntry(std::vector<uint8_t>& j, uint16_t number, int32_t firstFree, int32_t numFree,
                       int32_t numSlots, int32_t slotSize, int32_t numKeys, int32_t link,
                       int32_t root = 0) {
  AppendU16(j, 1000);
  AppendU16(j, number);
  if (number == 0) {
    for (const int32_t v : {firstFree, numFree, numSlots, slotSize, numKeys}) AppendI32(j, v);
    j.insert(j.end(), 8, 0);
  } else {
    for (const int32_t v : {firstFree, numFree, numSlots, slotSize, root}) AppendI32(j, v);
    j.push_back(0);  // AllowDuplicates
    j.push_back(0);
    AppendI32(j, numKeys);
    AppendU16(j, 62);
  }
  AppendI32(j, link);
}

class Journal : public EngineTest {
 protected:
  EngineFile* Open(bool journalMode) {
    EngineFile* f = nullptr;
    OpenEngineFile(f, name_, false, false, journalMode, false);
    return f;
  }
  std::string name_ = dir_.File("JRN");
};

// journal.h, invariant 4.
TEST_F(Journal, EveryRecordOperationLeavesAnEmptyJournalAndACleanHeader) {
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  EngineFile* f = Open(true);
  ASSERT_NE(f, nullptr);
  int32_t ref = 0;
  const auto r = Record(7);
  for (int i = 0; i < 3; ++i) InsertRecord(f, ref, r.data());
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(ReadFileBytes(name_ + ".DIA").size(), 1u);
  FreeRecord(f, 2);
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(ReadFileBytes(name_ + ".DIA").size(), 1u);
  // The header on disk is current without a flush: a crash now loses nothing.
  const auto bytes = ReadFileBytes(name_ + ".DAT");
  EXPECT_EQ(GetI32(&bytes[0]), 2);  // FirstFree
  EXPECT_EQ(GetI32(&bytes[4]), 1);  // NumFree
  EXPECT_EQ(GetI32(&bytes[8]), 3);  // NumRecs
  EXPECT_EQ(bytes[20], 0);          // never marked in update
  InsertRecord(f, ref, r.data());
  EXPECT_EQ(ref, 2);
  CloseEngineFile(f);
  EXPECT_TRUE(FileExistsOnDisk(name_ + ".DIA"));
}

// journal.h, invariant 4: a journal left behind is played back at the open.
TEST_F(Journal, InterruptedInsertIntoAFreedSlotIsUndoneAtOpen) {
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  EngineFile* f = Open(false);
  int32_t ref = 0;
  for (uint8_t i = 1; i <= 3; ++i) InsertRecord(f, ref, Record(i).data());
  FreeRecord(f, 3);
  FreeRecord(f, 1);  // chain 1 -> 3 -> -1
  CloseEngineFile(f);
  const auto before = ReadFileBytes(name_ + ".DAT");

  // An insert took slot 1 (the chain's new head became 3) and wrote its record over the mark, and
  // then the program stopped before the header was written.
  auto data = before;
  const auto rec = Record(0x55);
  std::copy(rec.begin(), rec.end(), data.begin() + kRecLen);
  WriteFileBytes(name_ + ".DAT", data);
  std::vector<uint8_t> journal = {0};
  AppendHeaderEntry(journal, 0, 1, 2, 3, kRecLen, 0, 3);
  WriteFileBytes(name_ + ".DIA", journal);

  f = Open(false);
  ASSERT_NE(f, nullptr) << EngineError;
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".DIA"));  // played back and removed
  CloseEngineFile(f);
  // The header and the chain are as before; slot 1 is free again (its old data bytes are gone).
  const auto after = ReadFileBytes(name_ + ".DAT");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + kRecLen, after.begin()));
  EXPECT_EQ(GetI32(&after[kRecLen]), 3);
  EXPECT_TRUE(std::equal(before.begin() + 2 * kRecLen, before.end(), after.begin() + 2 * kRecLen));
}

// journal.h, invariant 4, for index pages and an index header.
TEST_F(Journal, InterruptedIndexChangeRestoresPagesAndHeader) {
  const KeyDescription keys[] = {{4, 0}};
  CreateEngineFile(name_, 40, 1, keys);
  const int32_t pageSize = 62 * 13 + 6;
  // Two pages of an index as they were before the change, and its header.
  auto ix = ReadFileBytes(name_ + ".IX");
  ix.resize(3 * pageSize, 0xEE);  // rows 1 and 2 hold changed bytes
  WriteFileBytes(name_ + ".IX", ix);
  std::vector<uint8_t> journal = {0};
  const auto pageEntry = [&](int32_t pageNr, int32_t leftChild, uint8_t key) {
    AppendU16(journal, 1);  // one item
    AppendU16(journal, 1);  // index number
    AppendU16(journal, static_cast<uint16_t>(static_cast<uint32_t>(leftChild) >> 16));
    AppendI32(journal, 70 + key);  // Ref
    AppendI32(journal, 0);         // Child
    journal.push_back(1);
    journal.insert(journal.end(), {key, 0, 0, 0});
    AppendI32(journal, pageNr);
    AppendI32(journal, leftChild);
  };
  pageEntry(1, 0, 'A');
  pageEntry(2, 0x00010002, 'B');
  AppendHeaderEntry(journal, 1, -1, 0, 2, pageSize, 1, -2, 1);
  WriteFileBytes(name_ + ".DIA", journal);

  EngineFile* f = Open(true);
  ASSERT_NE(f, nullptr) << EngineError;
  EXPECT_EQ(ReadFileBytes(name_ + ".DIA").size(), 1u);
  EXPECT_EQ(f->Keys[1].NumSlots, 2);
  EXPECT_EQ(f->Keys[1].Root, 1);
  EXPECT_EQ(f->Keys[1].NumKeys, 1);
  CloseEngineFile(f);
  const auto after = ReadFileBytes(name_ + ".IX");
  const uint8_t* p1 = &after[pageSize];
  EXPECT_EQ(PageItemCount(p1), 1);
  EXPECT_EQ(PageLeftChild(p1), 0);
  EXPECT_EQ(ItemRef(PageItem(p1, 4, 1)), 70 + 'A');
  EXPECT_EQ(ItemKey(PageItem(p1, 4, 1))[1], 'A');
  const uint8_t* p2 = &after[2 * pageSize];
  EXPECT_EQ(PageLeftChild(p2), 0x00010002);
  EXPECT_EQ(ItemKey(PageItem(p2, 4, 1))[1], 'B');
  EXPECT_EQ(p2[6 + 13], 0xEE);       // beyond the written part the slot keeps its bytes
  EXPECT_EQ(GetI32(&after[8]), 2);   // NumPages
  EXPECT_EQ(GetI32(&after[16]), 1);  // Root
}

TEST_F(Journal, DamagedJournalRefusesTheOpenAndStays) {
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  std::vector<uint8_t> journal = {0};
  AppendU16(journal, 1234);
  journal.insert(journal.end(), 40, 0);
  WriteFileBytes(name_ + ".DIA", journal);
  EngineFile* f = Open(false);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(EngineError, 10180);
  EXPECT_EQ(ReadFileBytes(name_ + ".DIA"), journal);

  OpenEngineFile(f, name_, true, false, false, false);  // read-only cannot undo
  EXPECT_EQ(EngineError, 10430);
}

TEST_F(Journal, EndMarkStopsPlaybackAndATruncatedEntryEndsIt) {
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  const auto clean = ReadFileBytes(name_ + ".DAT");
  for (const bool endMark : {true, false}) {
    std::vector<uint8_t> journal = {0};
    AppendHeaderEntry(journal, 0, -1, 0, 0, kRecLen, 0, -2);
    if (endMark) {
      AppendU16(journal, 2000);
      AppendU16(journal, 999);  // never read
    } else {
      AppendU16(journal, 1000);  // cut short by the stop
      journal.push_back(0);
    }
    WriteFileBytes(name_ + ".DIA", journal);
    EngineFile* f = Open(false);
    ASSERT_NE(f, nullptr) << EngineError;
    CloseEngineFile(f);
    EXPECT_EQ(ReadFileBytes(name_ + ".DAT"), clean);
  }
}

}  // namespace journal_test

namespace journal_test {  // named: the suite's files are compiled together

// journal.h, invariant 4: an emptied journal means the files are complete.
TEST_F(Journal, IndexChangesReachTheFilesAtOnce) {
  const KeyDescription keys[] = {{6, 0}};
  CreateEngineFile(name_, 40, 1, keys);
  EngineFile* f = Open(true);
  ASSERT_NE(f, nullptr);
  char key[8];
  for (int i = 0; i < 160; ++i) {  // enough for splits
    std::snprintf(key, sizeof key, "%06d", (i * 7919) % 1000);
    InsertIndexKey(f, 1, i + 1, IFDKeyStr(key));
    ASSERT_TRUE(EngineOK) << EngineError;
  }
  for (int i = 0; i < 160; i += 2) {  // merges free pages
    std::snprintf(key, sizeof key, "%06d", (i * 7919) % 1000);
    RemoveIndexKey(f, 1, i + 1, IFDKeyStr(key));
    ASSERT_TRUE(EngineOK) << EngineError;
  }
  InsertIndexKey(f, 1, 999, IFDKeyStr("000919"));  // the key of i = 1
  EXPECT_EQ(EngineError, 10230);                   // refused, not undone
  EXPECT_EQ(ReadFileBytes(name_ + ".DIA").size(), 1u);

  // A copy of the files taken now, while open, is a complete and sound pair.
  WriteFileBytes(dir_.File("COPY.DAT"), ReadFileBytes(name_ + ".DAT"));
  WriteFileBytes(dir_.File("COPY.IX"), ReadFileBytes(name_ + ".IX"));
  EngineFile* copy = nullptr;
  OpenEngineFile(copy, dir_.File("COPY"), true, false, false, false);
  ASSERT_TRUE(EngineOK) << EngineError;
  EXPECT_EQ(IndexKeyCount(copy, 1), 80);
  EXPECT_EQ(CheckIndexFile(copy, nullptr, nullptr), 0);
  CloseEngineFile(copy);
  CloseEngineFile(f);
}

}  // namespace journal_test
