// Bulk-built indexes against the same keys inserted one at a time: the same items in the same
// order, trees the structural check accepts, and trees that later inserts and removals keep
// sound. The index rebuild is compared in both of its ways on the same record files.
#include "engine/bulkindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/largebuffer.h"
#include "engine/rebuild.h"
#include "engine/recfile.h"
#include "tests/support/indexsupport.h"
#include "tests/support/testsupport.h"

namespace bulkindex_test {  // named: the suite's files are compiled together

// Keys from a small alphabet: many equal keys, empty keys, and keys that are prefixes of others.
std::string RandomKey(std::mt19937& rng, int maxLen) {
  const int len = static_cast<int>(rng() % (maxLen + 1));
  std::string s;
  for (int i = 0; i < len; ++i) s += static_cast<char>("AB\xE4 "[rng() % 4]);
  return s;
}

// Distinct keys in random order, for an index without duplicates.
std::vector<std::string> DistinctKeys(std::mt19937& rng, int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%06d", "QRS"[rng() % 3], i);
    keys.push_back(text);
  }
  std::shuffle(keys.begin(), keys.end(), rng);
  return keys;
}

struct Items {
  std::vector<std::string> Dup;     // index 1, duplicates allowed; item i has Ref i + 1
  std::vector<std::string> Unique;  // index 2
};

Items MakeItems(int n, unsigned seed) {
  std::mt19937 rng(seed);
  Items out;
  for (int i = 0; i < n; ++i) out.Dup.push_back(RandomKey(rng, 3));
  out.Unique = DistinctKeys(rng, n);
  return out;
}

std::vector<IndexShape> Shapes(int capacity) {
  return {{6, true, capacity}, {8, false, capacity}};
}

class BulkIndex : public EngineTest {
 protected:
  std::string KeyByKey(int capacity, const Items& items) {
    const std::string name = dir_.File("ONE");
    CreateIndexedFile(name, Shapes(capacity));
    EngineFile* f = OpenIndexedFile(name);
    for (size_t i = 0; i < items.Dup.size(); ++i) {
      InsertIndexKey(f, 1, static_cast<int32_t>(i + 1), Key(items.Dup[i]));
      EXPECT_TRUE(EngineOK) << EngineError;
      InsertIndexKey(f, 2, static_cast<int32_t>(i + 1), Key(items.Unique[i]));
      EXPECT_TRUE(EngineOK) << EngineError;
    }
    CloseEngineFile(f);
    return name;
  }

  std::string Bulk(int capacity, const Items& items) {
    const std::string name = dir_.File("BULK");
    CreateIndexedFile(name, Shapes(capacity));
    EngineFile* f = OpenIndexedFile(name);
    std::vector<BulkItems> bulk = {BulkItems(), BulkItems(6), BulkItems(8)};
    for (size_t i = 0; i < items.Dup.size(); ++i) {
      EXPECT_TRUE(bulk[1].Add(static_cast<int32_t>(i + 1), Key(items.Dup[i])));
      EXPECT_TRUE(bulk[2].Add(static_cast<int32_t>(i + 1), Key(items.Unique[i])));
    }
    BulkBuildIndexes(f, bulk);
    EXPECT_TRUE(EngineOK) << EngineError;
    CloseEngineFile(f);
    return name;
  }

  // The same inserts and removals on both files.
  static void Churn(EngineFile* f, unsigned seed, int n) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 3 * n / 2 + 20; ++i) {
      const auto ref = static_cast<int32_t>(rng() % (n + 40) + 1);
      const std::string key = RandomKey(rng, 3);
      if (rng() % 3 == 0 && ref <= n) {
        RemoveIndexKey(f, 1, ref, Key(RandomKey(rng, 3)));  // mostly not there
      } else {
        InsertIndexKey(f, 1, ref, Key(key));
      }
      ClearEngineError();
    }
    for (const auto& [key, ref] : ForwardItems(f, 1)) {
      if (ref % 2 == 0) RemoveIndexKey(f, 1, ref, Key(key));
    }
    for (const auto& [key, ref] : ForwardItems(f, 2)) {
      if (ref % 3 == 0) RemoveIndexKey(f, 2, ref, Key(key));
    }
  }
};

