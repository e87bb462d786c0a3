// The frame around engine operations, the error manager, engine start and stop, the end of the
// program on severe failures and the dump written by the default Report.
#include "engine/opframe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/enginedump.h"
#include "tests/engine/dbfixture.h"
#include "tests/support/testsupport.h"

namespace {

// Binary mode keeps each CR LF pair intact so that SplitCrLf can cut the dump on it; a file that
// cannot be opened yields an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Cuts text at each CR LF. A final CR LF adds no empty line after it, while one at the start gives
// an empty first line. For "\r\nab\r\n" the loop pushes "" (from 0 to 0), then "ab" (from 2 to 4),
// leaves at at 6, which equals the size, and returns {"", "ab"}.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  // Searching again from one past each hit counts overlapping matches, so "aa" in "aaa" counts 2.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Describes a file with no keys and no key procedure whose buffer size equals its record length,
// the combination that passes the description checks in DescriptionFaults.
IFDFile* NewKeyless(const std::string& name, const std::string& fileName) {
  return IFDFile::Init(nullptr, {.Name = name,
                                 .FileName = fileName,
                                 .CreateIfMissing = true,
                                 .RecLen = kTestRecLen,
                                 .BufSize = kTestRecLen,
                                 .RetryLimit = 32});
}

}  // namespace

// ---- Error manager ------------------------------------------------------------------------------

using ErrorManagerTest = DbTest;

// Five class 1 failures in one operation: slots 1 to 3 keep the first three and slot 4 is
// overwritten by each later one, so Count stops at 4 and slot 4 ends with the fifth code.
TEST_F(ErrorManagerTest, KeepsTheFirstThreeAndTheLatestFailure) {
  FrameEnterEngine(kOpFindFileByName);
  for (int i = 1; i <= 5; ++i) RecordError(nullptr, 0x3000 + i, i);
  EXPECT_EQ(ErrorManager->Count, 4);
  IFDErrorEntry e;
  for (int i = 1; i <= 3; ++i) {
    GetEntry(i, e);
    EXPECT_EQ(e.Code, 0x3000 + i);
  }
  GetEntry(4, e);
  EXPECT_EQ(e.Code, 0x3005);
  // The kept entry takes its Location from the operation given to FrameEnterEngine.
  EXPECT_EQ(e.Location, kOpFindFileByName);
  // Slots outside 1 to Count come back zeroed, as slot 5 and slot 0 show.
  GetEntry(5, e);
  EXPECT_EQ(e.Code, 0);
  GetEntry(0, e);
  EXPECT_EQ(e.Class, 0);
  FrameExit();
  // Leaving the frame leaves IFDResult at the highest class recorded, here 1.
  EXPECT_EQ(IFDResult, 1);
}

// While the frame is open IFDResult already follows the highest class. WorstEntry picks slot 2,
// not slot 3, because the first entry of that class wins.
TEST_F(ErrorManagerTest, WorstEntryIsTheFirstOfTheHighestClass) {
  FrameEnterEngine(kOpFindFileByName);
  RecordError(nullptr, kErrDuplicateKey, 1);  // class 1
  RecordError(nullptr, kErrPathNotFound, 2);  // class 2
  RecordError(nullptr, 0x4001, 3);            // class 2
  EXPECT_EQ(WorstEntry(), 2);
  EXPECT_EQ(IFDResult, 2);
  FrameExit();
  // Each new operation starts with an empty error list: the lookup's own not-found failure is its
  // only entry, and the successful Init below leaves none.
  FindFileByName("nothing");
  EXPECT_EQ(IFDResult, 1);
  ASSERT_EQ(WorstEntry(), 1);
  IFDFile* f = NewKeyless("A", "A");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(IFDResult, 0);
  EXPECT_EQ(WorstEntry(), 0);
}

