// The database object on a record with three keys: Add, Change and Delete keep every index in
// step with the data file (undo paths included), serial numbers, keyed positioning and bookmarks.
#include "engine/dbobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/enginebase.h"
#include "engine/indexcheck.h"
#include "engine/opframe.h"
#include "tests/engine/dbfixture.h"

namespace {

using Items = std::vector<std::pair<std::string, int32_t>>;

class DbObjectTest : public DbTest {
 protected:
  // What each index must hold for the given live records: (key, ref) in index order.
  static Items Expected(const std::map<int32_t, TestRec>& live, uint16_t keyNr) {
    Items out;
    for (const auto& [ref, rec] : live)
      out.emplace_back(std::string(TestKeys(&rec, keyNr).View()), ref);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Every index walked and structurally checked, and every record read back, against the model.
  void CheckAgainst(IFDFile* f, const std::map<int32_t, TestRec>& live) {
    for (uint16_t k = 1; k <= 3; ++k) ASSERT_EQ(WalkIndex(f, k), Expected(live, k)) << "key " << k;
    ASSERT_EQ(CheckIndexFile(f->OpenFile, nullptr, nullptr), 0);
    ASSERT_EQ(f->LiveRecordCount(), static_cast<int32_t>(live.size()));
    for (const auto& [ref, rec] : live) {
      f->GetRecByRef(ref);
      ASSERT_EQ(IFDResult, 0);
      ASSERT_EQ(std::memcmp(f->Buffer, &rec, sizeof rec), 0) << ref;
    }
  }

  std::map<int32_t, TestRec> Snapshot(IFDFile* f) {
    std::map<int32_t, TestRec> live;
    int32_t ref = 0;
    while (f->NextUsedSlot(ref)) {
      f->GetRecByRef(ref);
      live[ref] = Rec(f);
    }
    return live;
  }
};

TEST_F(DbObjectTest, AddChangeDeleteKeepTheIndexesInStep) {
  IFDFile* f = OpenTestFile("T");
  std::map<int32_t, TestRec> live;
  for (const char* name : {"MEIER", "ABEL", "ZANDER", "KURZ"}) {
    const int32_t ref = AddRec(f, name, "BONN");
    ASSERT_GT(ref, 0);
    live[ref] = Rec(f);
  }
  CheckAgainst(f, live);
  // Unchanged buffer: nothing to do.
  f->GetRecByRef(2);
  f->Change();
  EXPECT_EQ(IFDResult, 0);
  std::memcpy(Rec(f).Town, "KOELN\0\0\0\0", 10);
  f->Change();
  ASSERT_EQ(IFDResult, 0);
  live[2] = Rec(f);
  CheckAgainst(f, live);
  f->GetRecByRef(1);
  f->Delete(DeleteThen::kStay);
  ASSERT_EQ(IFDResult, 0);
  EXPECT_EQ(f->CurrentRef, -1);
  live.erase(1);
  CheckAgainst(f, live);
  EXPECT_FALSE(ErrorManager->IndexSuspect);
}

TEST_F(DbObjectTest, FailedAddLeavesNothingBehind) {
  IFDFile* f = OpenTestFile("T");
  ASSERT_GT(AddRec(f, "MEIER", "BONN"), 0);
  ASSERT_GT(AddRec(f, "ABEL", "BONN"), 0);
  const auto before = Snapshot(f);
  // Key 2 (the name) is unique: keys 1 is added, key 2 fails, key 1 is taken back with the record.
  EXPECT_EQ(AddRec(f, "ABEL", "ESSEN"), -1);
  EXPECT_EQ(IFDResult, 1);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrDuplicateKey);
  EXPECT_EQ(ErrorManager->Entries[0].KeyNr, 2);
  EXPECT_EQ(f->CurrentRef, -1);
  CheckAgainst(f, before);
  // The slot freed again is the next one used.
  EXPECT_EQ(AddRec(f, "BERG", "ESSEN"), 3);
  // A record with its deleted mark set is refused before anything is written.
  Rec(f).Mark = 5;
  f->Add();
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrAddMarkSet);
}