TEST_F(BulkIndex, TreesHoldTheItemsOfKeyByKeyInsertionAndStaySound) {
  for (const int capacity : {2, 3, 4, 5, 7, 62}) {
    for (const int n : {0, 1, 2, 3, 5, 8, 13, 62, 63, 64, 127, 128, 500, 2000}) {
      // Pages of two or three items make trees too deep for a cursor's path long before that;
      // the large list is for the engine's own page size.
      if ((capacity < 4 && n > 128) || (capacity < 62 && n > 500)) continue;
      SCOPED_TRACE("capacity " + std::to_string(capacity) + ", " + std::to_string(n) + " items");
      const Items items = MakeItems(n, static_cast<unsigned>(capacity * 7919 + n));
      EngineFile* a = OpenIndexedFile(KeyByKey(capacity, items));
      EngineFile* b = OpenIndexedFile(Bulk(capacity, items));
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(IndexFaults(b), std::vector<std::string>());
      for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(ForwardItems(b, k), ForwardItems(a, k)) << "index " << k;
        EXPECT_EQ(b->Keys[k].NumKeys, n);
      }
      // The engine's own operations carry on from either tree alike.
      Churn(a, 17u + n, n);
      Churn(b, 17u + n, n);
      EXPECT_EQ(IndexFaults(b), std::vector<std::string>());
      for (int k = 1; k <= 2; ++k) EXPECT_EQ(ForwardItems(b, k), ForwardItems(a, k));
      CloseEngineFile(a);
      CloseEngineFile(b);
      ASSERT_TRUE(EngineOK) << EngineError;
    }
  }
}

TEST_F(BulkIndex, LevelsKeepEveryPageBetweenHalfFullAndFull) {
  for (const int capacity : {2, 3, 4, 5, 7, 61, 62}) {
    for (int32_t n = 0; n <= 5000; ++n) {
      const BulkLevel plan = PlanBulkLevel(n, capacity, BulkPageFill(capacity));
      SCOPED_TRACE("capacity " + std::to_string(capacity) + ", " + std::to_string(n) + " items");
      if (n == 0) {
        EXPECT_EQ(plan.Pages, 0);
        continue;
      }
      // The pages hold every item but the ones that go up between them.
      ASSERT_EQ(static_cast<int64_t>(plan.PerPage) * plan.Pages + plan.Extra, n - plan.Pages + 1);
      ASSERT_LE(plan.PerPage + (plan.Extra > 0 ? 1 : 0), capacity);
      if (plan.Pages > 1) {
        ASSERT_GE(plan.PerPage, capacity / 2);
      }
      ASSERT_GE(plan.PerPage, 1);
    }
  }
}

TEST_F(BulkIndex, RefusesEqualKeysInAUniqueIndexAndAnIndexNotEmpty) {
  const std::string name = dir_.File("REFUSE");
  CreateIndexedFile(name, Shapes(4));
  EngineFile* f = OpenIndexedFile(name);
  std::vector<BulkItems> twice = {BulkItems(), BulkItems(6), BulkItems(8)};
  twice[2].Add(1, Key("SAME"));
  twice[2].Add(2, Key("SAME"));
  BulkBuildIndexes(f, twice);
  EXPECT_EQ(EngineError, kErrDuplicateKey);
  EXPECT_EQ(f->Keys[2].Root, 0);
  EXPECT_EQ(f->InUpdate, 0);  // nothing was written

  std::vector<BulkItems> tooLong = {BulkItems(), BulkItems(6), BulkItems(8)};
  EXPECT_FALSE(tooLong[1].Add(1, Key("SEVENCH")));
  EXPECT_EQ(EngineError, kErrKeyTooLong);

  InsertIndexKey(f, 1, 1, Key("A"));
  std::vector<BulkItems> one = {BulkItems(), BulkItems(6), BulkItems(8)};
  one[1].Add(2, Key("B"));
  BulkBuildIndexes(f, one);
  EXPECT_EQ(EngineError, kErrIndexMustRebuild);
  EXPECT_EQ(ForwardItems(f, 1), (std::vector<std::pair<std::string, int32_t>>{{"A", 1}}));
  CloseEngineFile(f);
}

// ---- The index rebuild in both ways -------------------------------------------------------------

constexpr int32_t kRecLen = 32;

// Key 1: bytes 4..9 (duplicates allowed, often empty); key 2: bytes 10..17 (no duplicates: the
// repeated ones are turned away); key 3: bytes 18..21 (no duplicates either).
void RecordKey(void* /*context*/, const void* record, int keyNr, IFDKeyStr& key) {
  const auto* r = static_cast<const char*>(record);
  const int at = keyNr == 1 ? 4 : (keyNr == 2 ? 10 : 18);
  const int len = keyNr == 1 ? 6 : (keyNr == 2 ? 8 : 4);
  key.Assign(std::string(r + at, strnlen(r + at, len)));
}

const KeyDescription kRecordKeys[] = {{6, 1}, {8, 0}, {4, 0}};

