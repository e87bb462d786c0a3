/*
 * Tests variable-length records stored as chains of fixed 100-byte slots in an engine file. The
 * fixture creates and opens a fresh file for each test. Read goes through ReadVarRecord, while
 * Slot reads one raw slot, so a test can check both the joined data and each section's layout.
 * Each section keeps its data length in the two bytes at offset 94 and the next slot's reference
 * in the four bytes at offset 96, and a link of 0 ends the chain. Errors are reported through the
 * global EngineOK and EngineError.
 */
#include "engine/varrec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/enginebase.h"
#include "engine/layout.h"
#include "engine/recfile.h"
#include "tests/support/testsupport.h"

namespace {

class VarRecords : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A slot size of 100 gives each section 94 bytes of data before the length at 94 and the link
    // at 96.
    CreateEngineFile(name_, 100, 0, nullptr);
    ASSERT_TRUE(EngineOK);
    OpenEngineFile(f_, name_, false, false, false, false);
    ASSERT_TRUE(EngineOK);
  }
  void TearDown() override {
    if (f_ != nullptr) CloseEngineFile(f_);
    // The section buffer is engine-wide, so it is released after every test, including
    // SectionBufferShortage, which frees and reallocates it.
    FreeSectionBuffer();
    EngineTest::TearDown();
  }

  static std::vector<uint8_t> Data(size_t n, uint8_t seed) {
    std::vector<uint8_t> d(n);
    // Because of the step of 7 with uint8_t wrap-around, a piece stored at the wrong offset shows
    // up as a mismatch.
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(seed + i * 7);
    if (n >= 4) std::memset(d.data(), 0, 4);  // the record's deleted mark
    return d;
  }

  // len goes in as the buffer's capacity and comes back as the number of bytes delivered, so the
  // vector is trimmed to it. A capacity below the record's length yields its first capacity bytes,
  // as the 100-byte read in the layout test shows.
  std::vector<uint8_t> Read(int32_t ref, uint16_t capacity) {
    std::vector<uint8_t> buf(capacity);
    uint16_t len = capacity;
    ReadVarRecord(f_, ref, buf.data(), len);
    EXPECT_TRUE(EngineOK) << EngineError;
    buf.resize(len);
    return buf;
  }

  // Reads one slot raw, without following the chain, so a single section's bytes can be inspected.
  std::vector<uint8_t> Slot(int32_t ref) {
    std::vector<uint8_t> s(100);
    ReadRecord(f_, ref, s.data());
    return s;
  }

  std::string name_ = dir_.File("VAR");
  EngineFile* f_ = nullptr;
};

TEST_F(VarRecords, ChainLayoutOfA250ByteRecord) {
  const auto data = Data(250, 3);
  int32_t ref = 0;
  InsertVarRecord(f_, ref, data.data(), 250);
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(LiveRecordCount(f_), 3);
  // The tail is stored first, last piece first, so the first section is the newest slot.
  EXPECT_EQ(ref, 3);
  const auto first = Slot(3), second = Slot(2), third = Slot(1);
  // 250 bytes split as 94 in the first section, whose byte 0 is part of the data, then 93 and 63
  // in sections that give byte 0 to the flag (94 + 93 + 63 = 250). The sections are linked 3 → 2 →
  // 1 → 0.
  EXPECT_EQ(GetU16(&first[94]), 94);
  EXPECT_EQ(GetI32(&first[96]), 2);
  EXPECT_EQ(0, std::memcmp(first.data(), data.data(), 94));
  EXPECT_EQ(second[0], 1);  // continuation sections look deleted
  EXPECT_EQ(GetU16(&second[94]), 93);
  EXPECT_EQ(GetI32(&second[96]), 1);
  EXPECT_EQ(0, std::memcmp(second.data() + 1, data.data() + 94, 93));
  EXPECT_EQ(third[0], 1);
  EXPECT_EQ(GetU16(&third[94]), 63);
  EXPECT_EQ(GetI32(&third[96]), 0);
  EXPECT_EQ(0, std::memcmp(third.data() + 1, data.data() + 187, 63));

  EXPECT_EQ(Read(ref, 100), std::vector<uint8_t>(data.begin(), data.begin() + 100));
  EXPECT_EQ(Read(ref, 1000), data);
}

TEST_F(VarRecords, RoundTripAtTheSectionBoundaries) {
  // Lengths 0 and 1 fit one section, 94 fills it exactly and 95 spills into a second. 187 = 94 +
  // 93 fills two sections and 188 needs three. 65535 is the largest length a uint16_t can hold.
  for (const uint16_t len : {0, 1, 93, 94, 95, 187, 188, 1000, 65535}) {
    const auto data = Data(len, static_cast<uint8_t>(len));
    int32_t ref = 0;
    InsertVarRecord(f_, ref, data.data(), len);
    ASSERT_TRUE(EngineOK) << len;
    EXPECT_EQ(Read(ref, 65535), data) << len;
    FreeVarRecord(f_, ref);
    ASSERT_TRUE(EngineOK);
    EXPECT_EQ(LiveRecordCount(f_), 0) << len;
  }
}

TEST_F(VarRecords, RewriteReplacesTheChainAndFreesTheOldTail) {
  const auto longData = Data(400, 1), shortData = Data(50, 9), midData = Data(200, 5);
  int32_t ref = 0;
  InsertVarRecord(f_, ref, longData.data(), 400);  // 5 sections
  ASSERT_EQ(LiveRecordCount(f_), 5);
  // 400 = 94 + 3 × 93 + 27 needs five sections. 50 bytes fit in one, so four slots are freed, and
  // 200 = 94 + 93 + 13 then needs three.
  WriteVarRecord(f_, ref, shortData.data(), 50);
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(LiveRecordCount(f_), 1);
  EXPECT_EQ(Read(ref, 1000), shortData);
  WriteVarRecord(f_, ref, midData.data(), 200);
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(LiveRecordCount(f_), 3);
  EXPECT_EQ(Read(ref, 1000), midData);
  EXPECT_EQ(SlotCount(f_), 6);  // the freed slots were reused
}

TEST_F(VarRecords, LoopingChainIsReportedNotFollowedForever) {
  const auto data = Data(250, 3);
  int32_t ref = 0;
  InsertVarRecord(f_, ref, data.data(), 250);
  // Point the last section back at the second one.
  auto third = Slot(1);
  // Slot 1 now links to slot 2, which links back to slot 1, so the chain 3 → 2 → 1 → 2 never
  // reaches 0.
  PutI32(&third[96], 2);
  WriteRecord(f_, 1, third.data());
  std::vector<uint8_t> buf(65535);
  uint16_t len = 65535;
  ReadVarRecord(f_, ref, buf.data(), len);
  // Both the read and the free stop with the same error code instead of walking the loop.
  EXPECT_EQ(EngineError, 10170);
  FreeVarRecord(f_, ref);
  EXPECT_EQ(EngineError, 10170);
}

TEST_F(VarRecords, SectionBufferShortage) {
  FreeSectionBuffer();
  // With the allocation limit at 0 the insert cannot get its section buffer, and an explicit
  // AllocSectionBuffer fails the same way. Once the limit is set to -1, the same request succeeds.
  SetEngineAllocLimit(0);
  int32_t ref = 0;
  const auto data = Data(10, 1);
  InsertVarRecord(f_, ref, data.data(), 10);
  EXPECT_EQ(EngineError, 10040);
  AllocSectionBuffer(200);
  EXPECT_EQ(EngineError, 10040);
  SetEngineAllocLimit(-1);
  AllocSectionBuffer(200);
  EXPECT_TRUE(EngineOK);
}

}  // namespace
