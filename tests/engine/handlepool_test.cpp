// The handle pool (objects closed least recently used first and reopened unnoticed) and the repair
// on opening (index rebuilt, data file created).
#include "engine/handlepool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "engine/recfile.h"
#include "tests/engine/dbfixture.h"

namespace {

using PoolTest = DbTest;

// Each keyed object here takes two handles, so fifteen fill 30; opening the sixteenth closes the
// least recently used, files[0].
TEST_F(PoolTest, SixteenKeyedObjectsInThirtyTwoSlots) {
  std::vector<IFDFile*> files;
  for (int i = 0; i < 16; ++i) {
    files.push_back(OpenTestFile("F" + std::to_string(i)));
    ASSERT_NE(files.back(), nullptr);
  }
  for (int i = 0; i < 15; ++i) {
    files[i]->EnsureOpen();
    ASSERT_EQ(IFDResult, 0);
  }
  EXPECT_EQ(HandlesInUse(), 30);
  EXPECT_NE(files[0]->OpenFile, nullptr);
  files[15]->EnsureOpen();  // the sixteenth closes the first
  EXPECT_EQ(files[0]->OpenFile, nullptr);
  EXPECT_NE(files[15]->OpenFile, nullptr);
  // Recency 1 is the object used most recently.
  EXPECT_EQ(SlotObjectByRecency(1), files[15]);
  // Any call on a closed object reopens it, and the pool closes the next least recently used,
  // files[1], so the count stays at 30.
  files[0]->LiveRecordCount();  // using the first again closes the second
  EXPECT_EQ(IFDResult, 0);
  EXPECT_NE(files[0]->OpenFile, nullptr);
  EXPECT_EQ(files[1]->OpenFile, nullptr);
  EXPECT_EQ(HandlesInUse(), 30);
  // An object without keys needs one handle: it fits beside the fifteen.
  IFDFile* keyless = IFDFile::Init(nullptr, {.Name = "K",
                                             .FileName = "K",
                                             .CreateIfMissing = true,
                                             .RecLen = kTestRecLen,
                                             .BufSize = kTestRecLen,
                                             .RetryLimit = 32});
  // One more handle brings the count to 31 without closing anything, as files[2] still open shows.
  keyless->EnsureOpen();
  EXPECT_EQ(HandlesInUse(), 31);
  EXPECT_NE(files[2]->OpenFile, nullptr);
  CloseAllFiles();
  EXPECT_EQ(IFDResult, 0);
  EXPECT_EQ(HandlesInUse(), 0);
  for (IFDFile* f : files) EXPECT_EQ(f->OpenFile, nullptr);
}

TEST_F(PoolTest, NextRecAfterThePoolClosedTheObject) {
  std::vector<IFDFile*> files;
  for (int i = 0; i < 16; ++i) files.push_back(OpenTestFile("F" + std::to_string(i)));
  IFDFile* f = files[0];
  // Records are added as C, A, B, so A has ref 2 and is the first in name order.
  for (const char* name : {"C", "A", "B"}) AddRec(f, name, "X");
  f->FirstRec(2);
  ASSERT_EQ(FieldText(Rec(f).Name, 10), "A");
  for (int i = 1; i < 16; ++i) files[i]->EnsureOpen();
  ASSERT_EQ(f->OpenFile, nullptr);
  // Closing resets the key number but keeps CurrentRef at 2.
  EXPECT_EQ(f->CurrentKeyNr, 0);
  EXPECT_EQ(f->CurrentRef, 2);  // the current record survives the closing
  // The reopened object goes on from ref 2 in key-2 order: A, then B, then C.
  f->NextRec(2);
  EXPECT_EQ(IFDResult, 0);
  EXPECT_EQ(FieldText(Rec(f).Name, 10), "B");
  f->NextRec(2);
  EXPECT_EQ(FieldText(Rec(f).Name, 10), "C");
}

TEST_F(PoolTest, DeletedIndexIsRebuiltOnFirstUse) {
  IFDFile* f = OpenTestFile("T");
  for (const char* name : {"C", "A", "B"}) AddRec(f, name, "X");
  f->Done();
  EngineDelete(f);
  ASSERT_EQ(std::remove(dir_.File("T.IX").c_str()), 0);
  // The handler is a lambda with no capture, so the list it fills is static and must be cleared
  // first.
  static std::vector<uint8_t> phases;
  phases.clear();
  f = OpenTestFile("T");
  f->SetProgressHandler([](std::string_view, uint8_t phase, uint16_t, int32_t, int32_t, int32_t,
                           uint16_t) { phases.push_back(phase); });
  asks_.clear();
  f->FirstRec(2);
  EXPECT_EQ(IFDResult, 0);
  // The first use after the index file was removed asks once to rebuild, and the rebuild reports
  // phases from 0 to 2.
  EXPECT_EQ(asks_, std::vector<uint8_t>{kAskRebuildIndex});
  EXPECT_EQ(FieldText(Rec(f).Name, 10), "A");
  EXPECT_EQ(WalkIndex(f, 3).size(), 3u);
  ASSERT_GE(phases.size(), 3u);
  EXPECT_EQ(phases.front(), 0);
  EXPECT_EQ(phases.back(), 2);
}

TEST_F(PoolTest, IndexOfAnotherKeyLengthIsRebuilt) {
  IFDFile* f = OpenTestFile("T");
  for (const char* name : {"C", "A"}) AddRec(f, name, "X");
  f->Done();
  EngineDelete(f);
  f = IFDFile::Init(nullptr, TestFileOptions("T"));
  f->DefineKey(1, 5, false);
  // Key 2 is 8 bytes long now against 10 in the stored index, which is enough to have it rebuilt.
  f->DefineKey(2, 8, false);  // was 10
  f->DefineKey(3, 10, true);
  asks_.clear();
  f->LastRec(2);
  EXPECT_EQ(IFDResult, 0);
  EXPECT_EQ(asks_, std::vector<uint8_t>{kAskRebuildIndex});
  EXPECT_EQ(FieldText(Rec(f).Name, 10), "C");
  // The rebuilt index uses the new length.
  EXPECT_EQ(f->OpenFile->Keys[2].Cursor.KeyLen, 8);
}

TEST_F(PoolTest, MissingDataFileIsCreatedOrReported) {
  IFDFile* f = OpenTestFile("T");
  f->EnsureOpen();
  // With CreateIfMissing the missing data file is asked about and then created, together with its
  // index.
  EXPECT_EQ(asks_, std::vector<uint8_t>{kAskCreateDataFile});
  EXPECT_EQ(f->LiveRecordCount(), 0);
  EXPECT_TRUE(FileExistsOnDisk(dir_.File("T.DAT")));
  EXPECT_TRUE(FileExistsOnDisk(dir_.File("T.IX")));
  // Without CreateIfMissing the operation is not done, with a class-1 answer.
  IFDFile* g = IFDFile::Init(nullptr, {.Name = "U",
                                       .FileName = "U",
                                       .RecLen = kTestRecLen,
                                       .BufSize = kTestRecLen,
                                       .RetryLimit = 32});
  // Without CreateIfMissing the count is -1, IFDResult is 1 and kErrDataFileMissing is logged.
  EXPECT_EQ(g->LiveRecordCount(), -1);
  EXPECT_EQ(IFDResult, 1);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrDataFileMissing);
  // AskProc refusing: 12328.
  askAnswer_ = false;
  IFDFile* h = IFDFile::Init(nullptr, {.Name = "V",
                                       .FileName = "V",
                                       .CreateIfMissing = true,
                                       .RecLen = kTestRecLen,
                                       .BufSize = kTestRecLen,
                                       .RetryLimit = 32});
  h->EnsureOpen();
  // When the ask is answered no, kErrCreateRefused is logged and no data file is made.
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrCreateRefused);
  EXPECT_FALSE(FileExistsOnDisk(dir_.File("V.DAT")));
}