void WriteRecords(const std::string& name, int n, unsigned seed) {
  std::mt19937 rng(seed);
  CreateEngineFile(name, kRecLen, 0, nullptr);
  EngineFile* f = nullptr;
  OpenEngineFile(f, name, false, false, false, false);
  std::vector<int32_t> refs;
  for (int i = 0; i < n; ++i) {
    char rec[kRecLen] = {};
    const std::string a = RandomKey(rng, 4);
    std::memcpy(rec + 4, a.data(), a.size());
    char digits[32];
    std::snprintf(digits, sizeof digits, "N%06u%04u",
                  static_cast<unsigned>(rng() % (n + n / 20 + 1)),
                  static_cast<unsigned>(rng() % 9000));
    std::memcpy(rec + 10, digits, 12);  // key 2 from byte 10, key 3 from byte 18
    int32_t ref = 0;
    InsertRecord(f, ref, rec);
    refs.push_back(ref);
  }
  for (size_t i = 0; i < refs.size(); i += 7) FreeRecord(f, refs[i]);
  CloseEngineFile(f);
  ASSERT_TRUE(EngineOK) << EngineError;
}

struct RebuildResult {
  std::vector<uint8_t> Data;
  std::vector<uint8_t> Log;
  std::vector<std::vector<std::pair<std::string, int32_t>>> Walks;
};

class BulkRebuild : public EngineTest {
 protected:
  void TearDown() override {
    SetBulkIndexBuilding(true);
    EngineTest::TearDown();
  }

  RebuildResult Run(const std::string& name, bool bulk) {
    SetBulkIndexBuilding(bulk);
    RebuildEngineFile(name, kRecLen, 3, RecordKey, nullptr, kRecordKeys);
    EXPECT_TRUE(EngineOK) << EngineError;
    SetBulkIndexBuilding(true);
    RebuildResult r;
    r.Data = ReadFileBytes(name + ".DAT");
    if (FileExistsOnDisk(name + ".MSG")) r.Log = ReadFileBytes(name + ".MSG");
    EngineFile* f = OpenIndexedFile(name);
    if (f == nullptr) return r;
    EXPECT_EQ(IndexFaults(f), std::vector<std::string>());
    for (int k = 1; k <= 3; ++k) r.Walks.push_back(ForwardItems(f, k));
    CloseEngineFile(f);
    return r;
  }
};

TEST_F(BulkRebuild, GivesTheRecordsLogAndIndexesOfTheKeyByKeyRebuild) {
  for (const int n : {0, 1, 40, 3000}) {
    SCOPED_TRACE(std::to_string(n) + " records");
    const std::string one = dir_.File("ONE" + std::to_string(n));
    const std::string bulk = dir_.File("BULK" + std::to_string(n));
    WriteRecords(one, n, 99u + n);
    WriteRecords(bulk, n, 99u + n);
    const RebuildResult a = Run(one, false);
    const RebuildResult b = Run(bulk, true);
    EXPECT_EQ(b.Data, a.Data);
    EXPECT_EQ(b.Log, a.Log);
    EXPECT_EQ(b.Walks, a.Walks);
    if (n == 3000) {
      EXPECT_FALSE(a.Log.empty());  // records were turned away
    }
  }
}

// The blocks the bulk paths fill: contents kept across growth past the huge-page size, bytes
// added after a truncation zero again (an index's items are padded with them), copies equal.
TEST(LargeBufferTest, KeepsItsContentsAcrossGrowthAndZeroesWhatItAddsAgain) {
  LargeBuffer b;
  std::vector<uint8_t> expected;
  for (uint32_t i = 0; expected.size() < (size_t{5} << 20); ++i) {
    const uint8_t chunk[3] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)};
    b.Append(chunk, sizeof chunk);
    expected.insert(expected.end(), chunk, chunk + sizeof chunk);
  }
  ASSERT_EQ(b.Size(), expected.size());
  EXPECT_EQ(std::memcmp(b.Data(), expected.data(), expected.size()), 0);

  b.Truncate(100);
  const uint8_t* added = b.GrowZeroed(4096);
  EXPECT_TRUE(std::all_of(added, added + 4096, [](uint8_t c) { return c == 0; }));
  EXPECT_EQ(std::memcmp(b.Data(), expected.data(), 100), 0);

  LargeBuffer copy = b;
  ASSERT_EQ(copy.Size(), b.Size());
  EXPECT_EQ(std::memcmp(copy.Data(), b.Data(), b.Size()), 0);
  LargeBuffer moved = std::move(copy);
  EXPECT_EQ(moved.Size(), b.Size());
  EXPECT_EQ(copy.Size(), 0u);
}

}  // namespace bulkindex_test