// PushError takes the object, a class (-1 to derive it from the code), the code, key number,
// reference and step; the OS state and sub-location set beforehand are copied into the entry.
TEST_F(ErrorManagerTest, EntryTakesOsStateAndDerivedClass) {
  FrameEnterEngine(kOpFindFileByName);
  SetSubLocation(163);
  EngineOSError = 0x10070;  // only the low half is kept
  EngineOSFunction = 0x4000;
  PushError(nullptr, -1, 0x7038, 2, 12, 7);
  PushError(nullptr, 3, kErrDuplicateKey, 0, 0, 8);
  IFDErrorEntry e;
  GetEntry(1, e);
  // With class -1, code 0x7038 derives class 5, as in ErrorClasses.
  EXPECT_EQ(e.Class, 5);
  EXPECT_EQ(e.OSError, 0x0070);
  EXPECT_EQ(e.OSFunction, 0x4000);
  EXPECT_EQ(e.SubLocation, 163);
  EXPECT_EQ(e.KeyNr, 2);
  EXPECT_EQ(e.Ref, 12);
  EXPECT_EQ(e.Step, 7);
  GetEntry(2, e);
  EXPECT_EQ(e.Class, 3);  // a given class is kept
  // The result is the highest class among the entries, the derived 5, even though the second entry
  // was given class 3.
  EXPECT_EQ(IFDResult, 5);
  FrameExit();
  IFDResult = 0;
}

// For the hexadecimal codes the class is the high digit less 2 (0x4123 gives 2) and the number is
// the low twelve bits (0x123); 0x8001 lies above that range and the table expects class 99 for it.
// Decimal codes such as 10001 are their own number.
TEST(ErrorClasses, ByCodeRange) {
  struct Case {
    int32_t code;
    int cls;
    int32_t number;
  };
  const Case cases[] = {
      {0, 0, 0},
      {kErrKeyNotFound, 1, 10200},
      {kErrPathNotFound, 2, 9900},
      {10001, 3, 10001},
      {kErrShortWrite, 4, 10075},
      {0x3001, 1, 1},
      {0x4123, 2, 0x123},
      {0x5000, 3, 0},
      {0x604D, 4, 0x04D},
      {0x7062, 5, 0x062},
      {0x8001, 99, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorClassOf(c.code), c.cls) << c.code;
    EXPECT_EQ(ErrorNumber(c.code), c.number) << c.code;
  }
  EXPECT_EQ(EngineVersion(), "05.53");
}

// ---- Engine start and stop, frame checks --------------------------------------------------------

TEST(EngineStartStop, HandleSlotsAndOrderOfUse) {
  // Before the engine starts, both a method call and ExitEngine record kErrEngineNotStarted;
  // HaltOnSevere is off, so these class 5 failures return instead of ending the program.
  TempDir dir;
  HaltOnSevere = false;
  SetDumpFileName(dir.File("IFDErr.Dmp"));
  IFDFile probe;
  probe.GetCurrentRef();  // before InitEngine
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrEngineNotStarted);
  ExitEngine();
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrEngineNotStarted);
  // The third argument counts handle slots: 6 is refused as too few with class 5, 7 starts the
  // engine, and a second start is refused.
  InitEngine(0, 160, 6);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrTooFewHandleSlots);
  EXPECT_EQ(IFDResult, 5);
  InitEngine(0, 160, 7);
  EXPECT_EQ(IFDResult, 0);
  EXPECT_TRUE(EngineIsStarted());
  InitEngine(0, 160, 7);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrEngineStartedTwice);
  // Relative file names are joined to this directory, so ONE lands in the temporary directory.
  SetDataDir(dir.Path() + "/");
  IFDFile* f = NewKeyless("ONE", "ONE");
  ASSERT_NE(f, nullptr);
  // While an object is still alive, ExitEngine fails, names that object in the entry and leaves
  // the engine running.
  ExitEngine();
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrObjectsAlive);
  EXPECT_EQ(ErrorManager->Entries[0].Object, f);
  EXPECT_TRUE(EngineIsStarted());
  // After Done the object is no longer a valid file; once it is also deleted, ExitEngine succeeds
  // and both queries report the engine stopped.
  f->Done();
  EXPECT_FALSE(IsValidFile(f));
  EngineDelete(f);
  ExitEngine();
  EXPECT_EQ(IFDResult, 0);
  EXPECT_FALSE(EngineIsStarted());
  EXPECT_FALSE(EngineStarted());
  // Sets back the global state this test changed, for the tests that follow.
  ErrorManager->Init();
  IFDResult = 0;
  HaltOnSevere = true;
  SetDataDir("");
}

using FrameTest = DbTest;

