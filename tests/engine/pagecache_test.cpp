// The page cache's ring: least recently used buffers are reused first, freed buffers before any
// page is evicted, and dirty pages are written back when their buffer is reused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/indexfile.h"
#include "engine/pagecache.h"
#include "engine/recfile.h"
#include "tests/support/indexsupport.h"
#include "tests/support/testsupport.h"

namespace {

class PageCache : public EngineTest {
 protected:
  PageCache() : EngineTest(8) {}
  void SetUp() override {
    EngineTest::SetUp();
    // Capacity 2: forty keys give enough pages to fill the cache several times.
    CreateIndexedFile(name_, {{4, false, 2}});
    f_ = OpenIndexedFile(name_);
    ASSERT_NE(f_, nullptr);
    for (int i = 1; i <= 40; ++i) {
      char key[8];
      std::snprintf(key, sizeof key, "%04d", i);
      InsertIndexKey(f_, 1, i, Key(key));
      ASSERT_TRUE(EngineOK);
    }
    CloseEngineFile(f_);
    f_ = OpenIndexedFile(name_);
    ASSERT_NE(f_, nullptr);
    ASSERT_GE(f_->Keys[1].NumSlots, 12);
  }
  // Page numbers in ring order from the least recently used end; 0 for a free buffer.
  std::vector<int32_t> Ring() {
    std::vector<int32_t> out;
    PageBuffer* b = PageCacheHead();
    for (int i = 0; i < PageCacheSize(); ++i, b = b->Next) {
      out.push_back(b->Owner == nullptr ? 0 : b->PageNr);
    }
    return out;
  }
  PageBuffer* Fetch(int32_t page) {
    PageBuffer* b = FetchPage(f_, 1, page);
    EXPECT_NE(b, nullptr) << EngineError;
    return b;
  }

