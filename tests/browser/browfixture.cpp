/*
 * Supports the browser tests: CountingOwner tallies every index entry the browser offers and
 * writes each readable row as Name;Town from the file's record buffer, while BrowTest adds,
 * deletes and shuffles in records and reads a browser's window back as its keys.
 */
#include "tests/browser/browfixture.h"

#include <algorithm>
#include <cstdio>
#include <random>

int CountingOwner::AcceptRow(RowRec& rr, bool& accept) {
  ++keysSeen;
  // Without a filter, accept keeps the value the browser passed in, and keysSeen counts accepted
  // and skipped entries alike.
  if (filter) accept = filter(rr);
  return 0;
}

int CountingOwner::BuildRow(RowRec& rr) {
  // Other statuses go to the base class, which writes the unreadable-row notice, and they are not
  // counted as built.
  if (rr.Status != kRowReadable) return TKBrowserOwner::BuildRow(rr);
  ++rowsBuilt;
  const auto* rec = static_cast<const TestRec*>(static_cast<const void*>(db_->Buffer));
  rr.Line(1).Assign(FieldText(rec->Name, 10) + ";" + FieldText(rec->Town, 10));
  return 0;
}

void BrowTest::SetUp() {
  DbTest::SetUp();
  f_ = OpenTestFile("BROW");
  ASSERT_NE(f_, nullptr);
  owner_ = std::make_unique<CountingOwner>(f_);
}

int32_t BrowTest::Add(const std::string& name, const std::string& town) {
  const int32_t ref = AddRec(f_, name, town);
  EXPECT_GT(ref, 0) << name;
  return ref;
}

void BrowTest::Del(int32_t ref) {
  f_->GetRecByRef(ref);
  ASSERT_EQ(IFDResult, 0);
  f_->Delete(DeleteThen::kStay);
  ASSERT_EQ(IFDResult, 0);
}

void BrowTest::AddNames(char letter, int count) {
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  // The fixed seed gives a shuffled but repeatable insertion order, so the index is never filled
  // in key order.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int i : order) {
    char name[8];
    std::snprintf(name, sizeof name, "%c%02d", letter, i);
    Add(name);
  }
}

std::unique_ptr<TKBrowser> BrowTest::NewBrowser(uint16_t rows, std::string_view low,
                                                std::string_view high, bool keep) {
  return std::make_unique<TKBrowser>(f_, kNameKey, low, high, keep, rows, 1);
}

std::vector<std::string> BrowTest::Window(TKBrowser& b) {
  std::vector<std::string> out;
  for (int i = 1; i <= b.GetRows(); ++i) {
    // A row whose reference is 0 is empty and reads as "".
    out.emplace_back(b.Row(i).Ref != 0 ? std::string(b.Row(i).Key.View()) : "");
  }
  return out;
}