TEST_F(PoolTest, EraseAndPutBackThenRebuild) {
  IFDFile* f = OpenTestFile("T");
  AddRec(f, "A", "X");
  f->EraseFiles();
  EXPECT_EQ(IFDResult, 0);
  EXPECT_FALSE(FileExistsOnDisk(dir_.File("T.DAT")));
  // After EraseFiles the next write creates the files again.
  AddRec(f, "B", "X");  // recreated on demand
  EXPECT_EQ(f->LiveRecordCount(), 1);
  f->Done();
  EngineDelete(f);
  // An empty data file beside an older copy: the copy comes back and the index is rebuilt.
  ASSERT_EQ(std::rename(dir_.File("T.DAT").c_str(), dir_.File("T.ALT").c_str()), 0);
  // An empty T.DAT next to T.ALT, the older copy of the data.
  WriteFileBytes(dir_.File("T.DAT"), {});
  asks_.clear();
  // The put-back works on the name as given (here a full path), before the data directory.
  f = IFDFile::Init(nullptr, {.Name = "T",
                              .FileName = dir_.File("T.DAT"),
                              .CreateIfMissing = true,
                              .RecLen = kTestRecLen,
                              .KeyCount = 3,
                              .BufSize = kTestRecLen,
                              .KeyProc = TestKeys,
                              .RetryLimit = 32});
  // Init has already put T.ALT back as T.DAT; the index rebuild waits for the first use at
  // FirstRec.
  EXPECT_FALSE(FileExistsOnDisk(dir_.File("T.ALT")));
  f->DefineKey(1, 5, false);
  f->DefineKey(2, 10, false);
  f->DefineKey(3, 10, true);
  f->FirstRec(2);
  EXPECT_EQ(IFDResult, 0);
  EXPECT_EQ(asks_, std::vector<uint8_t>{kAskRebuildIndex});
  EXPECT_EQ(FieldText(Rec(f).Name, 10), "B");
}

}  // namespace