// A never initialised IFDFile fails the liveness check with kErrObjectNotAlive, and the entry's
// Step differs per method: 2 for ClearRecord, 4 for LiveRecordCount.
TEST_F(FrameTest, ObjectChecks) {
  IFDFile* f = NewKeyless("ONE", "ONE");
  ASSERT_NE(f, nullptr);
  IFDFile dead;
  dead.ClearRecord();
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrObjectNotAlive);
  EXPECT_EQ(ErrorManager->Entries[0].Step, 2);
  dead.LiveRecordCount();
  EXPECT_EQ(ErrorManager->Entries[0].Step, 4);
  // A live file's call after these failures succeeds, and no frame is left marked busy.
  EXPECT_EQ(f->LiveRecordCount(), 0);
  EXPECT_EQ(IFDResult, 0);
  EXPECT_FALSE(EngineBusy());
}

// A callback that calls the engine again while an operation runs is refused.
IFDFile* g_reentryTarget = nullptr;
// Filled in by ReenteringKeys so the test can check, after the outer call returns, what the engine
// looked like from inside it.
bool g_busyInside = false;
int32_t g_reentryCode = 0;

// Key procedure that runs inside BuildKey. It notes whether the engine reports busy, calls the
// engine again on the same file and saves the code that call left in entry 0. It then returns the
// normal test keys so that the outer operation can finish.
IFDKeyStr ReenteringKeys(const void* record, uint16_t keyNr) {
  g_busyInside = EngineBusy();
  g_reentryTarget->GetCurrentRef();
  g_reentryCode = ErrorManager->Entries[0].Code;
  return TestKeys(record, keyNr);
}

TEST_F(FrameTest, ReentranceIsRefused) {
  IFDFile* f = IFDFile::Init(nullptr, TestFileOptions("R", ReenteringKeys));
  ASSERT_NE(f, nullptr);
  g_reentryTarget = f;
  IFDKeyStr key;
  f->BuildKey(2, key);
  EXPECT_TRUE(g_busyInside);
  EXPECT_EQ(g_reentryCode, kErrReentered);
  // The refusal is class 5 and is carried into the outer operation's result.
  EXPECT_EQ(IFDResult, 5);
  // The refused inner call did not end the outer operation's guard early.
  EXPECT_FALSE(EngineBusy());
  // The next operation starts clean, with result 0.
  f->ClearRecord();
  EXPECT_EQ(IFDResult, 0);
}

// ---- Construction -------------------------------------------------------------------------------

using InitTest = DbTest;

// QXDIPD is created first so that the lower case "qxdipd" below collides with it, since names are
// compared after folding to upper case.
TEST_F(InitTest, DescriptionFaults) {
  ASSERT_NE(NewKeyless("QXDIPD", "QXDIPD"), nullptr);
  struct Case {
    const char* name;
    uint16_t recLen, keyCount, bufSize;
    IFDKeyProc keyProc;
    bool varLength;
    int32_t code;
  };
  // Each row breaks one rule while the rest stay valid. Variable length needs the record length
  // below the buffer size, and fixed length needs the two equal.
  const Case cases[] = {
      {"", 32, 0, 32, nullptr, false, kErrNameEmpty},
      {"qxdipd", 32, 0, 32, nullptr, false, kErrNameInUse},
      {"B", 20, 0, 20, nullptr, false, kErrRecLenTooShort},
      {"B", 32, 111, 32, TestKeys, false, kErrKeyCountTooHigh},
      {"B", 32, 1, 32, nullptr, false, kErrNoKeyProc},
      {"B", 32, 0, 32, nullptr, true, kErrVarRecLenNotBelowBufSize},
      {"B", 32, 0, 40, nullptr, false, kErrBufSizeNotRecLen},
  };
  for (const Case& c : cases) {
    IFDFile* f = IFDFile::Init(nullptr, {.Name = c.name,
                                         .FileName = "B",
                                         .VarLength = c.varLength,
                                         .CreateIfMissing = true,
                                         .RecLen = c.recLen,
                                         .KeyCount = c.keyCount,
                                         .BufSize = c.bufSize,
                                         .KeyProc = c.keyProc,
                                         .RetryLimit = 32});
    // Every refused description returns null, puts its code in entry 0 and sets class 5.
    EXPECT_EQ(f, nullptr) << c.code;
    EXPECT_EQ(ErrorManager->Entries[0].Code, c.code);
    EXPECT_EQ(IFDResult, 5);
  }
  // A record length of 21 passes construction, the first opening refuses it.
  IFDFile* f = IFDFile::Init(nullptr, {.Name = "C",
                                       .FileName = "C",
                                       .CreateIfMissing = true,
                                       .RecLen = 21,
                                       .BufSize = 21,
                                       .RetryLimit = 32});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(IFDResult, 0);
  // The length check at the first opening records kErrRecLenTooShort and creates no data file,
  // despite CreateIfMissing.
  f->EnsureOpen();
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrRecLenTooShort);
  EXPECT_FALSE(FileExistsOnDisk(dir_.File("C.DAT")));
}