  std::string name_ = dir_.File("CACHE");
  EngineFile* f_ = nullptr;
};

TEST_F(PageCache, LeastRecentlyUsedBufferIsReusedAndHitsMoveToTheEnd) {
  for (int32_t p = 1; p <= 8; ++p) Fetch(p);
  EXPECT_EQ(Ring(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  Fetch(3);  // a hit: now the most recently used
  EXPECT_EQ(Ring(), (std::vector<int32_t>{1, 2, 4, 5, 6, 7, 8, 3}));
  Fetch(1);  // a hit on the head: the ring turns
  EXPECT_EQ(Ring(), (std::vector<int32_t>{2, 4, 5, 6, 7, 8, 3, 1}));
  Fetch(9);  // a miss takes the head
  EXPECT_EQ(Ring(), (std::vector<int32_t>{4, 5, 6, 7, 8, 3, 1, 9}));
}

TEST_F(PageCache, FreedBuffersAreReusedBeforeAnyPageIsEvicted) {
  // A read-only file's buffers are only marked free when it closes, wherever they are.
  CreateIndexedFile(dir_.File("OTHER"), {{4, false, 2}});
  EngineFile* g = OpenIndexedFile(dir_.File("OTHER"));
  ASSERT_NE(g, nullptr);
  for (const char* k : {"A", "B", "C", "D"}) InsertIndexKey(g, 1, 1, Key(k));
  CloseEngineFile(g);
  OpenEngineFile(g, dir_.File("OTHER"), true, false, false, false);
  ASSERT_TRUE(EngineOK);
  for (int32_t p = 1; p <= 8; ++p) {
    if (p % 3 == 0) {
      ASSERT_NE(FetchPage(g, 1, p / 3), nullptr);
    } else {
      Fetch(p);
    }
  }
  CloseEngineFile(g);
  EXPECT_EQ(Ring(), (std::vector<int32_t>{1, 2, 0, 4, 5, 0, 7, 8}));
  // Freeing a page gathers every free buffer at the least recently used end, in ring order.
  ReleasePageBuffer(Fetch(4));
  EXPECT_EQ(Ring(), (std::vector<int32_t>{0, 0, 0, 1, 2, 5, 7, 8}));
  Fetch(10);
  Fetch(11);
  Fetch(12);
  EXPECT_EQ(Ring(), (std::vector<int32_t>{1, 2, 5, 7, 8, 10, 11, 12}));
}

// pagecache.h, invariant 5.
TEST_F(PageCache, DirtyPageIsWrittenWhenItsBufferIsReused) {
  const int64_t at = 5LL * f_->RowSize;
  PageBuffer* b = Fetch(5);
  b->Data[6] = 0x5A;  // Ref of item 1
  b->Dirty = 1;
  EXPECT_NE(ReadFileBytes(name_ + ".IX")[at + 6], 0x5A);
  for (int32_t p = 6; p <= 13; ++p) Fetch(p);  // eight other pages: page 5 is evicted
  EXPECT_EQ(ReadFileBytes(name_ + ".IX")[at + 6], 0x5A);
  EXPECT_EQ(Fetch(5)->Data[6], 0x5A);
}

// The ring as the cache is meant to keep it, with the plain rules: a hit moves to the most
// recently used end, a miss takes the head, freeing gathers the free buffers at the head.
struct RingModel {
  struct Entry {
    const EngineFile* Owner;
    int32_t Page;
  };
  std::vector<Entry> Ring;

  void Fetch(const EngineFile* f, int32_t page) {
    auto it = std::find_if(Ring.begin(), Ring.end(),
                           [&](const Entry& e) { return e.Owner == f && e.Page == page; });
    Entry e = it != Ring.end() ? *it : Entry{f, page};
    Ring.erase(it != Ring.end() ? it : Ring.begin());
    Ring.push_back(e);
  }
  void Free(const EngineFile* f, int32_t page) {
    for (Entry& e : Ring) {
      if (e.Owner == f && (page == 0 || e.Page == page)) e.Owner = nullptr;
    }
  }
  void Gather() {
    std::stable_partition(Ring.begin(), Ring.end(), [](const Entry& e) { return !e.Owner; });
  }
};

// pagecache.h, invariants 1 and 2; the ring order after a release rests on invariants 3 and 4.
TEST_F(PageCache, RandomUseKeepsTheRingTheLookupAndTheFileListsInStep) {
  CreateIndexedFile(dir_.File("OTHER"), {{4, false, 2}});
  EngineFile* g = OpenIndexedFile(dir_.File("OTHER"));
  ASSERT_NE(g, nullptr);
  for (int i = 1; i <= 40; ++i) InsertIndexKey(g, 1, i, Key(std::to_string(1000 + i)));
  WriteBackPages(g, true);
  RingModel model;
  for (int i = 0; i < PageCacheSize(); ++i) model.Ring.push_back({nullptr, 0});
  std::mt19937 rng(7);
  EngineFile* files[] = {f_, g};
  for (int step = 0; step < 3000; ++step) {
    EngineFile* f = files[rng() % 2];
    const auto page = static_cast<int32_t>(1 + rng() % 12);
    switch (rng() % 8) {
      case 0:  // a page freed while cached
        if (PageBuffer* b = FindCachedPage(f, 1, page); b != nullptr) {
          ReleasePageBuffer(b);
          model.Free(f, page);
          model.Gather();
        }
        break;
      case 1:
        if (rng() % 4 == 0) {
          DropPages(f);
          model.Free(f, 0);
        }
        break;
      case 2:
        if (rng() % 4 == 0) {
          ASSERT_TRUE(WriteBackPages(f, true));
          model.Free(f, 0);
          model.Gather();
        }
        break;
      default:
        ASSERT_NE(FetchPage(f, 1, page), nullptr) << EngineError;
        model.Fetch(f, page);
    }
    PageBuffer* b = PageCacheHead();
    int owned[2] = {0, 0};
    for (const RingModel::Entry& e : model.Ring) {
      ASSERT_EQ(b->Owner, e.Owner) << "step " << step;
      if (e.Owner != nullptr) {
        ASSERT_EQ(b->PageNr, e.Page) << "step " << step;
        ASSERT_EQ(FindCachedPage(e.Owner, 1, e.Page), b);
        owned[e.Owner == g] += 1;
      }
      b = b->Next;
    }
    for (int i = 0; i < 2; ++i) {
      int listed = 0;
      ForEachPageBuffer(files[i], [&](PageBuffer* p) { listed += p->Owner == files[i]; });
      ASSERT_EQ(listed, owned[i]) << "step " << step;
    }
  }
  CloseEngineFile(g);
}

TEST_F(PageCache, PageBeyondTheFileIsADamagedIndex) {
  EXPECT_EQ(FetchPage(f_, 1, f_->NumRows + 1), nullptr);
  EXPECT_EQ(EngineError, kErrShortRead);
}

}  // namespace
