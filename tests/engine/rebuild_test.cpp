#include "engine/rebuild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/layout.h"
#include "engine/recfile.h"
#include "engine/varrec.h"
#include "tests/support/testsupport.h"

namespace {

// Records of 32 bytes: mark (4), a 10-byte name, a 10-byte town, 8 bytes of filler.
constexpr int32_t kRecLen = 32;

std::vector<uint8_t> Rec(const std::string& name, const std::string& town) {
  std::vector<uint8_t> r(kRecLen, 0);
  std::memcpy(&r[4], name.data(), std::min<size_t>(name.size(), 10));
  std::memcpy(&r[14], town.data(), std::min<size_t>(town.size(), 10));
  r[30] = '\r';  // line-break bytes stay as they are in the log's dump
  r[31] = '\n';
  return r;
}

std::string Field(const uint8_t* rec, int at) {
  return std::string(reinterpret_cast<const char*>(rec + at),
                     strnlen(reinterpret_cast<const char*>(rec + at), 10));
}

// Key 1: the town (duplicates allowed); key 2: the name (unique).
void KeyOf(void* /*context*/, const void* record, int keyNr, IFDKeyStr& key) {
  const auto* r = static_cast<const uint8_t*>(record);
  key.Assign(Field(r, keyNr == 1 ? 14 : 4));
}

const KeyDescription kKeys[] = {{10, 1}, {10, 0}};

class Rebuild : public EngineTest {
 protected:
  void Write(const std::vector<std::vector<uint8_t>>& recs, const std::vector<int32_t>& freed) {
    CreateEngineFile(name_, kRecLen, 0, nullptr);
    EngineFile* f = nullptr;
    OpenEngineFile(f, name_, false, false, false, false);
    int32_t ref = 0;
    for (const auto& r : recs) InsertRecord(f, ref, r.data());
    for (const int32_t x : freed) FreeRecord(f, x);
    CloseEngineFile(f);
    ASSERT_TRUE(EngineOK);
  }

  // The live records in slot order, and the keys of index k in index order.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    const auto bytes = ReadFileBytes(name_ + ".DAT");
    for (size_t at = kRecLen; at + kRecLen <= bytes.size(); at += kRecLen) {
      if (GetI32(&bytes[at]) == 0) out.push_back(Field(&bytes[at], 4));
    }
    return out;
  }
  std::vector<std::pair<std::string, int32_t>> Walk(int k) {
    std::vector<std::pair<std::string, int32_t>> out;
    EngineFile* f = nullptr;
    OpenEngineFile(f, name_, true, false, false, false);
    EXPECT_TRUE(EngineOK) << EngineError;
    if (f == nullptr) return out;
    ResetCursor(f, k);
    int32_t ref = 0;
    IFDKeyStr key;
    for (NextIndexKey(f, k, ref, key); EngineOK; NextIndexKey(f, k, ref, key)) {
      out.emplace_back(std::string(key.View()), ref);
    }
    EXPECT_EQ(EngineError, 10250);
    CloseEngineFile(f);
    return out;
  }

  std::string name_ = dir_.File("REB");
};

TEST_F(Rebuild, CompactsLiveRecordsInOrderAndBuildsEveryIndex) {
  Write({Rec("ANNA", "BONN"), Rec("BERT", "KOELN"), Rec("CARL", "BONN"), Rec("DORA", "ULM"),
         Rec("EMIL", "")},
        {2, 4});
  RebuildEngineFile(name_, kRecLen, 2, KeyOf, nullptr, kKeys);
  ASSERT_TRUE(EngineOK) << EngineError;
  EXPECT_EQ(Names(), (std::vector<std::string>{"ANNA", "CARL", "EMIL"}));
  const auto header = ReadFileBytes(name_ + ".DAT");
  EXPECT_EQ(GetI32(&header[0]), -1);  // FirstFree
  EXPECT_EQ(GetI32(&header[8]), 3);   // NumRecs
  EXPECT_EQ(header[16], 2);           // NumKeys
  EXPECT_EQ(header[20], 0);
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".SAV"));
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".MSG"));
  // The empty town is a key of its own, first in order.
  EXPECT_EQ(Walk(1),
            (std::vector<std::pair<std::string, int32_t>>{{"", 3}, {"BONN", 1}, {"BONN", 2}}));
  EXPECT_EQ(Walk(2),
            (std::vector<std::pair<std::string, int32_t>>{{"ANNA", 1}, {"CARL", 2}, {"EMIL", 3}}));
}