// Each allocation limit from 0 to 3 makes Init run out of memory at a different point; every time
// it must return null with class 4 and leave FileList empty.
TEST_F(InitTest, NoMemoryLeavesNothingBehind) {
  for (long limit = 0; limit < 4; ++limit) {
    SetEngineAllocLimit(limit);
    IFDFile* f = IFDFile::Init(nullptr, TestFileOptions("M"));
    // The limit is set back to -1 at once, before the checks and before any other engine call.
    SetEngineAllocLimit(-1);
    EXPECT_EQ(f, nullptr) << limit;
    EXPECT_EQ(IFDResult, 4) << limit;
    EXPECT_EQ(FileList, nullptr);
  }
}

// A bare name is joined to the data directory, while drive, UNC and absolute paths are kept as
// given.
TEST_F(InitTest, PathsNamesAndFolding) {
  struct Case {
    const char* fileName;
    std::string path;
  };
  const Case cases[] = {
      {"X", dir_.Path() + "/X"},
      {"C:\\DATA\\X", "C:\\DATA\\X"},
      {"\\\\SERVER\\SHARE\\X", "\\\\SERVER\\SHARE\\X"},
      {"/abs/X", "/abs/X"},
  };
  int n = 0;
  for (const Case& c : cases) {
    IFDFile* f = NewKeyless("N" + std::to_string(n++), c.fileName);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->FileName), c.path);
  }
  // Names are folded to upper case, bytes above 0x7F included as the expected view shows, and
  // FindFileByName folds its argument the same way before it compares.
  IFDFile* f = NewKeyless("qxdipd\x81\x84\x94", "Q");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Name.View(), "QXDIPD\x9A\x8E\x99");
  EXPECT_EQ(FindFileByName("QxDipd\x81\x84\x94"), f);
  EXPECT_EQ(IFDResult, 0);
  // A prefix of a stored name does not match: the lookup fails with class 1 and kErrNoSuchName.
  EXPECT_EQ(FindFileByName("QXDIP"), nullptr);
  EXPECT_EQ(IFDResult, 1);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrNoSuchName);
  // A 60 character name is cut to 40.
  const std::string longName(60, 'L');
  EXPECT_EQ(NewKeyless(longName, "L")->Name.Len, 40);
}

