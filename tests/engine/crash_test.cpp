// Killing a process in the middle of its changes: with the journal every operation is undone or
// complete when the files are opened again; without it the rebuild brings back every record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/enginebase.h"
#include "engine/indexcheck.h"
#include "engine/indexfile.h"
#include "engine/layout.h"
#include "engine/rebuild.h"
#include "engine/recfile.h"
#include "tests/support/testsupport.h"

namespace crash_test {  // named: the suite's files are compiled together

constexpr int32_t kRecLen = 40;
const KeyDescription kKeys[] = {{8, 0}, {3, 1}};

// A record: mark, an 8-digit serial (key 1, unique), a 3-letter group (key 2, duplicates).
std::vector<uint8_t> MakeRecord(uint32_t serial) {
  std::vector<uint8_t> r(kRecLen, 0);
  std::snprintf(reinterpret_cast<char*>(&r[4]), 9, "%08u", serial);
  r[12] = static_cast<uint8_t>('A' + serial % 7);
  r[13] = static_cast<uint8_t>('A' + serial % 3);
  r[14] = static_cast<uint8_t>(0xC0 + serial % 5);
  return r;
}

IFDKeyStr KeyOfRecord(const uint8_t* r, int k) {
  IFDKeyStr key;
  key.Assign(std::string(reinterpret_cast<const char*>(r + (k == 1 ? 4 : 12)), k == 1 ? 8 : 3));
  return key;
}

void RebuildKey(void*, const void* record, int k, IFDKeyStr& key) {
  key = KeyOfRecord(static_cast<const uint8_t*>(record), k);
}

// The child: adds records with both keys and removes random ones, until it is killed. Each
// completed step is reported through the pipe (4 bytes: the serial added).
[[noreturn]] void RunChanges(const std::string& name, bool journal, uint32_t seed, int out,
                             bool removes) {
  // The child inherits the parent's started engine; it starts anew with the smallest cache.
  EngineStop();
  if (EngineStart(0, 8) == 0) _exit(3);
  EngineFile* f = nullptr;
  OpenEngineFile(f, name, false, false, journal, false);
  if (f == nullptr) _exit(4);
  std::mt19937 rng(seed);
  std::vector<int32_t> live;
  for (uint32_t serial = seed * 100000;; ++serial) {
    if (removes && !live.empty() && rng() % 3 == 0) {
      const size_t at = rng() % live.size();
      const int32_t ref = live[at];
      std::vector<uint8_t> rec(kRecLen);
      ReadRecord(f, ref, rec.data());
      for (int k = 1; k <= 2 && EngineOK; ++k)
        RemoveIndexKey(f, k, ref, KeyOfRecord(rec.data(), k));
      if (EngineOK) FreeRecord(f, ref);
      if (!EngineOK) _exit(5);
      live.erase(live.begin() + static_cast<long>(at));
      continue;
    }
    const auto rec = MakeRecord(serial);
    int32_t ref = 0;
    InsertRecord(f, ref, rec.data());
    for (int k = 1; k <= 2 && EngineOK; ++k) InsertIndexKey(f, k, ref, KeyOfRecord(rec.data(), k));
    if (!EngineOK) _exit(6);
    live.push_back(ref);
    if (write(out, &serial, 4) != 4) _exit(7);
  }
}

struct Killed {
  std::vector<uint32_t> Added;  // serials whose step completed
  int ExitCode = -1;            // -1: killed as planned
};

Killed RunAndKill(const std::string& name, bool journal, uint32_t seed, int millis, bool removes) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    RunChanges(name, journal, seed, fds[1], removes);
  }
  close(fds[1]);
  // The delay counts from the child's first completed change, so that a busy machine, which may
  // keep the child from running for longer than the delay, does not kill it before it began.
  Killed k;
  uint32_t serial = 0;
  if (read(fds[0], &serial, 4) == 4) k.Added.push_back(serial);
  usleep(static_cast<useconds_t>(millis) * 1000);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) k.ExitCode = WEXITSTATUS(status);
  while (read(fds[0], &serial, 4) == 4) k.Added.push_back(serial);
  close(fds[0]);
  return k;
}

void CountFault(void* count, const IndexFault& fault) {
  ++*static_cast<int*>(count);
  ADD_FAILURE() << "index fault in key " << fault.KeyNr << ": " << fault.Text;
}

