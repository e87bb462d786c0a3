// Random window operations over an index that is changed in between (adds and deletes), checked
// against a model of the live entries: rows stay in key order and filled from the top, the cursor
// stays on a filled row, every row's text belongs to its entry, and a window that was read afresh
// shows exactly a run of live entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/browser/browfixture.h"

namespace {

class BrowModelTest : public BrowTest {
 protected:
  std::map<std::string, int32_t> live_;  // name -> reference

  std::vector<std::string> LiveNames() const {
    std::vector<std::string> out;
    for (const auto& [name, ref] : live_) out.push_back(name);
    return out;
  }

  void Change(std::mt19937& rng) {
    const int n = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "N%03u", static_cast<unsigned>(rng() % 200));
      const auto it = live_.find(name);
      if (it == live_.end()) {
        live_[name] = Add(name);
      } else if (rng() % 2 == 0) {
        Del(it->second);
        live_.erase(it);
      }
    }
  }

  // What holds after every operation.
  void CheckRows(TKBrowser& b) {
    const uint16_t last = b.LastFilledRow();
    ASSERT_GE(b.GetCurRow(), 1);
    ASSERT_LE(b.GetCurRow(), std::max<uint16_t>(last, 1));
    ASSERT_LE(b.GetCurRow(), b.GetRows());
    for (int i = 1; i <= last; ++i) {
      ASSERT_NE(b.Row(i).Ref, 0) << "gap at row " << i;
      ASSERT_EQ(Text(b, i), std::string(b.Row(i).Key.View()) + ";T") << i;
      if (i > 1) {
        ASSERT_LT(CompareKeys(b.Row(i - 1).Key, b.Row(i).Key), 0) << "order at " << i;
      }
    }
  }

  // After the window was read afresh: a run of live entries, as long as the window allows.
  void CheckFresh(TKBrowser& b) {
    const std::vector<std::string> names = LiveNames();
    const uint16_t last = b.LastFilledRow();
    ASSERT_EQ(last, std::min<size_t>(b.GetRows(), names.size()));
    if (last == 0) return;
    const std::string first(b.Row(1).Key.View());
    const auto at = std::find(names.begin(), names.end(), first);
    ASSERT_NE(at, names.end()) << "deleted entry " << first << " shown";
    ASSERT_LE(static_cast<size_t>(at - names.begin()) + last, names.size());
    for (int i = 1; i <= last; ++i) {
      ASSERT_EQ(std::string(b.Row(i).Key.View()), at[i - 1]) << i;
      ASSERT_EQ(b.Row(i).Ref, live_.at(at[i - 1])) << i;
    }
  }

  void RunSequence(uint32_t seed, int steps) {
    std::mt19937 rng(seed);
    auto b = NewBrowser(8);
    b->SetRows(5);
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      const unsigned op = rng() % 10;
      int r = 0;
      bool fresh = false;
      uint16_t moved = 0;
      const uint16_t n = static_cast<uint16_t>(1 + rng() % (b->GetRows() + 2));
      switch (op) {
        case 0:
          r = b->GoFirst(*owner_), fresh = true;
          break;
        case 1:
          r = b->GoLast(*owner_), fresh = true;
          break;
        case 2:
          r = b->ForwardBy(*owner_, n, static_cast<int>(rng() % 3), true, moved);
          break;
        case 3:
          r = b->BackwardBy(*owner_, n, static_cast<int>(rng() % 3), true, moved);
          break;
        case 4:
          r = b->Refresh(*owner_), fresh = true;
          break;
        case 5: {
          char key[8];
          std::snprintf(key, sizeof key, "N%03u", static_cast<unsigned>(rng() % 220));
          const uint16_t row = static_cast<uint16_t>(1 + rng() % b->GetRows());
          r = b->GotoKey(*owner_, kNameKey, b->GetRows(), row, 0, IFDKeyStr(key));
          fresh = true;
          break;
        }
        case 6:
          r = b->GrowTo(*owner_, static_cast<uint16_t>(1 + rng() % 8));
          break;
        case 7:
          r = b->ShrinkTo(*owner_, static_cast<uint16_t>(1 + rng() % 8));
          break;
        default:
          Change(rng);
          continue;
      }
      ASSERT_EQ(r, live_.empty() ? r : 0) << "operation " << op;
      ASSERT_EQ(b->Valid, r == 0);
      ASSERT_NO_FATAL_FAILURE(CheckRows(*b)) << "operation " << op << " live " << live_.size();
      if (fresh) {
        ASSERT_NO_FATAL_FAILURE(CheckFresh(*b));
      }
    }
  }
};

TEST_F(BrowModelTest, RandomOperationsOverAChangingIndex) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    ASSERT_NO_FATAL_FAILURE(RunSequence(seed, 400));
  }
}

}  // namespace