// An empty .DAT beside a .ALT is replaced by the .ALT contents, and both the .ALT and the .IX are
// removed. The name works with or without .DAT.
TEST_F(InitTest, PutsBackTheOlderDataFile) {
  WriteFileBytes(dir_.File("X.DAT"), {});
  WriteFileBytes(dir_.File("X.ALT"), {1, 2, 3});
  WriteFileBytes(dir_.File("X.IX"), {4});
  ASSERT_NE(NewKeyless("X", dir_.File("X.DAT")), nullptr);
  EXPECT_EQ(ReadFileBytes(dir_.File("X.DAT")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(FileExistsOnDisk(dir_.File("X.ALT")));
  EXPECT_FALSE(FileExistsOnDisk(dir_.File("X.IX")));
  // A data file that is not empty is left as it is.
  WriteFileBytes(dir_.File("Y.DAT"), {9});
  WriteFileBytes(dir_.File("Y.ALT"), {1});
  // With a non-empty Y.DAT nothing is swapped and Y.ALT stays.
  ASSERT_NE(NewKeyless("Y", dir_.File("Y")), nullptr);
  EXPECT_EQ(ReadFileBytes(dir_.File("Y.DAT")), (std::vector<uint8_t>{9}));
  EXPECT_TRUE(FileExistsOnDisk(dir_.File("Y.ALT")));
}

// Each value becomes five bytes with no zero byte, KeyToLong inverts it, and the keys sort in the
// same order as the numbers; the fixed cases pin the exact bytes.
TEST(NumberKeys, OrderPreservingAndInvertible) {
  const struct {
    int32_t v;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0, {0x81, 0x80, 0x80, 0x80, 0x80}},
      {1, {0x81, 0x80, 0x80, 0x80, 0x81}},
      {-1, {0x71, 0xFF, 0xFF, 0xFF, 0xFF}},
      {2147483647, {0xF1, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    const IFDKeyStr k = LongToKey(c.v);
    EXPECT_EQ(std::vector<uint8_t>(k.Chars, k.Chars + k.Len), c.bytes) << c.v;
  }
  // A fixed seed and the linear congruential step, wrapping in 32 bits, give the same 20000 values
  // on each run; x ^ (x >> 7) folds high bits into the low ones.
  uint32_t x = 12345;
  // The key of INT32_MIN is the first lower bound. The sorted list starts with INT32_MIN itself,
  // so the first comparison is between equal keys.
  IFDKeyStr previous = LongToKey(INT32_MIN);
  EXPECT_EQ(KeyToLong(previous), INT32_MIN);
  std::vector<int32_t> values = {INT32_MIN, -65536, -129, -128, -1, 0, 127, 128, 65535, INT32_MAX};
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    values.push_back(static_cast<int32_t>(x ^ (x >> 7)));
  }
  std::sort(values.begin(), values.end());
  for (const int32_t v : values) {
    const IFDKeyStr k = LongToKey(v);
    ASSERT_EQ(KeyToLong(k), v);
    for (int i = 0; i < 5; ++i) ASSERT_NE(k.Chars[i], 0);
    // Duplicate values from the generator give equal keys, which is why the check allows 0.
    ASSERT_LE(CompareKeys(previous, k), 0) << v;
    previous = k;
  }
}

// ---- Dump ---------------------------------------------------------------------------------------

using DumpTest = DbTest;

// The dump is seven CR LF lines: a blank, the header, a blank, the file line, then three lines of
// fields for the one entry.
TEST_F(DumpTest, FailedAddEntryLinesAndFields) {
  IFDFile* f = NewKeyless("QXDIPD", "C:\\DATA\\QXDIPD");
  ASSERT_NE(f, nullptr);
  // The frame of Add without opening the files (the path does not exist here).
  FrameEnter(f, 0x1034);
  ErrorManager->Location = 0x400E;
  SetSubLocation(163);
  EngineOSError = 112;
  EngineOSFunction = 0x4000;
  PushError(f, -1, kErrShortWrite, 1, 12, 1);
  // The arguments select screen and file output; here only the dump file is written.
  ErrorManager->Report(false, true);
  FrameExit();
  const auto lines = SplitCrLf(ReadText(dir_.File("IFDErr.Dmp")));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1].substr(0, 5), "*->  ");
  EXPECT_EQ(lines[2], "");
  // The file line shows FileName as stored, here an absolute drive path kept unchanged.
  EXPECT_EQ(lines[3], "     Fileblock  C:\\DATA\\QXDIPD");
  // Err shows the error number and, in brackets, the class; SP, SN, KN and RN carry the
  // sub-location, step, key number and reference given to PushError.
  EXPECT_EQ(lines[4], "     - Err: 10075 (4)  MP: 0/14  [SP: 163  SN: 1]  KN: 1  RN: 12");
  // DE carries EngineOSError 112, and DF shows EngineOSFunction 0x4000 as $40.
  EXPECT_EQ(lines[5], "     - DF: $40  DS: $00  DE: 112");
  EXPECT_EQ(lines[6], "     - AA: $");
  IFDResult = 0;
}

TEST(DumpHeaderTest, NumbersPaddedWithBlanks) {
  // Month, day, hour and minute take two places each, with a single digit padded by a blank, and
  // two blanks separate the date from the time.
  EXPECT_EQ(DumpHeader(2025, 1, 1, 9, 5).View(), "*->  2025: 1: 1   9: 5");
  EXPECT_EQ(DumpHeader(2024, 12, 31, 23, 59).View(), "*->  2024:12:31  23:59");
}