TEST_F(Rebuild, DuplicateInAUniqueIndexIsLoggedAndItsRecordRemoved) {
  const auto dup = Rec("ANNA", "ULM");
  Write({Rec("ANNA", "BONN"), Rec("BERT", "BONN"), dup}, {});
  RebuildEngineFile(name_, kRecLen, 2, KeyOf, nullptr, kKeys);
  ASSERT_TRUE(EngineOK) << EngineError;

  std::string want =
      "Key:<ANNA> KeyNr: 2 Ref: 3 not added\r\n"
      "Data record deleted - Dump follows\r\n";
  want.append(dup.begin(), dup.end());
  want += "\r\n\r\n";
  const auto log = ReadFileBytes(name_ + ".MSG");
  EXPECT_EQ(std::string(log.begin(), log.end()), want);

  EXPECT_EQ(Names(), (std::vector<std::string>{"ANNA", "BERT"}));
  // Its key of the lower index went with it.
  EXPECT_EQ(Walk(1), (std::vector<std::pair<std::string, int32_t>>{{"BONN", 1}, {"BONN", 2}}));
  EXPECT_EQ(Walk(2), (std::vector<std::pair<std::string, int32_t>>{{"ANNA", 1}, {"BERT", 2}}));
}

TEST_F(Rebuild, ResumesFromASavedCopyAndRefusesWhenBothExist) {
  Write({Rec("ANNA", "BONN"), Rec("BERT", "ULM")}, {1});
  const auto data = ReadFileBytes(name_ + ".DAT");

  // Both files: an earlier run stopped after the new data file was made. Nothing is touched.
  WriteFileBytes(name_ + ".SAV", data);
  RebuildEngineFile(name_, kRecLen, 2, KeyOf, nullptr, kKeys);
  EXPECT_EQ(EngineError, 10465);
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT"), data);
  EXPECT_EQ(ReadFileBytes(name_ + ".SAV"), data);

  // Only the saved copy: the rebuild goes on from it.
  std::remove((name_ + ".DAT").c_str());
  RebuildEngineFile(name_, kRecLen, 2, KeyOf, nullptr, kKeys);
  ASSERT_TRUE(EngineOK) << EngineError;
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".SAV"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"BERT"}));

  // Neither file.
  std::remove((name_ + ".DAT").c_str());
  RebuildEngineFile(name_, kRecLen, 2, KeyOf, nullptr, kKeys);
  EXPECT_EQ(EngineError, 10410);
  EXPECT_EQ(EngineErrorClass(), 1);
}

struct StopAt {
  int KeyNr;
  int32_t Calls = 0;
};

void Progress(void* context, int keyNr, int32_t /*read*/, int32_t /*count*/, int32_t /*recLen*/,
              const void* /*record*/) {
  auto* s = static_cast<StopAt*>(context);
  if (keyNr == s->KeyNr && ++s->Calls == 2) EngineOK = false;
}

TEST_F(Rebuild, ProgressRoutineStopsTheRebuild) {
  Write({Rec("ANNA", "BONN"), Rec("BERT", "ULM"), Rec("CARL", "ULM")}, {});
  const auto data = ReadFileBytes(name_ + ".DAT");
  StopAt compaction{0};
  SetRebuildProgress(Progress, &compaction);
  RebuildEngineFile(name_, kRecLen, 2, KeyOf, nullptr, kKeys);
  EXPECT_EQ(EngineError, 10460);
  // Stopped while compacting: the old data file is back as it was.
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT"), data);
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".SAV"));

  StopAt indexing{2};
  SetRebuildProgress(Progress, &indexing);
  RebuildEngineFile(name_, kRecLen, 2, KeyOf, nullptr, kKeys);
  EXPECT_EQ(EngineError, 10460);
  SetRebuildProgress(nullptr, nullptr);
  // Stopped while indexing: the index is partial, so the flag stays set and the next open asks
  // for another rebuild.
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT")[20], 1);
  EngineFile* f = nullptr;
  OpenEngineFile(f, name_, false, false, false, false);
  EXPECT_EQ(EngineError, kErrIndexMustRebuild);
  EXPECT_EQ(f, nullptr);
  RebuildEngineFile(name_, kRecLen, 2, KeyOf, nullptr, kKeys);
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(Walk(2).size(), 3u);
}