TEST_F(DbObjectTest, ChangeToADuplicateUndoesEveryKey) {
  IFDFile* f = OpenTestFile("T");
  ASSERT_GT(AddRec(f, "MEIER", "BONN"), 0);
  ASSERT_GT(AddRec(f, "ABEL", "ESSEN"), 0);
  const auto before = Snapshot(f);
  f->FindRec(2, IFDKeyStr("MEIER"));
  ASSERT_EQ(IFDResult, 0);
  // Key 1 changes first and succeeds, key 2 collides: key 1 must be put back.
  Rec(f).Serial = 77;
  std::memcpy(Rec(f).Name, "ABEL\0\0\0\0\0\0", 10);
  std::memcpy(Rec(f).Town, "ULM\0\0", 5);
  f->Change();
  EXPECT_EQ(IFDResult, 1);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrDuplicateKey);
  EXPECT_EQ(ErrorManager->Count, 1);
  CheckAgainst(f, before);
}

TEST_F(DbObjectTest, MissingKeysMarkTheIndexSuspect) {
  IFDFile* f = OpenTestFile("T");
  const int32_t ref = AddRec(f, "MEIER", "BONN");
  // Take key 3 away behind the object's back.
  f->IFDFileBase::RemoveIndexKey(3, ref, IFDKeyStr("BONN"));
  f->GetRecByRef(ref);
  std::memcpy(Rec(f).Town, "ULM\0", 4);
  f->Change();
  EXPECT_EQ(IFDResult, 0);
  EXPECT_TRUE(ErrorManager->IndexSuspect);
  ErrorManager->IndexSuspect = false;
  f->IFDFileBase::RemoveIndexKey(2, ref, IFDKeyStr("MEIER"));
  f->Delete(DeleteThen::kStay);
  EXPECT_EQ(IFDResult, 0);
  EXPECT_TRUE(ErrorManager->IndexSuspect);
  CheckAgainst(f, {});
  ErrorManager->IndexSuspect = false;
}

TEST_F(DbObjectTest, RandomOperationsAgainstAModel) {
  IFDFile* f = OpenTestFile("T");
  std::mt19937 rng(4711);
  std::map<int32_t, TestRec> live;
  const char* towns[] = {"BONN", "ULM", "ESSEN", "KIEL"};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  for (int op = 0; op < 400; ++op) {
    const std::string name = "N" + std::to_string(pick(60));
    const std::string town = towns[pick(4)];
    const int what = live.empty() ? 0 : pick(3);
    auto taken = [&](const std::string& n, int32_t except) {
      for (const auto& [ref, rec] : live)
        if (ref != except && FieldText(rec.Name, 10) == n) return true;
      return false;
    };
    if (what == 0) {
      const int32_t ref = AddRec(f, name, town);
      if (taken(name, -1)) {
        ASSERT_EQ(ref, -1);
        ASSERT_EQ(IFDResult, 1);
      } else {
        ASSERT_GT(ref, 0) << op;
        live[ref] = Rec(f);
      }
    } else {
      auto it = live.begin();
      std::advance(it, pick(static_cast<int>(live.size())));
      f->GetRecByRef(it->first);
      ASSERT_EQ(IFDResult, 0);
      if (what == 1) {
        Rec(f) = MakeRec(name, town, pick(4) == 0 ? it->second.Serial + 1000 : it->second.Serial);
        const bool clash = taken(name, it->first) || [&] {
          for (const auto& [ref, rec] : live)
            if (ref != it->first && rec.Serial == Rec(f).Serial) return true;
          return false;
        }();
        f->Change();
        ASSERT_EQ(IFDResult, clash ? 1 : 0) << op;
        if (!clash) it->second = Rec(f);
      } else {
        f->Delete(DeleteThen::kStay);
        ASSERT_EQ(IFDResult, 0);
        live.erase(it);
      }
    }
    CheckAgainst(f, live);
    ASSERT_FALSE(ErrorManager->IndexSuspect);
  }
}

TEST_F(DbObjectTest, SerialNumbersAfterDeletions) {
  IFDFile* f = OpenTestFile("T");
  for (const char* name : {"A", "B", "C", "D"}) AddRec(f, name, "X");
  EXPECT_EQ(Rec(f).Serial, 4);
  f->FindRec(2, IFDKeyStr("B"));
  f->Delete(DeleteThen::kStay);
  EXPECT_EQ(AddRec(f, "E", "X") > 0, true);
  EXPECT_EQ(Rec(f).Serial, 5);
  f->FindRec(2, IFDKeyStr("E"));
  f->Delete(DeleteThen::kStay);
  f->FindRec(2, IFDKeyStr("D"));
  f->Delete(DeleteThen::kStay);
  AddRec(f, "F", "X");
  EXPECT_EQ(Rec(f).Serial, 4);  // the highest existing number is 3
  // A key that does not end in the number of the field is refused.
  IFDFile* g = IFDFile::Init(nullptr, TestFileOptions("G"));
  g->DefineAutoNumber(1, &Rec(g).Serial);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrAutoKeyUndefined);
  g->DefineKey(1, 5, false);
  g->DefineKey(2, 10, false);
  g->DefineAutoNumber(2, &Rec(g).Serial);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrAutoKeyMismatch);
  g->DefineAutoNumber(1, reinterpret_cast<int32_t*>(g->Buffer + 30));
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrAutoFieldOutside);
}