// The InitialFileblock line names the object the frame was entered with. Each kept entry then gets
// a Fileblock line for its object, but only if that object was ever alive.
TEST_F(DumpTest, InitialObjectLineAndDestroyedObjects) {
  IFDFile* a = NewKeyless("A", "A");
  IFDFile* b = NewKeyless("B", "B");
  ASSERT_TRUE(a != nullptr && b != nullptr);
  IFDFile gone;  // never alive: no file line for it
  FrameEnter(a, 0x4007);
  RecordError(b, kErrShortWrite, 1);
  RecordError(&gone, kErrShortRead, 2);
  // Five failures, four kept: slot 4 ends with 0x6002, so 0x6001 (Err: 1) is dropped. The kept
  // entries belong to b, gone, a and a, which gives Fileblock lines for b, a and a.
  for (int i = 0; i < 3; ++i) RecordError(a, 0x6000 + i, 3 + i);
  ErrorManager->Report(false, true);
  FrameExit();
  const std::string text = ReadText(dir_.File("IFDErr.Dmp"));
  const auto lines = SplitCrLf(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "     InitialFileblock  " + dir_.Path() + "/A");
  EXPECT_EQ(CountOf(text, "     Fileblock  "), 3);  // b and a twice; not `gone`
  EXPECT_EQ(CountOf(text, "Err: "), 4);
  EXPECT_NE(text.find("Err: 2 (4)"), std::string::npos);  // the latest failure is entry 4
  EXPECT_EQ(text.find("Err: 1 (4)"), std::string::npos);
  IFDResult = 0;
}

// With no failures recorded, Report writes nothing. A suspect index alone makes it write a blank,
// the header, a blank, then PosErrorDeleteKey.
TEST_F(DumpTest, NothingWrittenWithoutFailuresOnceForSuspectIndex) {
  ErrorManager->Report(true, true);
  EXPECT_FALSE(FileExistsOnDisk(dir_.File("IFDErr.Dmp")));
  ErrorManager->IndexSuspect = true;
  ErrorManager->Report(true, true);
  const auto lines = SplitCrLf(ReadText(dir_.File("IFDErr.Dmp")));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "PosErrorDeleteKey");
  // A dump file that cannot be written is given up quietly.
  SetDumpFileName(dir_.File("missing/IFDErr.Dmp"));
  // The write failure is not recorded, so the result stays 0.
  ErrorManager->Report(true, true);
  EXPECT_EQ(IFDResult, 0);
}

// ---- End of the program on severe failures ------------------------------------------------------

using SevereDeathTest = DbTest;

// Counts how often the exit routine reports, and calls the engine from inside Report.
struct CountingManager : IFDErrorManager {
  // Path of the log the child process appends to; the parent reads it after the child has ended.
  std::string countFile;
  // Each line goes through a temporary stream, which is closed, and so flushed, at the end of its
  // statement, before the program ends.
  void Report(bool toScreen, bool toFile) override {
    std::ofstream(countFile, std::ios::app) << "report " << IFDResult << "\n";
    FindFileByName("X");  // refused: the failed operation is still running
    // The code of the latest entry shows what the refused inner call recorded.
    std::ofstream(countFile, std::ios::app)
        << "inner " << ErrorManager->Entries[ErrorManager->Count - 1].Code << "\n";
    // The base Report still writes the dump, so it holds the original failure as well as the
    // refusal.
    IFDErrorManager::Report(toScreen, toFile);
  }
};

// The child must end through the exit routine with kSevereFailureExitCode; if the program went on,
// std::exit(0) would give a different code. The parent then checks that the child's dump has one
// header and one class 5 entry line.
TEST_F(SevereDeathTest, SevereFailureEndsTheProgramThroughTheExitRoutineOnce) {
  ASSERT_NE(NewKeyless("QXDIPD", "QXDIPD"), nullptr);
  const std::string dump = dir_.File("IFDErr.Dmp");
  EXPECT_EXIT(
      {
        HaltOnSevere = true;
        NewKeyless("qxdipd", "OTHER");  // name in use: class 5
        std::exit(0);                   // not reached
      },
      ::testing::ExitedWithCode(kSevereFailureExitCode), "");
  const std::string text = ReadText(dump);
  EXPECT_EQ(CountOf(text, "*->  "), 1);
  EXPECT_EQ(CountOf(text, "Err: 56 (5)  MP: 0/39  [SP: 197  SN: 2]"), 1);
}

