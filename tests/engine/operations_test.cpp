// The operations layer: the retry loop and its waits, reads into the work buffer, the slot walk in
// physical order, the checks of the description and of the opened files.
#include "engine/operations.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/recfile.h"
#include "tests/engine/dbfixture.h"
#include "tests/support/testsupport.h"

namespace {

// A retry random source that always draws 0. The wait is the range minus the draw, as
// RangesOfTheRandomWait shows with a draw of n - 1 giving 1, so every wait here is the full range.
uint32_t RandomZero(uint32_t /*n*/) {
  return 0;
}

// A keyless record file whose engine file is marked read-only, so that every change is refused with
// a conflict (10065) for as long as the test wants.
class RetryTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Installed before any retry, so the recorded waits are exactly 90 or 30.
    SetRetryRandom(RandomZero);
    base_.RecLen = base_.BufSize = kTestRecLen;
    base_.Buffer = buffer_;
    base_.WorkBuffer = work_;
    base_.SavedCopy = saved_;
    base_.AskProc = AskRecorder;
    const std::string name = dir_.File("R");
    name.copy(base_.FileName, name.size());
    ASSERT_EQ(base_.CreateFiles(), 0);
    ASSERT_EQ(base_.OpenFiles(), 0);
    // One record at ref 1 gives PutRecord something to write over.
    ASSERT_EQ(base_.AddRecord(), 0);
    // Marked only after the add, so the setup itself succeeds and only the test's changes meet the
    // conflict.
    base_.OpenFile->ReadOnly = 1;
    base_.CurrentRef = 1;
  }
  void TearDown() override {
    // Only an open file has the flag to clear; BudgetsOfOpeningAndLimits ends after refused opens.
    if (base_.OpenFile != nullptr) {
      base_.OpenFile->ReadOnly = 0;
      base_.CloseFiles();
    }
    DbTest::TearDown();
  }

  IFDFileBase base_;
  uint8_t buffer_[kTestRecLen] = {};
  uint8_t work_[kTestRecLen] = {};
  uint8_t saved_[kTestRecLen] = {};
};

}  // namespace

TEST_F(RetryTest, PersistentConflictIsRetriedThenAsked) {
  askAnswer_ = false;
  base_.RetryLimit = 32;
  EXPECT_EQ(base_.PutRecord(), 2);
  EXPECT_EQ(EngineError, kErrReadOnly);
  // 32 calls: 31 retries, then the question (situation 1). Each failure waits: the long range
  // while at most half of the budget is spent, then the short one.
  ASSERT_EQ(sleeps_.size(), 32u);
  // With a budget of 32, the first 16 failures fall in the first half and wait the long range of
  // 90, and the next 16 wait the short range of 30.
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(sleeps_[i], 90u) << i;
  for (size_t i = 16; i < 32; ++i) EXPECT_EQ(sleeps_[i], 30u) << i;
  // One question follows the spent budget, and the answer false ends the call.
  EXPECT_EQ(asks_, std::vector<uint8_t>{1});
}

TEST_F(RetryTest, AgreeingToRetryStartsTheBudgetAgain) {
  // Static so that the captureless lambda given as AskProc can reach it, and reset because statics
  // outlive each run.
  static int answers = 0;
  answers = 0;
  // The first two questions answer yes and the third no, so three budgets of 32 waits are spent: 3
  // * 32 = 96.
  base_.AskProc = [](std::string_view, uint8_t) { return ++answers < 3; };
  EXPECT_EQ(base_.PutRecord(), 2);
  EXPECT_EQ(answers, 3);
  EXPECT_EQ(sleeps_.size(), 96u);
}

