/*
 * Implements the DbTest fixture. Each test starts the engine in its own temporary folder, with
 * retry waits and ask prompts recorded into static vectors. Each test ends by closing every file
 * still open and stopping the engine. Helpers open a three-key test file, add records and walk an
 * index in key order.
 */
#include "tests/engine/dbfixture.h"

#include "engine/enginebase.h"
#include "engine/operations.h"

// Static, because the engine calls the recorders as plain functions; SetUp clears them before
// every test.
std::vector<uint32_t> DbTest::sleeps_;
std::vector<uint8_t> DbTest::asks_;
bool DbTest::askAnswer_ = true;

void DbTest::SleepRecorder(uint32_t ms) {
  sleeps_.push_back(ms);
}

// Serial is copied with memcpy into a local rather than read in place. Key numbers other than 1 to
// 3 yield an empty key.
IFDKeyStr TestKeys(const void* record, uint16_t keyNr) {
  const auto* r = static_cast<const TestRec*>(record);
  IFDKeyStr k;
  int32_t serial = 0;
  std::memcpy(&serial, &r->Serial, sizeof serial);
  if (keyNr == 1) return LongToKey(serial);
  // Name and town end at the first zero byte or after 10 characters, whichever comes first.
  if (keyNr == 2) k.Assign(FieldText(r->Name, 10));
  if (keyNr == 3) k.Assign(FieldText(r->Town, 10));
  return k;
}

bool DbTest::AskRecorder(std::string_view /*name*/, uint8_t situation) {
  asks_.push_back(situation);
  return askAnswer_;
}

void DbTest::SetUp() {
  // -1 lifts any allocation limit an earlier test left in place.
  SetEngineAllocLimit(-1);
  sleeps_.clear();
  asks_.clear();
  askAnswer_ = true;
  SetRetrySleep(SleepRecorder);
  // Severe errors then come back through IFDResult and the error manager instead of halting the
  // test program.
  HaltOnSevere = false;
  ErrorManager->Init();
  SetDataDir(dir_.Path() + "/");
  SetDefaultAskProc(AskRecorder);
  InitEngine(0, 160, 32);
  ASSERT_EQ(IFDResult, 0);
  SetDumpFileName(dir_.File("IFDErr.Dmp"));
}

void DbTest::TearDown() {
  SetEngineAllocLimit(-1);
  // Done is called on each listed file. The loop stops if the file is still valid afterwards, and
  // the guard caps it at 1000 rounds should FileList not shrink.
  for (int guard = 0; FileList != nullptr && guard < 1000; ++guard) {
    IFDFile* f = FileList;
    f->Done();
    if (IsValidFile(f)) break;
    EngineDelete(f);
  }
  ExitEngine();
  EXPECT_EQ(IFDResult, 0) << "the engine did not stop cleanly";
  // Nothing of this test may reach the report at the end of the test program.
  IFDResult = 0;
  ErrorManager->Init();
  SetRetrySleep(nullptr);
  SetRetryRandom(nullptr);
  SetDefaultAskProc(nullptr);
  SetDataDir("");
  HaltOnSevere = true;
}

IFDFile* DbTest::OpenTestFile(const std::string& name, bool autoNumber) {
  IFDFile* f = IFDFile::Init(nullptr, TestFileOptions(name));
  EXPECT_EQ(IFDResult, 0);
  if (f == nullptr) return nullptr;
  f->DefineKey(1, 5, false);
  f->DefineKey(2, 10, false);
  f->DefineKey(3, 10, true);
  // Key 1 supplies the automatic serial number, written into the buffer's Serial field.
  if (autoNumber) f->DefineAutoNumber(1, &Rec(f).Serial);
  EXPECT_EQ(IFDResult, 0);
  return f;
}

int32_t DbTest::AddRec(IFDFile* f, const std::string& name, const std::string& town) {
  // The serial number already in the buffer carries into the new record; MakeRec clears every
  // other field.
  const int32_t serial = Rec(f).Serial;
  Rec(f) = MakeRec(name, town, serial);
  f->Add();
  return IFDResult == 0 ? f->CurrentRef : -1;
}

std::vector<std::pair<std::string, int32_t>> DbTest::WalkIndex(IFDFile* f, uint16_t keyNr) {
  std::vector<std::pair<std::string, int32_t>> out;
  f->EnsureOpen();
  f->IFDFileBase::ResetCursor(keyNr);
  int32_t ref = 0;
  IFDKeyStr key;
  for (;;) {
    f->NextIndexKey(keyNr, ref, key);
    if (IFDResult != 0) break;
    out.emplace_back(std::string(key.View()), ref);
  }
  // The walk must have stopped because the index ended: the worst logged entry, if any, has to be
  // kErrEndOfIndex and not some other failure.
  EXPECT_EQ(ErrorNumber(WorstEntry() > 0 ? ErrorManager->Entries[WorstEntry() - 1].Code : 0),
            kErrEndOfIndex);
  return out;
}