// Kept at namespace scope so it outlives the test body; only the child process points ErrorManager
// at it.
CountingManager g_countingManager;

TEST_F(SevereDeathTest, ReportRunsOnceEvenWhenItCallsTheEngine) {
  CountingManager& manager = g_countingManager;
  manager.countFile = dir_.File("count.txt");
  EXPECT_EXIT(
      {
        ErrorManager = &manager;
        SetDumpFileName(dir_.File("IFDErr.Dmp"));
        NewKeyless("A", "A");
        HaltOnSevere = true;
        ExitEngine();  // an object is alive: class 5
        std::exit(0);
      },
      ::testing::ExitedWithCode(kSevereFailureExitCode), "");
  // A single report line with result 5 shows that Report ran once, even though the refused inner
  // call inside it added another class 5 failure.
  const std::string count = ReadText(dir_.File("count.txt"));
  EXPECT_EQ(CountOf(count, "report 5"), 1);
  EXPECT_EQ(CountOf(count, "inner " + std::to_string(kErrReentered)), 1);
  const std::string dumped = ReadText(dir_.File("IFDErr.Dmp"));
  EXPECT_EQ(CountOf(dumped, "*->  "), 1);
  EXPECT_EQ(CountOf(dumped, "Err: 52 (5)"), 1);  // the failure itself, not only the refusal
}

// A real severe failure in Add: the dump names the file and the step, and the exit routine closes
// the files, so that the next run finds them in order (no index rebuild).
TEST_F(SevereDeathTest, FailedAddIsDumpedAndTheFilesAreClosed) {
  // Three records are added, then a Mark of -1 makes Add fail with class 5 in the child.
  EXPECT_EXIT(
      {
        IFDFile* f = OpenTestFile("T");
        for (const char* name : {"A", "B", "C"}) AddRec(f, name, "X");
        HaltOnSevere = true;
        Rec(f).Mark = -1;
        f->Add();
        std::exit(0);
      },
      ::testing::ExitedWithCode(kSevereFailureExitCode), "");
  const auto lines = SplitCrLf(ReadText(dir_.File("IFDErr.Dmp")));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], "     Fileblock  " + dir_.Path() + "/T");
  // Err 17 with class 5 at step 1 of the named file; key number and reference are 0.
  EXPECT_EQ(lines[4], "     - Err: 17 (5)  MP: 0/14  [SP: 164  SN: 1]  KN: 0  RN: 0");
  EXPECT_EQ(lines[5], "     - DF: $00  DS: $00  DE: 0");
  EXPECT_EQ(lines[6], "     - AA: $");
  // Drops the questions recorded so far, so that only the reopening below can add any.
  asks_.clear();
  IFDFile* f = OpenTestFile("T");
  EXPECT_EQ(f->LiveRecordCount(), 3);
  EXPECT_EQ(WalkIndex(f, 2).size(), 3u);
  // Three live records, three entries under key 2 and no question asked while opening show that
  // the reopened files need no repair.
  EXPECT_TRUE(asks_.empty());
}

// Even with HaltOnSevere on, class 1 and 2 failures return to the caller.
TEST_F(SevereDeathTest, ClassOneAndTwoComeBack) {
  HaltOnSevere = true;
  EXPECT_EQ(FindFileByName("NONE"), nullptr);
  EXPECT_EQ(IFDResult, 1);
  // With RetryLimit 0 there are no retries before the question; askAnswer_ false declines it, so
  // the failure stays class 2 and exactly one question is recorded.
  IFDFile* f = IFDFile::Init(nullptr, {.Name = "P",
                                       .FileName = dir_.File("no/such/dir/P"),
                                       .CreateIfMissing = true,
                                       .RecLen = kTestRecLen,
                                       .BufSize = kTestRecLen,
                                       .RetryLimit = 0});
  ASSERT_NE(f, nullptr);
  askAnswer_ = false;
  f->EnsureOpen();  // path not found: a conflict, asked about at once
  EXPECT_EQ(IFDResult, 2);
  EXPECT_EQ(ErrorManager->Entries[0].Code, kErrPathNotFound);
  EXPECT_EQ(asks_, std::vector<uint8_t>{8});
  HaltOnSevere = false;
}
