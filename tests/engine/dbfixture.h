// Fixture for the tests of the database object: the engine started through InitEngine in a fresh
// folder (the data directory), severe failures reported back instead of ending the test program,
// and the retry waits recorded instead of slept.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/dbobject.h"
#include "engine/handlepool.h"
#include "engine/opframe.h"
#include "tests/support/testsupport.h"

// Test records of 32 bytes: mark (4), serial number (4), name (10), town (10), filler (4).
// Key 1: the serial number (unique, 5), key 2: the name (unique, 10), key 3: the town (10,
// duplicates allowed).
struct TestRec {
  int32_t Mark = 0;
  int32_t Serial = 0;
  char Name[10] = {};
  char Town[10] = {};
  char Filler[4] = {};
};
static_assert(sizeof(TestRec) == 32);
constexpr uint16_t kTestRecLen = 32;

inline std::string FieldText(const char* p, size_t n) {
  return std::string(p, strnlen(p, n));
}

IFDKeyStr TestKeys(const void* record, uint16_t keyNr);

// The options of a test record file of that name: created when missing, kTestRecLen bytes, the
// three keys of `keys`, retry limit 32.
inline IFDFileOptions TestFileOptions(std::string_view name, IFDKeyProc keys = TestKeys) {
  return {.Name = name,
          .FileName = name,
          .CreateIfMissing = true,
          .RecLen = kTestRecLen,
          .KeyCount = 3,
          .BufSize = kTestRecLen,
          .KeyProc = keys,
          .RetryLimit = 32};
}

inline TestRec MakeRec(const std::string& name, const std::string& town, int32_t serial = 0) {
  TestRec r;
  r.Serial = serial;
  std::memcpy(r.Name, name.data(), std::min<size_t>(name.size(), 10));
  std::memcpy(r.Town, town.data(), std::min<size_t>(town.size(), 10));
  return r;
}

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A test-record object with its three keys defined (serial-number key 1 when `autoNumber`).
  IFDFile* OpenTestFile(const std::string& name, bool autoNumber = true);
  TestRec& Rec(IFDFile* f) { return *static_cast<TestRec*>(static_cast<void*>(f->Buffer)); }
  // Adds a record; answers its reference (or -1) and leaves IFDResult as Add left it.
  int32_t AddRec(IFDFile* f, const std::string& name, const std::string& town);

  // Index keyNr walked from start to end through the object: (key, ref) pairs in index order.
  std::vector<std::pair<std::string, int32_t>> WalkIndex(IFDFile* f, uint16_t keyNr);

  TempDir dir_;
  static std::vector<uint32_t> sleeps_;
  static std::vector<uint8_t> asks_;
  static bool askAnswer_;
  static bool AskRecorder(std::string_view name, uint8_t situation);
  static void SleepRecorder(uint32_t ms);
};