TEST_F(RetryTest, BudgetsOfOpeningAndLimits) {
  askAnswer_ = false;
  // The lock family starts near the end of the budget: 3 retries.
  base_.RetryLimit = 32;
  // LockRec on an unshared file is never refused, so no wait is spent.
  base_.LockRec(1);
  EXPECT_TRUE(sleeps_.empty());  // unshared: never refused
  base_.CloseFiles();
  // Opening in a folder that does not exist: path not found is asked about at once (situation 8).
  const std::string missing = dir_.File("none/R");
  missing.copy(base_.FileName, missing.size() + 1);
  // The refused open returns 2.
  EXPECT_EQ(base_.OpenFiles(), 2);
  EXPECT_EQ(asks_, std::vector<uint8_t>{8});
  EXPECT_TRUE(sleeps_.empty());
  // Limit 0: asked after the first failure, without waiting.
  asks_.clear();
  sleeps_.clear();
  base_.RetryLimit = 0;
  EXPECT_EQ(base_.OpenFiles(), 2);
  EXPECT_EQ(asks_, std::vector<uint8_t>{8});
  EXPECT_TRUE(sleeps_.empty());
}

TEST_F(RetryTest, UnlimitedRetriesUntilTheConflictGoes) {
  // Statics again, for the captureless sleep hook: it counts the waits and clears the read-only
  // flag at the 100th, so the next attempt succeeds.
  static EngineFile* file = nullptr;
  static int waits = 0;
  file = base_.OpenFile;
  waits = 0;
  SetRetrySleep([](uint32_t) {
    if (++waits == 100) file->ReadOnly = 0;
  });
  // With kRetryForever there is no question, however many waits pass.
  base_.RetryLimit = kRetryForever;
  std::memset(buffer_, 0, sizeof buffer_);
  buffer_[10] = 7;
  EXPECT_EQ(base_.PutRecord(), 0);
  EXPECT_EQ(waits, 100);
  EXPECT_TRUE(asks_.empty());
  // RetryCount is back at 0 after the success.
  EXPECT_EQ(RetryCount, 0);
}

TEST(RetryDelayTest, RangesOfTheRandomWait) {
  static std::vector<uint32_t> ranges;
  static std::vector<uint32_t> sleeps;
  ranges.clear();
  sleeps.clear();
  SetRetryRandom([](uint32_t n) {
    ranges.push_back(n);
    return n - 1;
  });
  SetRetrySleep([](uint32_t ms) { sleeps.push_back(ms); });
  // 0 draws from a range of 90 and -1 from 30, and the draw n - 1 leaves a wait of 1 in both
  // cases: 90 - 89 and 30 - 29.
  RetryDelay(0);
  RetryDelay(-1);
  EXPECT_EQ(ranges, (std::vector<uint32_t>{90, 30}));
  EXPECT_EQ(sleeps, (std::vector<uint32_t>{1, 1}));
  // With the real random source restored, each wait for argument 5 stays within 1..90.
  SetRetryRandom(nullptr);
  for (int i = 0; i < 50; ++i) RetryDelay(5);
  for (size_t i = 2; i < sleeps.size(); ++i) EXPECT_TRUE(sleeps[i] >= 1 && sleeps[i] <= 90);
  // Restores the default sleep so that later tests do not record into this test's vector.
  SetRetrySleep(nullptr);
}

// ---- Records and slots through a keyless object -------------------------------------------------

class SlotTest : public DbTest {
 protected:
  // Five records, slots 2 and 4 freed.
  IFDFile* MakeFile() {
    // Refs follow the order of the adds, 1 to 5, since no slot is free yet. Deleting 2 and 4 with
    // kStay then leaves those slots free.
    IFDFile* f = IFDFile::Init(nullptr, {.Name = "S",
                                         .FileName = "S",
                                         .CreateIfMissing = true,
                                         .RecLen = kTestRecLen,
                                         .BufSize = kTestRecLen,
                                         .RetryLimit = 32});
    for (int i = 1; i <= 5; ++i) {
      Rec(f) = MakeRec("N" + std::to_string(i), "T");
      f->Add();
      EXPECT_EQ(f->CurrentRef, i);
    }
    for (const int32_t ref : {2, 4}) {
      f->GetRecByRef(ref);
      f->Delete(DeleteThen::kStay);
      EXPECT_EQ(IFDResult, 0);
    }
    return f;
  }
};

