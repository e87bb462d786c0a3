/*
 * Exercises the engine's process-wide state: the table that sorts error numbers into classes,
 * saving and restoring the error variables, the start and stop rules, the checks every file call
 * makes on its handle, and RunBeside. Every case reads the shared globals EngineOK, EngineError,
 * EngineOSError and EngineOSFunction right after the call under test, because the next engine call
 * may overwrite them. The EngineStart cases assert that the engine is stopped when they begin, and
 * the EngineFileChecks stop case starts the engine again with 160 buffers after EngineStop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "engine/besidethread.h"
#include "engine/enginebase.h"
#include "engine/recfile.h"
#include "tests/support/testsupport.h"

namespace {

// Class 0 goes with error 0 only; for example 10250 falls in class 1 and 10065 in class 2, the
// class seen again when a read-only insert fails below.
TEST(EngineErrorClass, FollowsTheTable) {
  const struct {
    int32_t err;
    int cls;
  } cases[] = {
      {0, 0},     {9903, 1},  {10200, 1}, {10250, 1}, {10299, 1}, {10410, 1},
      {9900, 2},  {10065, 2}, {10110, 2}, {10306, 2}, {10330, 2}, {10332, 2},
      {10335, 2}, {10355, 2}, {10360, 2}, {10390, 2}, {10397, 2}, {10399, 2},
      {10001, 3}, {10004, 3}, {10009, 3}, {10000, 4}, {10010, 4}, {10140, 4},
      {9901, 4},  {10300, 4}, {10170, 4}, {9500, 4},  {10411, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(EngineErrorClassOf(c.err), c.cls) << c.err;
}

TEST(EngineErrorState, SavesAndRestoresNineBytes) {
  EngineOK = false;
  EngineError = 10250;
  EngineOSError = 0x12345;  // only the low 16 bits survive
  EngineOSFunction = 0x6C00;
  const SavedEngineError saved = SaveEngineError();
  EXPECT_EQ(sizeof(saved.Bytes), 9u);
  EXPECT_EQ(saved.Bytes[0], 0);
  // The error number is kept low byte first: 10250 is 0x280A, so Bytes[1] is 0x0A and Bytes[2] is
  // 0x28.
  EXPECT_EQ(saved.Bytes[1], 10250 & 0xFF);
  EXPECT_EQ(saved.Bytes[2], 10250 >> 8);
  ClearEngineError();
  EXPECT_TRUE(EngineOK);
  EXPECT_EQ(EngineErrorClass(), 0);
  RestoreEngineError(saved);
  EXPECT_FALSE(EngineOK);
  EXPECT_EQ(EngineError, 10250);
  EXPECT_EQ(EngineOSError, 0x2345);
  EXPECT_EQ(EngineOSFunction, 0x6C00);
  // The class is worked out again from the restored number, so it is 1 as in the table.
  EXPECT_EQ(EngineErrorClass(), 1);
  ClearEngineError();
}

TEST(EngineStart, RefusesTooFewBuffersAndASecondStart) {
  ASSERT_FALSE(EngineStarted());
  // Eight buffers is the smallest accepted count: seven gives 10451 and the engine stays stopped.
  EXPECT_EQ(EngineStart(0, 7), 0);
  EXPECT_EQ(EngineError, 10451);
  EXPECT_FALSE(EngineStarted());

  EXPECT_EQ(EngineStart(0, 8), 8);
  EXPECT_TRUE(EngineOK);
  // A second start while running returns 0 with 10450 and leaves the running engine as it was.
  EXPECT_EQ(EngineStart(0, 8), 0);
  EXPECT_EQ(EngineError, 10450);
  EngineStop();
  EXPECT_TRUE(EngineOK);
  EXPECT_FALSE(EngineStarted());
}

TEST(EngineStart, OperationsBeforeStartFailWith10455) {
  ASSERT_FALSE(EngineStarted());
  EngineStop();
  EXPECT_EQ(EngineError, 10455);
  TempDir dir;
  CreateEngineFile(dir.File("X"), 30, 0, nullptr);
  EXPECT_EQ(EngineError, 10455);
  EngineFile* f = nullptr;
  // The out pointer stays null, so the LiveRecordCount call that follows also gets a null file and
  // returns 0.
  OpenEngineFile(f, dir.File("X"), false, false, false, false);
  EXPECT_EQ(EngineError, 10455);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(LiveRecordCount(f), 0);
  EXPECT_EQ(EngineError, 10455);
}

TEST(EngineStart, MemoryShortageIsAnErrorNumber) {
  // Fewer than 8 buffers obtainable: 10000 and nothing kept.
  SetEngineAllocLimit(5);
  // With five allocations allowed, fewer than 8 buffers can be had, so the start fails with 10000
  // and keeps nothing.
  EXPECT_EQ(EngineStart(0, 160), 0);
  EXPECT_EQ(EngineError, 10000);
  EXPECT_FALSE(EngineStarted());
  // Memory for the cache's two lookup tables and 20 buffers: the engine starts with what it got.
  SetEngineAllocLimit(22);
  // 22 allocations are two lookup tables plus 20 buffers, so 20 of the 160 buffers asked for are
  // returned; -1 lifts the limit again.
  EXPECT_EQ(EngineStart(0, 160), 20);
  SetEngineAllocLimit(-1);
  EngineStop();
  EXPECT_FALSE(EngineStarted());
}

class EngineFileChecks : public EngineTest {};

TEST_F(EngineFileChecks, RejectsNilClosedAndReadOnlyUse) {
  EXPECT_EQ(LiveRecordCount(nullptr), 0);
  EXPECT_EQ(EngineError, 10445);

  const std::string name = dir_.File("CHK");
  const KeyDescription keys[] = {{10, 0}};
  CreateEngineFile(name, 40, 1, keys);
  ASSERT_TRUE(EngineOK);
  EngineFile* f = nullptr;
  OpenEngineFile(f, name, true, false, false, false);
  ASSERT_TRUE(EngineOK) << EngineError;
  int32_t ref = 0;
  uint8_t rec[40] = {};
  InsertRecord(f, ref, rec);
  // The file was opened with the first flag true, and writing to it fails with 10065, a class-2
  // error.
  EXPECT_EQ(EngineError, 10065);
  EXPECT_EQ(EngineErrorClass(), 2);

  EngineFile copy = *f;  // a copy carries the signature but is not an open engine file
  EngineFile* stray = &copy;
  // The check goes beyond the signature: the copy is refused with 10080 and the real handle stays
  // open.
  CloseEngineFile(stray);
  EXPECT_EQ(EngineError, 10080);

  CloseEngineFile(f);
  EXPECT_TRUE(EngineOK);
  // A successful close clears the caller's pointer.
  EXPECT_EQ(f, nullptr);
}

TEST_F(EngineFileChecks, StopClosesOpenFilesAndWritesTheirHeaders) {
  const std::string name = dir_.File("STOP");
  CreateEngineFile(name, 24, 0, nullptr);
  EngineFile* f = nullptr;
  OpenEngineFile(f, name, false, false, false, false);
  ASSERT_TRUE(EngineOK);
  uint8_t rec[24] = {};
  int32_t ref = 0;
  InsertRecord(f, ref, rec);
  ASSERT_TRUE(EngineOK);
  // Byte 20 of the data file turns to 1 on disk as soon as the first change is made.
  EXPECT_EQ(ReadFileBytes(name + ".DAT")[20], 1);  // in update on disk
  EngineStop();
  ASSERT_TRUE(EngineOK);
  const auto bytes = ReadFileBytes(name + ".DAT");
  // After EngineStop the file holds one 24-byte record, with NumRecs at byte 8 and the update flag
  // cleared.
  ASSERT_EQ(bytes.size(), 48u);
  EXPECT_EQ(bytes[8], 1);   // NumRecs
  EXPECT_EQ(bytes[20], 0);  // clean
  // The engine is started again, expecting all 160 buffers.
  ASSERT_EQ(EngineStart(0, 160), 160);
}

// Both pieces run to their end, and a failure of either (or both) reaches the caller only after
// the second thread has stopped, never as an end of the program.
TEST(RunBesideTest, BothPiecesFinishAndAFailureReachesTheCaller) {
  struct Case {
    bool BesideThrows;
    bool HereThrows;
    const char* Expected;  // the message caught; "" when nothing is thrown
  };
  const Case cases[] = {
      {false, false, ""}, {true, false, "beside"}, {false, true, "here"}, {true, true, "here"}};
  for (const Case& c : cases) {
    // Atomic because the two pieces increment it from different threads.
    std::atomic<int> done{0};
    std::string caught;
    try {
      RunBeside(
          [&] {
            ++done;
            if (c.BesideThrows) throw std::runtime_error("beside");
          },
          [&] {
            ++done;
            if (c.HereThrows) throw std::runtime_error("here");
          });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    // Both pieces must have run even when one of them threw.
    EXPECT_EQ(done, 2) << c.Expected;
    EXPECT_EQ(caught, c.Expected);
  }
}

}  // namespace