TEST_F(DbObjectTest, KeyedPositioningAndDeleteMoves) {
  IFDFile* f = OpenTestFile("T");
  for (const char* name : {"D", "B", "A", "C"}) AddRec(f, name, "X");
  auto name = [&] { return FieldText(Rec(f).Name, 10); };
  f->FirstRec(2);
  EXPECT_EQ(name(), "A");
  f->GetRecByRef(1);  // another record; the cursor of key 2 stays where FirstRec left it
  f->NextRec(2);
  EXPECT_EQ(name(), "B");
  f->LastRec(2);
  EXPECT_EQ(name(), "D");
  f->PrevRec(2);
  EXPECT_EQ(name(), "C");
  f->PrevRec(3);  // another key number: the cursor is first put on the current pair
  EXPECT_EQ(IFDResult, 0);
  EXPECT_EQ(name(), "A");  // equal towns go by reference: C is 4, A is 3
  f->SearchRec(2, IFDKeyStr("BB"));
  EXPECT_EQ(name(), "C");
  f->FindRec(2, IFDKeyStr("BB"));
  EXPECT_EQ(IFDResult, 1);
  EXPECT_EQ(name(), "C");
  // Delete moving in key order.
  f->FindRec(2, IFDKeyStr("B"));
  f->Delete(DeleteThen::kNext);
  EXPECT_EQ(name(), "C");
  f->Delete(DeleteThen::kPrevious);
  EXPECT_EQ(name(), "A");
  f->LastRec(2);
  f->Delete(DeleteThen::kNext);  // the last one: nothing after it
  EXPECT_EQ(IFDResult, 1);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrEndOfIndex);
  EXPECT_EQ(f->CurrentRef, -1);
  f->NextRec(2);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrNextPrevNoCurrent);
  f->FirstRec(2);
  f->Delete(DeleteThen::kFirst);
  EXPECT_EQ(IFDResult, 1);  // the first was the last one
  EXPECT_EQ(f->LiveRecordCount(), 0);
}

// A walk's last failure tells whether it ended normally: the end of its index does, an empty
// index's start only at the first step, and no other failure of the same class does.
TEST_F(DbObjectTest, AWalkEndsNormallyOnlyAtTheEndOfItsIndex) {
  IFDFile* f = OpenTestFile("T");
  f->FirstRec(2);
  ASSERT_EQ(IFDResult, 1);
  EXPECT_TRUE(WalkEndedNormally(true));
  EXPECT_FALSE(WalkEndedNormally(false));
  for (const char* name : {"B", "A"}) AddRec(f, name, "X");
  int steps = 0;
  for (f->FirstRec(2); IFDResult == 0; f->NextRec(2)) ++steps;
  EXPECT_EQ(steps, 2);
  EXPECT_TRUE(WalkEndedNormally(false));
  f->FindRec(2, IFDKeyStr("C"));
  ASSERT_EQ(IFDResult, 1);
  EXPECT_FALSE(WalkEndedNormally(false));
  EXPECT_FALSE(WalkEndedNormally(true));
}