TEST_F(SlotTest, ReadOfAFreeSlotLeavesTheCurrentRecord) {
  IFDFile* f = MakeFile();
  f->GetRecByRef(3);
  ASSERT_EQ(IFDResult, 0);
  // Reading freed slot 2 fails with class 1 and leaves the current record, the buffer and the
  // saved copy on ref 3.
  f->GetRecByRef(2);
  EXPECT_EQ(IFDResult, 1);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrRecordDeleted);
  EXPECT_EQ(f->CurrentRef, 3);
  EXPECT_EQ(FieldText(Rec(f).Name, 10), "N3");
  EXPECT_EQ(FieldText(reinterpret_cast<TestRec*>(f->SavedCopy)->Name, 10), "N3");
  EXPECT_EQ(f->LiveRecordCount(), 3);
}

TEST_F(SlotTest, UsedSlotsInBothDirections) {
  IFDFile* f = MakeFile();
  int32_t ref = 0;
  std::vector<int32_t> forward;
  while (f->NextUsedSlot(ref)) forward.push_back(ref);
  EXPECT_EQ(forward, (std::vector<int32_t>{1, 3, 5}));
  EXPECT_TRUE(EngineOK);  // the end of the file ended the walk quietly
  int32_t slots = 0;
  ASSERT_EQ(f->SlotCount(slots), 0);
  ref = slots - 1;
  std::vector<int32_t> backward;
  while (f->PrevUsedSlot(ref)) backward.push_back(ref--);
  EXPECT_EQ(backward, (std::vector<int32_t>{5, 3, 1}));
  EXPECT_FALSE(f->SlotInUse(4));
  EXPECT_TRUE(f->SlotInUse(5));
  // 6 lies beyond the last slot.
  EXPECT_FALSE(f->SlotInUse(6));
}

TEST_F(SlotTest, DeleteMovesInPhysicalOrder) {
  IFDFile* f = MakeFile();
  struct Case {
    int32_t from;
    DeleteThen then;
    int32_t to;  // -1: no current record
    int cls;
  };
  // From 3, kNext skips free slot 4 and lands on 5. From 5, kPrevious passes 4, the just-deleted 3
  // and 2 to land on 1. SavedRef follows CurrentRef each time.
  const Case cases[] = {{3, DeleteThen::kNext, 5, 0}, {5, DeleteThen::kPrevious, 1, 0}};
  for (const Case& c : cases) {
    f->GetRecByRef(c.from);
    f->Delete(c.then);
    EXPECT_EQ(IFDResult, c.cls);
    EXPECT_EQ(f->CurrentRef, c.to);
    EXPECT_EQ(f->SavedRef, c.to);
  }
  f->Delete(DeleteThen::kPrevious);  // slot 1 is the last record: nothing before it
  EXPECT_EQ(IFDResult, 1);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrNoUsedSlot);
  EXPECT_EQ(f->CurrentRef, -1);
  EXPECT_EQ(f->LiveRecordCount(), 0);
  // With no current record, Change is refused.
  f->Change();
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrChangeNoCurrent);
}

