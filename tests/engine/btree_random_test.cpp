// A long random mix of insertions and removals on several indexes, compared after every few
// hundred operations with an in-memory model: the structural check must find nothing, and every
// walk and search must deliver what the model says. The engine runs with the smallest page cache,
// so pages are evicted, written back and read again all the time.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/indexfile.h"
#include "engine/recfile.h"
#include "tests/support/indexsupport.h"
#include "tests/support/testsupport.h"

namespace {

using Item = std::pair<std::string, int32_t>;  // std::string orders its bytes unsigned

// Each key byte from 0x20 to 0x7E is printed as itself and every other byte as a \xHH escape,
// followed by "/ref"; for example the key "A\x80" with ref 7 shows as 'A\x80'/7, so binary keys
// stay readable in failure messages.
std::string Show(const Item& i) {
  std::string out;
  for (unsigned char c : i.first) {
    char buf[8];
    std::snprintf(buf, sizeof buf, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    out += buf;
  }
  return "'" + out + "'/" + std::to_string(i.second);
}

// The model of one index. Without duplicates the key alone identifies an item.
struct Model {
  IndexShape Shape;
  std::set<Item> Items;

  // Without duplicates, Lo and Hi widen the ref to the extremes so that a lookup covers every item
  // with the key; for example, AtLeast("AB", 5) starts from ("AB", INT32_MIN) and so finds ("AB",
  // 99).
  int32_t Lo(int32_t ref) const { return Shape.Duplicates ? ref : INT32_MIN; }
  int32_t Hi(int32_t ref) const { return Shape.Duplicates ? ref : INT32_MAX; }
  std::set<Item>::const_iterator AtLeast(const std::string& k, int32_t r) const {
    return Items.lower_bound({k, Lo(r)});
  }
  // The first item strictly after the pair; without duplicates this means after every item with
  // that key.
  std::set<Item>::const_iterator Above(const std::string& k, int32_t r) const {
    return Items.upper_bound({k, Hi(r)});
  }
  // With duplicates, both key and ref must match; without them, the key alone decides and any ref
  // finds the stored item.
  const Item* Exact(const std::string& k, int32_t r) const {
    auto it = AtLeast(k, r);
    if (it == Items.end() || it->first != k || (Shape.Duplicates && it->second != r)) {
      return nullptr;
    }
    return &*it;
  }
  // The last item strictly below the pair, found as the item just before AtLeast; it is null when
  // nothing lies below.
  const Item* Below(const std::string& k, int32_t r) const {
    auto it = AtLeast(k, r);
    return it == Items.begin() ? nullptr : &*std::prev(it);
  }
};

// "#error" or the shown item: what an operation delivered, in one comparable string.
std::string Outcome(const IFDKeyStr& key, int32_t ref) {
  // The key and ref are shown only when the engine reports success; on a failure only the error
  // number counts, whatever the engine left in them.
  if (!EngineOK) return "#" + std::to_string(EngineError);
  return Show({KeyText(key), ref});
}
std::string Expected(const Item* item, int32_t error) {
  return item == nullptr ? "#" + std::to_string(error) : Show(*item);
}
// This overload takes a set iterator for results from Above and AtLeast, while the pointer
// overload serves Exact and Below; both yield "#error" when there is no item.
std::string Expected(std::set<Item>::const_iterator it, const std::set<Item>& s, int32_t error) {
  return it == s.end() ? "#" + std::to_string(error) : Show(*it);
}

class BTreeRandom : public EngineTest {
 protected:
  BTreeRandom() : EngineTest(8) {}

  void SetUp() override {
    EngineTest::SetUp();
    // Key lengths 50, 12, 3 and 8; the last two with small pages for deep trees.
    const std::vector<IndexShape> shapes = {{50, false}, {12, true}, {3, true, 6}, {8, false, 4}};
    // models_[k - 1] mirrors index k, so the models must be pushed in the same order as the shapes
    // passed to CreateIndexedFile.
    for (const IndexShape& s : shapes) models_.push_back(Model{s, {}});
    CreateIndexedFile(name_, shapes);
    f_ = OpenIndexedFile(name_);
    ASSERT_NE(f_, nullptr);
  }

  // Short keys from a few bytes (many prefixes and equal keys), sometimes long ones of any bytes.
  std::string RandomKey(int maxLen) {
    // High bytes and '\0' make unsigned ordering and embedded zero bytes show up often.
    static const char kBytes[] = {'A', 'B', 'a', '\x7F', '\x80', '\xE4', '\xFF', '\0'};
    std::string k;
    // Three times in four the length is 0 to min(maxLen, 4) over this alphabet; with maxLen 3, for
    // example, the length is 0 to 3. Otherwise it is 0 to maxLen of arbitrary bytes, and an empty
    // key is possible.
    if (rng_() % 4 != 0) {
      const int len = static_cast<int>(rng_() % (std::min(maxLen, 4) + 1));
      for (int i = 0; i < len; ++i) k += kBytes[rng_() % sizeof kBytes];
    } else {
      const int len = static_cast<int>(rng_() % (maxLen + 1));
      for (int i = 0; i < len; ++i) k += static_cast<char>(rng_() % 256);
    }
    return k;
  }
  int32_t RandomRef(const Model& m) {
    // The narrow range 1 to 50 on duplicate indexes makes equal keys with different refs, and
    // repeated pairs, common.
    return static_cast<int32_t>(1 + rng_() % (m.Shape.Duplicates ? 50 : 100000));
  }

  void Insert(int k, Model& m) {
    std::string key = RandomKey(m.Shape.KeyLen);
    // Once in 50 inserts into an index shorter than 50, the key is padded with 'Z' to exactly
    // KeyLen + 1 bytes; index 1, with KeyLen 50, never gets such a key.
    const bool tooLong = m.Shape.KeyLen < 50 && rng_() % 50 == 0;
    if (tooLong) key.resize(static_cast<size_t>(m.Shape.KeyLen) + 1, 'Z');
    const int32_t ref = RandomRef(m);
    InsertIndexKey(f_, k, ref, Key(key));
    // The expected error comes from the model before it changes, and the model takes the item only
    // when the engine should accept it.
    int32_t want = 0;
    if (tooLong) {
      want = kErrKeyTooLong;
    } else if (m.Exact(key, ref) != nullptr) {
      want = kErrDuplicateKey;
    } else {
      m.Items.insert({key, ref});
    }
    ASSERT_EQ(EngineError, want) << "insert " << Show({key, ref}) << " into index " << k;
  }

  void Remove(int k, Model& m) {
    // By default the victim is a random pair that is usually not stored. Three times in four a
    // stored item is picked instead, and on an index without duplicates half of those get ref + 1,
    // which should still remove the item.
    Item victim{RandomKey(m.Shape.KeyLen), RandomRef(m)};
    if (!m.Items.empty() && rng_() % 4 != 0) {
      auto it = m.Items.begin();
      std::advance(it, static_cast<long>(rng_() % m.Items.size()));
      victim = *it;
      if (!m.Shape.Duplicates && rng_() % 2 == 0) victim.second += 1;  // the key alone decides
    }
    RemoveIndexKey(f_, k, victim.second, Key(victim.first));
    const Item* present = m.Exact(victim.first, victim.second);
    const int32_t want = present == nullptr ? kErrRemoveNotFound : 0;
    if (present != nullptr) m.Items.erase(*present);
    ASSERT_EQ(EngineError, want) << "remove " << Show(victim) << " from index " << k;
  }

  // A change invalidates the cursor; Next and Prev then go on from the caller's pair.
  void MoveAfterChange(int k, Model& m) {
    if (m.Items.empty()) return;
    auto it = m.Items.begin();
    std::advance(it, static_cast<long>(rng_() % m.Items.size()));
    const Item at = *it;
    int32_t ref = at.second;
    IFDKeyStr key = Key(at.first);
    // With direction 0, the cursor lands on this stored pair, and the change that follows may
    // remove or shift it.
    FindIndexPair(f_, k, ref, 0, key);
    ASSERT_TRUE(EngineOK) << Show(at);
    ASSERT_NO_FATAL_FAILURE(rng_() % 2 ? Insert(k, m) : Remove(k, m));
    // The key and ref are reset because FindIndexPair writes into them.
    ref = at.second;
    key = Key(at.first);
    const bool forward = rng_() % 2 == 0;
    if (forward) {
      NextIndexKey(f_, k, ref, key);
      EXPECT_EQ(Outcome(key, ref), Expected(m.Above(at.first, at.second), m.Items, 10250))
          << "Next after a change, from " << Show(at);
    } else {
      PrevIndexKey(f_, k, ref, key);
      // Whether the pair is still there or not, the item before it comes next.
      EXPECT_EQ(Outcome(key, ref), Expected(m.Below(at.first, at.second), 10260))
          << "Prev after a change, from " << Show(at);
    }
  }

  void ExpectWalks(int k, const Model& m) {
    // The model's order, key bytes unsigned and then ref, is the order the engine must walk in.
    const std::vector<Item> want(m.Items.begin(), m.Items.end());
    ASSERT_EQ(ForwardItems(f_, k), want) << "forward walk of index " << k;
    int32_t ref = 0;
    IFDKeyStr key;
    NextIndexKey(f_, k, ref, key);  // after the end: the first item again
    EXPECT_EQ(Outcome(key, ref), Expected(m.Items.begin(), m.Items, 10250));
    std::vector<Item> back;
    // Resetting the cursor makes Prev start from the end; the loop runs until the engine reports
    // an error, which must be kErrStartOfIndex.
    ResetCursor(f_, k);
    for (PrevIndexKey(f_, k, ref, key); EngineOK; PrevIndexKey(f_, k, ref, key)) {
      back.emplace_back(KeyText(key), ref);
    }
    EXPECT_EQ(EngineError, kErrStartOfIndex);
    ASSERT_EQ(std::vector<Item>(want.rbegin(), want.rend()), back) << "backward walk " << k;
    EXPECT_EQ(IndexKeyCount(f_, k), static_cast<int32_t>(m.Items.size()));
  }

  // Searches for probes near and away from stored items, each followed by a step.
  void ExpectSearches(int k, const Model& m) {
    // Even probes take a stored item, and every fourth probe bumps its ref, so the key exists but
    // the pair may not. Odd probes are random.
    for (int n = 0; n < 40; ++n) {
      Item probe{RandomKey(m.Shape.KeyLen), RandomRef(m)};
      if (!m.Items.empty() && n % 2 == 0) {
        auto it = m.Items.begin();
        std::advance(it, static_cast<long>(rng_() % m.Items.size()));
        probe = *it;
        if (n % 4 == 0) probe.second += 1;
      }
      const auto& [pk, pr] = probe;
      SCOPED_TRACE("probe " + Show(probe) + " in index " + std::to_string(k));
      int32_t ref = -1;
      IFDKeyStr key = Key(pk);
      // SeekIndexKey ignores the ref: it must deliver the first item whose key is at least the
      // probe key.
      SeekIndexKey(f_, k, ref, key);
      EXPECT_EQ(Outcome(key, ref), Expected(m.AtLeast(pk, INT32_MIN), m.Items, 10210));
      // FindIndexKey must return the ref of the first item with exactly this key, which is the
      // lowest ref among duplicates.
      const auto first = m.Items.lower_bound({pk, INT32_MIN});
      const bool has = first != m.Items.end() && first->first == pk;
      FindIndexKey(f_, k, ref, Key(pk));
      EXPECT_EQ(EngineOK ? std::to_string(ref) : "#" + std::to_string(EngineError),
                has ? std::to_string(first->second) : "#10200");
      // An exact pair is delivered whatever the direction. Otherwise 1 gives the next item above,
      // -1 the item below, and 0 an error. Each delivered item is then stepped from, and with
      // direction 0 that happens only on an exact hit.
      for (int direction : {1, -1, 0}) {
        ref = pr;
        key = Key(pk);
        FindIndexPair(f_, k, ref, direction, key);
        const Item* exact = m.Exact(pk, pr);
        std::string want;
        if (exact != nullptr) {
          want = Show(*exact);
        } else if (direction > 0) {
          want = Expected(m.Above(pk, pr), m.Items, 10250);
        } else if (direction < 0) {
          want = Expected(m.Below(pk, pr), 10260);
        } else {
          want = "#10270";
        }
        ASSERT_EQ(Outcome(key, ref), want) << "FindIndexPair direction " << direction;
        if (!EngineOK) continue;
        const Item delivered{KeyText(key), ref};
        if (direction > 0) {
          NextIndexKey(f_, k, ref, key);
          EXPECT_EQ(Outcome(key, ref), Expected(m.Items.upper_bound(delivered), m.Items, 10250));
        } else {
          PrevIndexKey(f_, k, ref, key);
          // The delivered item matched the model, so find always succeeds here.
          auto at = m.Items.find(delivered);
          EXPECT_EQ(Outcome(key, ref),
                    Expected(at == m.Items.begin() ? nullptr : &*std::prev(at), 10260));
        }
      }
      ref = pr;
      key = Key(pk);
      // SeekIndexPair delivers the first item at or above the pair; when there is none, it
      // delivers the last item, or 10260 if the index is empty.
      SeekIndexPair(f_, k, ref, key);
      auto atLeast = m.AtLeast(pk, pr);
      const Item* last = m.Items.empty() ? nullptr : &*m.Items.rbegin();
      EXPECT_EQ(Outcome(key, ref),
                atLeast != m.Items.end() ? Show(*atLeast) : Expected(last, 10260));
      // With duplicates and a nonzero ref, the pair must exist; otherwise, any item with the key
      // counts.
      const bool exists = m.Shape.Duplicates && pr != 0 ? m.Exact(pk, pr) != nullptr : has;
      EXPECT_EQ(IndexPairExists(f_, k, pr, Key(pk)), exists);
    }
  }

  void ExpectAll(const char* when) {
    SCOPED_TRACE(when);
    // The structural check runs before any walk, so a broken tree is reported as such rather than
    // as a wrong walk.
    ASSERT_EQ(IndexFaults(f_), std::vector<std::string>{});
    for (int k = 1; k <= static_cast<int>(models_.size()); ++k) {
      ASSERT_NO_FATAL_FAILURE(ExpectWalks(k, models_[k - 1]));
      ASSERT_NO_FATAL_FAILURE(ExpectSearches(k, models_[k - 1]));
    }
  }

  // Closing writes everything back, and reopening makes every later check read the pages from the
  // file.
  void Reopen() {
    CloseEngineFile(f_);
    ASSERT_TRUE(EngineOK) << EngineError;
    f_ = OpenIndexedFile(name_);
    ASSERT_NE(f_, nullptr);
  }

  std::string name_ = dir_.File("RANDOM");
  EngineFile* f_ = nullptr;
  std::vector<Model> models_;
  // A fixed seed makes the whole sequence, and any failure, repeatable.
  std::mt19937 rng_{20261213};
};

TEST_F(BTreeRandom, LongMixedSequenceAgreesWithTheModel) {
  // That gives 100 × 400 = 40000 operations, with a full comparison after each round.
  constexpr int kRounds = 100;
  constexpr int kOpsPerRound = 400;
  for (int round = 1; round <= kRounds; ++round) {
    for (int op = 0; op < kOpsPerRound; ++op) {
      const int k = static_cast<int>(1 + rng_() % models_.size());
      Model& m = models_[k - 1];
      // Grow the indexes first, then let them shrink and grow again around a middle size.
      const size_t target = round <= 60 ? 1500 : (round <= 80 ? 200 : 900);
      const bool insert = m.Items.size() < target ? rng_() % 10 < 7 : rng_() % 10 < 3;
      // One operation in 50 tests cursor movement across a change, which itself makes one insert
      // or removal.
      if (rng_() % 50 == 0) {
        ASSERT_NO_FATAL_FAILURE(MoveAfterChange(k, m));
      } else if (insert) {
        ASSERT_NO_FATAL_FAILURE(Insert(k, m));
      } else {
        ASSERT_NO_FATAL_FAILURE(Remove(k, m));
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectAll(("after round " + std::to_string(round)).c_str()));
    // The file is reopened after rounds 25, 50, 75 and 100.
    if (round % 25 == 0) {
      ASSERT_NO_FATAL_FAILURE(Reopen());
      ASSERT_NO_FATAL_FAILURE(ExpectAll("after close and open"));
    }
  }
  // Finally every item goes, which leaves every index empty with all its pages free.
  for (int k = 1; k <= static_cast<int>(models_.size()); ++k) {
    Model& m = models_[k - 1];
    while (!m.Items.empty()) {
      // The smallest item is copied first because the failure message needs it after the erase.
      const Item it = *m.Items.begin();
      RemoveIndexKey(f_, k, it.second, Key(it.first));
      ASSERT_TRUE(EngineOK) << Show(it) << " " << EngineError;
      m.Items.erase(m.Items.begin());
    }
    // A root of 0 marks an empty index, and every allocated slot must then be on the free chain.
    EXPECT_EQ(f_->Keys[k].Root, 0);
    EXPECT_EQ(f_->Keys[k].NumFree, f_->Keys[k].NumSlots);
  }
  // Reopening shows that the emptied state was written to the file.
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_NO_FATAL_FAILURE(ExpectAll("emptied"));
}

}  // namespace