TEST_F(DbObjectTest, BookmarksInKeyOrder) {
  IFDFile* f = OpenTestFile("T");
  for (const char* name : {"A", "B", "C"}) AddRec(f, name, "X");
  f->FindRec(2, IFDKeyStr("B"));
  IFDBookmark b;
  f->GetBookmark(2, b);
  EXPECT_EQ(std::string(b.Key.View()), "B");
  f->FirstRec(2);
  f->GotoBookmark(b, BookmarkMode::kExact);
  EXPECT_EQ(FieldText(Rec(f).Name, 10), "B");
  f->Delete(DeleteThen::kStay);
  struct Case {
    BookmarkMode mode;
    const char* found;  // nullptr: nothing
  };
  using M = BookmarkMode;
  const Case cases[] = {{M::kExact, nullptr},
                        {M::kForwardThenBackward, "C"},
                        {M::kForward, "C"},
                        {M::kBackwardThenForward, "A"},
                        {M::kBackward, "A"}};
  for (const Case& c : cases) {
    f->GotoBookmark(b, c.mode);
    if (c.found == nullptr) {
      EXPECT_EQ(ErrorManager->Entries[0].Code, kErrBookmarkNotFound);
    } else {
      EXPECT_EQ(IFDResult, 0);
      EXPECT_EQ(FieldText(Rec(f).Name, 10), c.found) << int(c.mode);
    }
  }
  f->FindRec(2, IFDKeyStr("C"));
  f->Delete(DeleteThen::kStay);
  f->GotoBookmark(b, BookmarkMode::kForward);  // forward only, and nothing after B
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrBookmarkNotFound);
  f->GotoBookmark(b, BookmarkMode::kForwardThenBackward);
  EXPECT_EQ(FieldText(Rec(f).Name, 10), "A");
  f->GetBookmark(4, b);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrKeyNrTooHigh);
}

// In journal mode every change is protected by before-images; the object also holds the journal
// file, a third handle.
TEST_F(DbObjectTest, JournalModeObject) {
  IFDFile* f = IFDFile::Init(nullptr, {.Name = "J",
                                       .FileName = "J",
                                       .JournalMode = true,
                                       .CreateIfMissing = true,
                                       .RecLen = kTestRecLen,
                                       .KeyCount = 3,
                                       .BufSize = kTestRecLen,
                                       .KeyProc = TestKeys,
                                       .RetryLimit = 32});
  f->DefineKey(1, 5, false);
  f->DefineKey(2, 10, false);
  f->DefineKey(3, 10, true);
  f->DefineAutoNumber(1, &Rec(f).Serial);
  std::map<int32_t, TestRec> live;
  for (const char* name : {"C", "A", "B"}) {
    const int32_t ref = AddRec(f, name, "X");
    live[ref] = Rec(f);
  }
  EXPECT_EQ(HandlesInUse(), 3);
  EXPECT_EQ(AddRec(f, "A", "Y"), -1);
  f->FindRec(2, IFDKeyStr("B"));
  std::memcpy(Rec(f).Town, "Z", 1);
  f->Change();
  live[f->CurrentRef] = Rec(f);
  f->FindRec(2, IFDKeyStr("C"));
  live.erase(f->CurrentRef);
  f->Delete(DeleteThen::kStay);
  EXPECT_EQ(IFDResult, 0);
  CheckAgainst(f, live);
}

// Every buffer comes from construction and opening: the operations themselves allocate nothing.
TEST_F(DbObjectTest, OperationsAllocateNothing) {
  IFDFile* f = OpenTestFile("T");
  f->EnsureOpen();
  SetEngineAllocLimit(0);
  for (const char* name : {"C", "A", "B"}) ASSERT_GT(AddRec(f, name, "X"), 0);
  f->FirstRec(2);
  f->NextRec(3);
  std::memcpy(Rec(f).Name, "D\0", 2);
  f->Change();
  EXPECT_EQ(IFDResult, 0);
  IFDBookmark b;
  f->GetBookmark(2, b);
  f->Delete(DeleteThen::kNext);
  f->GotoBookmark(b, BookmarkMode::kForwardThenBackward);
  f->LastRec(1);
  EXPECT_EQ(IFDResult, 0);
  EXPECT_EQ(f->LiveRecordCount(), 2);
  SetEngineAllocLimit(-1);
}

TEST_F(DbObjectTest, KeyPrefixAndIndexAccess) {
  IFDFile* f = OpenTestFile("T");
  for (const char* name : {"MEIER", "MEYER", "ABEL"}) AddRec(f, name, "X");
  f->EnsureOpen();
  bool found = false;
  EXPECT_EQ(f->KeyPrefixExists(2, IFDKeyStr("ME"), found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(f->KeyPrefixExists(2, IFDKeyStr("MF"), found), 1);
  EXPECT_FALSE(found);
  EXPECT_EQ(f->KeyPrefixExists(2, IFDKeyStr(""), found), 0);
  EXPECT_EQ(f->IndexKeyCount(2), 3);
  EXPECT_EQ(f->IndexKeyCount(3), 3);
  f->IndexKeyCount(4);
  EXPECT_EQ(IFDResult, 4);
  IFDResult = 0;
}
}  // namespace