// Opens the pair, checks its structure and compares both indexes with the live records. Returns
// the serials of the live records. At most one record may be caught between its record and index
// steps (the operation in flight when the process died).
std::set<std::string> CheckPair(const std::string& name) {
  std::set<std::string> serials;
  EngineFile* f = nullptr;
  OpenEngineFile(f, name, false, false, false, false);
  EXPECT_TRUE(EngineOK) << "open: " << EngineError;
  if (f == nullptr) return serials;
  int faults = 0;
  CheckIndexFile(f, CountFault, &faults);
  EXPECT_EQ(faults, 0);

  std::map<int32_t, std::vector<uint8_t>> live;
  const int32_t slots = SlotCount(f);
  for (int32_t ref = 1; ref < slots; ++ref) {
    std::vector<uint8_t> rec(kRecLen);
    ReadRecord(f, ref, rec.data());
    if (GetI32(rec.data()) == 0) live[ref] = rec;
  }
  EXPECT_EQ(static_cast<int32_t>(live.size()), LiveRecordCount(f));
  EXPECT_EQ(ReadFileBytes(name + ".DAT").size(), static_cast<size_t>(slots) * kRecLen);
  int outOfStep = 0;
  std::set<int32_t> partial;  // live records missing a key
  for (int k = 1; k <= 2; ++k) {
    std::set<int32_t> seen;
    std::vector<std::pair<int32_t, IFDKeyStr>> orphans;
    ResetCursor(f, k);
    int32_t ref = 0;
    IFDKeyStr key;
    for (NextIndexKey(f, k, ref, key); EngineOK; NextIndexKey(f, k, ref, key)) {
      const auto it = live.find(ref);
      if (it == live.end()) {
        orphans.emplace_back(ref, key);  // no record behind the key
        continue;
      }
      EXPECT_EQ(KeyOfRecord(it->second.data(), k), key);
      seen.insert(ref);
    }
    outOfStep += static_cast<int>(orphans.size() + live.size() - seen.size());
    for (const auto& [r, rec] : live) {
      if (seen.count(r) == 0) partial.insert(r);
    }
    for (const auto& [r, kk] : orphans) RemoveIndexKey(f, k, r, kk);
  }
  // The step in flight (a record and its two keys) may be half done; anything more is a fault.
  EXPECT_LE(outOfStep, 2) << "more than the one step in flight is out of step";
  // Finish that step's removal, so the next round starts from a pair in step.
  for (const int32_t r : partial) {
    for (int k = 1; k <= 2; ++k) RemoveIndexKey(f, k, r, KeyOfRecord(live[r].data(), k));
    FreeRecord(f, r);
    live.erase(r);
  }
  for (const auto& [ref, rec] : live) {
    serials.insert(std::string(reinterpret_cast<const char*>(&rec[4]), 8));
  }
  CloseEngineFile(f);
  return serials;
}

class Crash : public EngineTest {
 protected:
  std::string name_ = dir_.File("CRASH");
};

// journal.h, invariants 1 and 4.
TEST_F(Crash, JournalUndoesTheOperationInFlight) {
  CreateEngineFile(name_, kRecLen, 2, kKeys);
  ASSERT_TRUE(EngineOK);
  std::mt19937 rng(20261213);
  int playedBack = 0;  // rounds that died with changes in the journal
  // 40 rounds, and more (up to 120) while fewer than 8 kills hit a journaled change: on a loaded
  // machine the child may get little done before it is killed.
  for (uint32_t round = 1; round <= 120 && (round <= 40 || playedBack < 8); ++round) {
    const Killed k = RunAndKill(name_, true, round, 5 + static_cast<int>(rng() % 35), true);
    ASSERT_EQ(k.ExitCode, -1) << "the child stopped on its own in round " << round;
    if (ReadFileBytes(name_ + ".DIA").size() > 1) ++playedBack;
    CheckPair(name_);
    EXPECT_FALSE(FileExistsOnDisk(name_ + ".DIA"));
    if (HasFailure()) {
      ADD_FAILURE() << "round " << round;
      break;
    }
  }
  // Kills land while an operation is journaled (its flushes take the time).
  EXPECT_GE(playedBack, 1);
  std::printf("%d kills left a journal to play back\n", playedBack);
}

TEST_F(Crash, WithoutJournalTheRebuildBringsBackEveryRecord) {
  CreateEngineFile(name_, kRecLen, 2, kKeys);
  ASSERT_TRUE(EngineOK);
  const Killed k = RunAndKill(name_, false, 7, 60, false);
  ASSERT_EQ(k.ExitCode, -1);
  ASSERT_FALSE(k.Added.empty());
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT")[20], 1);  // in update when it died
  EngineFile* f = nullptr;
  OpenEngineFile(f, name_, false, false, false, false);
  EXPECT_EQ(EngineError, 10010);

  RebuildEngineFile(name_, kRecLen, 2, RebuildKey, nullptr, kKeys);
  ASSERT_TRUE(EngineOK) << EngineError;
  const auto serials = CheckPair(name_);
  // Every record whose step completed is there; one more may have been written just before the
  // kill.
  for (const uint32_t s : k.Added) {
    char text[9];
    std::snprintf(text, sizeof text, "%08u", s);
    EXPECT_EQ(serials.count(text), 1u) << text;
  }
  EXPECT_LE(serials.size(), k.Added.size() + 1);
}

}  // namespace crash_test