TEST_F(Rebuild, KeyRoutineFailureAndLimits) {
  Write({Rec("ANNA", "BONN")}, {});
  RebuildEngineFile(
      name_, kRecLen, 2, [](void*, const void*, int, IFDKeyStr&) { EngineOK = false; }, nullptr,
      kKeys);
  EXPECT_EQ(EngineError, 10470);
  RebuildEngineFile(name_, 70000, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(EngineError, 10412);
  RebuildVarEngineFile(name_, 65521, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(EngineError, 10412);
}

TEST_F(Rebuild, OddTailOfTheDataFileIsDropped) {
  Write({Rec("ANNA", "BONN"), Rec("BERT", "ULM")}, {});
  auto bytes = ReadFileBytes(name_ + ".DAT");
  bytes.resize(bytes.size() + 5);
  WriteFileBytes(name_ + ".DAT", bytes);
  RebuildEngineFile(name_, kRecLen, 2, KeyOf, nullptr, kKeys);
  // The compaction cuts the odd tail; the index is then built on a sound file.
  ASSERT_TRUE(EngineOK) << EngineError;
  EXPECT_EQ(Names().size(), 2u);
}

// Variable-length records: 40-byte sections, records of 10 to 200 bytes.
void VarKey(void*, const void* record, int, IFDKeyStr& key) {
  const auto* r = static_cast<const uint8_t*>(record);
  key.Assign(std::string(reinterpret_cast<const char*>(r + 4), 6));
}

TEST_F(Rebuild, VariableLengthRecordsAreCompactedIntoConsecutiveChains) {
  CreateEngineFile(name_, 40, 0, nullptr);
  EngineFile* f = nullptr;
  OpenEngineFile(f, name_, false, false, false, false);
  std::vector<std::vector<uint8_t>> recs;
  std::vector<int32_t> refs;
  for (int i = 0; i < 6; ++i) {
    std::vector<uint8_t> r(10 + i * 38, static_cast<uint8_t>('a' + i));
    std::memset(r.data(), 0, 4);
    char name[8];
    std::snprintf(name, sizeof name, "REC%03d", 5 - i);
    std::memcpy(&r[4], name, 6);
    int32_t ref = 0;
    InsertVarRecord(f, ref, r.data(), static_cast<uint16_t>(r.size()));
    recs.push_back(r);
    refs.push_back(ref);
  }
  FreeVarRecord(f, refs[1]);
  FreeVarRecord(f, refs[4]);
  CloseEngineFile(f);
  const KeyDescription key[] = {{6, 0}};
  RebuildVarEngineFile(name_, 40, 1, VarKey, nullptr, key);
  ASSERT_TRUE(EngineOK) << EngineError;

  OpenEngineFile(f, name_, false, false, false, false);
  ASSERT_TRUE(EngineOK);
  // Keys run REC005 (first record) down to REC000; walk backwards to get slot order.
  std::vector<std::vector<uint8_t>> got;
  ResetCursor(f, 1);
  int32_t ref = 0;
  IFDKeyStr k;
  for (PrevIndexKey(f, 1, ref, k); EngineOK; PrevIndexKey(f, 1, ref, k)) {
    std::vector<uint8_t> buf(1000);
    uint16_t len = 1000;
    ReadVarRecord(f, ref, buf.data(), len);
    buf.resize(len);
    got.push_back(buf);
  }
  EXPECT_EQ(got, (std::vector<std::vector<uint8_t>>{recs[0], recs[2], recs[3], recs[5]}));
  // Chains follow each other without gaps: no free slots, no more slots than sections.
  const auto sections = [](size_t len) { return 1 + (len > 34 ? (len - 34 + 32) / 33 : 0); };
  EXPECT_EQ(f->Keys[0].FirstFree, -1);
  EXPECT_EQ(static_cast<size_t>(SlotCount(f) - 1),
            sections(recs[0].size()) + sections(recs[2].size()) + sections(recs[3].size()) +
                sections(recs[5].size()));
  CloseEngineFile(f);
  FreeSectionBuffer();
}

}  // namespace