TEST_F(SlotTest, PhysicalBookmarks) {
  IFDFile* f = MakeFile();
  f->GetRecByRef(3);
  IFDBookmark b;
  f->GetBookmark(0, b);
  EXPECT_EQ(b.Ref, 3);
  // Deleting 3 leaves the bookmark on a free slot; the cases look from there, with 1 and 5 the
  // only live records.
  f->Delete(DeleteThen::kStay);
  struct Case {
    int32_t ref;
    BookmarkMode mode;
    int32_t found;  // 0: nothing
  };
  using M = BookmarkMode;
  // kExact fails on a free slot, and a mixed mode tries its first direction first. A found slot is
  // written back into b.Ref.
  const Case cases[] = {
      {3, M::kExact, 0},
      {3, M::kForwardThenBackward, 5},
      {3, M::kForward, 5},
      {3, M::kBackwardThenForward, 1},
      {3, M::kBackward, 1},
      {9, M::kForward, 5},
      {9, M::kBackwardThenForward, 5},
      {5, M::kForward, 5},
      {2, M::kBackward, 1},
      {1, M::kExact, 1},
  };
  for (const Case& c : cases) {
    b.Ref = c.ref;
    f->GotoBookmark(b, c.mode);
    if (c.found == 0) {
      EXPECT_EQ(IFDResult, 1) << c.ref << "/" << int(c.mode);
      EXPECT_EQ(ErrorManager->Entries[0].Code, kErrNoUsedSlot);
    } else {
      EXPECT_EQ(IFDResult, 0) << c.ref << "/" << int(c.mode);
      EXPECT_EQ(f->CurrentRef, c.found) << c.ref << "/" << int(c.mode);
      EXPECT_EQ(b.Ref, c.found);
    }
  }
  f->GetRecByRef(5);
  f->Delete(DeleteThen::kStay);
  b.Ref = 5;
  f->GotoBookmark(b, BookmarkMode::kForward);  // nothing forward, and no other direction
  EXPECT_EQ(IFDResult, 1);
  b.Ref = 0;
  // Ref 0 succeeds but leaves no current record.
  f->GotoBookmark(b, BookmarkMode::kForwardThenBackward);
  EXPECT_EQ(IFDResult, 0);
  EXPECT_EQ(f->CurrentRef, -1);
  IFDBookmark stale = b;
  stale.Owner = nullptr;
  f->GotoBookmark(stale, BookmarkMode::kExact);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrBookmarkOwnerDead);
}

TEST_F(SlotTest, OpeningChecksTheFilesAgainstTheDescription) {
  IFDFile* f = MakeFile();
  // The first object is finished and deleted before a second one describes the same files with
  // another record length.
  f->Done();
  EngineDelete(f);
  IFDFile* g = IFDFile::Init(nullptr, {.Name = "S",
                                       .FileName = "S",
                                       .CreateIfMissing = true,
                                       .RecLen = 40,
                                       .BufSize = 40,
                                       .RetryLimit = 32});
  ASSERT_NE(g, nullptr);
  // 40 differs from the length the files were made with, so the open is refused with class 4 and
  // no file stays open.
  g->EnsureOpen();
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrRecLenMismatch);
  EXPECT_EQ(IFDResult, 4);
  EXPECT_EQ(g->OpenFile, nullptr);
}

TEST_F(SlotTest, VariableLengthRecordsNeedAWriteLength) {
  IFDFile* f = IFDFile::Init(nullptr, {.Name = "V",
                                       .FileName = "V",
                                       .VarLength = true,
                                       .CreateIfMissing = true,
                                       .RecLen = 32,
                                       .BufSize = 200,
                                       .RetryLimit = 32});
  ASSERT_NE(f, nullptr);
  // Bytes 4..153 are filled, 150 bytes in all, so a write length of 154 covers every one of them.
  std::memset(f->Buffer + 4, 'x', 150);
  // A variable-length Add without a write length is refused and leaves no current record.
  f->Add();
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrNoVarWriteLen);
  EXPECT_EQ(f->CurrentRef, -1);
  // 3 is refused here, and again below as a read limit.
  f->SetVarWriteLength(3);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrVarWriteLenInvalid);
  f->SetVarWriteLength(154);
  f->Add();
  ASSERT_EQ(IFDResult, 0);
  const int32_t ref = f->CurrentRef;
  f->Buffer[100] = 'y';
  // Only 120 bytes are rewritten, and byte 100's new 'y' lies inside them.
  f->SetVarWriteLength(120);
  f->Change();
  ASSERT_EQ(IFDResult, 0);
  std::memset(f->Buffer, 0, 200);
  f->GetRecByRef(ref);
  ASSERT_EQ(IFDResult, 0);
  // The read reports the stored length, 120, and bytes up to 119 come back as written.
  EXPECT_EQ(f->VarLenBuffer, 120);
  EXPECT_EQ(f->Buffer[100], 'y');
  EXPECT_EQ(f->Buffer[119], 'x');
  // A read limit of 10 caps the length that the next read reports.
  f->SetVarReadLimit(10);
  f->GetRecByRef(ref);
  EXPECT_EQ(f->VarLenBuffer, 10);
  f->SetVarReadLimit(3);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrVarReadLimitTooSmall);
}
