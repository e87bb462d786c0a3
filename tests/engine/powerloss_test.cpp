// A power loss at every point of a stretch of changes: the writes and syncs of the engine are
// logged, and for every point the files are rebuilt as the disk would hold them (what was synced,
// and for each file either none or all of its later writes). The next open must then find a sound
// pair: in journal mode the state before or after the operation in flight, without the journal
// a pair whose index matches its records, or one that asks for a rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/datacheck.h"
#include "engine/enginebase.h"
#include "engine/indexcheck.h"
#include "engine/indexfile.h"
#include "engine/layout.h"
#include "engine/rebuild.h"
#include "engine/recfile.h"
#include "tests/support/filelog.h"
#include "tests/support/indexshape.h"
#include "tests/support/testsupport.h"

namespace powerloss_test {  // named: the suite's files are compiled together

constexpr int32_t kRecLen = 24;
const KeyDescription kKeys[] = {{8, 0}, {3, 1}};

// A record: mark, an 8-digit serial (key 1, unique) and a 3-letter group (key 2, duplicates).
std::vector<uint8_t> MakeRecord(uint32_t serial) {
  std::vector<uint8_t> r(kRecLen, 0);
  char text[16];
  std::snprintf(text, sizeof text, "%08u%c%c%c", serial, 'A' + serial % 3, 'A' + serial % 2, 'K');
  std::copy(text, text + 11, r.begin() + 4);
  return r;
}

std::string KeyOf(const uint8_t* r, int k) {
  return std::string(reinterpret_cast<const char*>(r + (k == 1 ? 4 : 12)), k == 1 ? 8 : 3);
}

void RebuildKey(void*, const void* record, int k, IFDKeyStr& key) {
  key.Assign(KeyOf(static_cast<const uint8_t*>(record), k));
}

// What a pair holds: its live records and the items of both indexes.
struct PairState {
  std::map<int32_t, std::vector<uint8_t>> Records;
  std::vector<std::pair<std::string, int32_t>> Items[3];
  bool operator==(const PairState&) const = default;
};

void NoteIndexFault(void* context, const IndexFault& fault) {
  *static_cast<std::string*>(context) += "index " + std::to_string(fault.KeyNr) + ": " + fault.Text;
}
void NoteDataFault(void* context, const DataFault& fault) {
  *static_cast<std::string*>(context) += std::string("data: ") + fault.Text;
}

// Reads the state of the open pair; `problem` gets every structural fault, `mismatch` every index
// item that does not match a live record (and every live record missing from an index).
PairState ReadState(EngineFile* f, std::string& problem, std::string& mismatch) {
  PairState s;
  DataFileSummary summary;
  CheckDataFileBytes(f->Data, summary, NoteDataFault, &problem);
  FreeDataFileSummary(summary);
  CheckIndexFile(f, NoteIndexFault, &problem);
  for (int32_t ref = 1; ref < f->Keys[0].NumSlots + 1; ++ref) {
    std::vector<uint8_t> rec(kRecLen);
    ReadRecord(f, ref, rec.data());
    if (EngineOK && GetI32(rec.data()) == 0) s.Records[ref] = rec;
  }
  for (int k = 1; k <= 2; ++k) {
    ResetCursor(f, k);
    std::set<int32_t> seen;
    for (;;) {
      int32_t ref = 0;
      IFDKeyStr key;
      NextIndexKey(f, k, ref, key);
      if (!EngineOK) break;
      const std::string text(key.View());
      s.Items[k].emplace_back(text, ref);
      const auto it = s.Records.find(ref);
      if (it == s.Records.end() || KeyOf(it->second.data(), k) != text) {
        mismatch += " index " + std::to_string(k) + " holds " + text + "/" + std::to_string(ref);
      }
      seen.insert(ref);
    }
    if (EngineError != kErrEndOfIndex) problem += " walk of index " + std::to_string(k) + " failed";
    if (seen.size() != s.Records.size())
      mismatch += " index " + std::to_string(k) + " misses records";
  }
  return s;
}

class PowerLoss : public EngineTest {
 protected:
  // The smallest cache: pages are written back in the middle of operations as well.
  PowerLoss() : EngineTest(8) {}

  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(CreateShapedFile(name_, {{8, false, 2}, {3, true, 2}}));
    EngineFile* f = Open(false);
    for (uint32_t serial = 1; serial <= 242; ++serial) Add(f, serial);
    CloseEngineFile(f);
    ASSERT_TRUE(EngineOK);
  }

  EngineFile* Open(bool journal) {
    EngineFile* f = nullptr;
    OpenEngineFile(f, name_, false, false, journal, false);
    EXPECT_TRUE(EngineOK) << EngineError;
    return f;
  }
  static int32_t Add(EngineFile* f, uint32_t serial) {
    const auto rec = MakeRecord(serial);
    int32_t ref = 0;
    InsertRecord(f, ref, rec.data());
    for (int k = 1; k <= 2 && EngineOK; ++k) InsertIndexKey(f, k, ref, Key(KeyOf(rec.data(), k)));
    EXPECT_TRUE(EngineOK) << EngineError;
    return ref;
  }
  static void Remove(EngineFile* f, int32_t ref) {
    std::vector<uint8_t> rec(kRecLen);
    ReadRecord(f, ref, rec.data());
    for (int k = 1; k <= 2 && EngineOK; ++k) RemoveIndexKey(f, k, ref, Key(KeyOf(rec.data(), k)));
    if (EngineOK) FreeRecord(f, ref);
    EXPECT_TRUE(EngineOK) << EngineError;
  }
  static IFDKeyStr Key(const std::string& s) { return IFDKeyStr(s); }

  // Opens the pair as the folder `image` holds it, in a folder of its own, rebuilding it when it
  // asks for that (only allowed when `mayRebuild`). Returns the state and describes every fault
  // in `problem` (and, unless `mismatch` is given, index items out of step with the records).
  PairState OpenCrashed(const FolderImage& image, bool mayRebuild, std::string& problem,
                        std::string* mismatch = nullptr) {
    WriteFolder(check_.Path(), image);
    const std::string name = check_.File("PAIR");
    EngineFile* f = nullptr;
    OpenEngineFile(f, name, false, false, false, false);
    if (!EngineOK && EngineError == kErrIndexMustRebuild && mayRebuild) {
      RebuildEngineFile(name, kRecLen, 2, RebuildKey, nullptr, kKeys);
      if (!EngineOK) problem += "rebuild failed: " + std::to_string(EngineError);
      OpenEngineFile(f, name, false, false, false, false);
    }
    if (!EngineOK) {
      problem += "open failed: " + std::to_string(EngineError);
      return {};
    }
    PairState s = ReadState(f, problem, mismatch != nullptr ? *mismatch : problem);
    CloseEngineFile(f);
    return s;
  }

  // Runs `check` on every distinct image a power loss at any point of `log` can leave (distinct
  // within the part of the log that `phase` gives the point); stops after a few failures. Returns
  // the number of images checked.
  int EveryCrash(
      const FileLog& log, const std::function<std::string(size_t, const FolderImage&)>& check,
      const std::function<size_t(size_t)>& phase = [](size_t) { return 0; }) {
    std::set<std::pair<size_t, FolderImage>> seen;
    int failures = 0;
    for (size_t at = 0; at <= log.Count() && failures < 3; ++at) {
      for (const auto names : {FileLog::Names::kAtOnce, FileLog::Names::kWhenFolderSynced}) {
        for (const auto& keep : AllSubsets(log.Touched())) {
          FolderImage image = log.CrashImage(at, keep, names);
          if (!seen.emplace(phase(at), image).second) continue;
          const std::string problem = check(at, image);
          if (problem.empty()) continue;
          std::string kept;
          for (const auto& n : keep) kept += " " + n;
          ADD_FAILURE() << "power loss before event " << at << " of " << log.Count()
                        << (names == FileLog::Names::kAtOnce ? "" : ", names of the last sync")
                        << ", unsynced writes kept in:" << kept << ": " << problem;
          ++failures;
          break;
        }
      }
    }
    return static_cast<int>(seen.size());
  }

  std::string name_ = dir_.File("PAIR");
  TempDir check_;
};

// Which records a power loss may take without the journal: the records live at the last
// completed flush stay, unless their removal had begun; no record appears that was never added.
class FlushedRecords {
 public:
  explicit FlushedRecords(uint32_t first, uint32_t last) {
    for (uint32_t serial = first; serial <= last; ++serial) Added(serial);
    flushes_.push_back({0, live_});  // the pair was closed, so on disk, before the log began
  }
  void Added(uint32_t serial) {
    live_.insert(Serial(serial));
    added_.insert(Serial(serial));
  }
  void Removing(uint32_t serial, size_t at) {
    live_.erase(Serial(serial));
    removing_[Serial(serial)] = at;
  }
  void Flushed(size_t end) { flushes_.push_back({end, live_}); }

  // The number of flushes completed before event `at` (one image is checked once per number).
  size_t Phase(size_t at) const {
    return static_cast<size_t>(
        std::upper_bound(flushes_.begin(), flushes_.end(), at,
                         [](size_t a, const Flush& f) { return a < f.End; }) -
        flushes_.begin() - 1);
  }

  // "" when the records of a pair after a power loss before event `at` are allowed.
  std::string Check(size_t at, const PairState& s) const {
    std::set<std::string> found;
    for (const auto& [ref, rec] : s.Records) found.insert(KeyOf(rec.data(), 1));
    for (const std::string& serial : found) {
      if (added_.count(serial) == 0) return "record " + serial + " was never added";
    }
    for (const std::string& serial : flushes_[Phase(at)].Live) {
      const auto removal = removing_.find(serial);
      if (found.count(serial) == 0 && (removal == removing_.end() || removal->second >= at)) {
        return "flushed record " + serial + " lost";
      }
    }
    return "";
  }

 private:
  struct Flush {
    size_t End;  // log position after the flush
    std::set<std::string> Live;
  };
  static std::string Serial(uint32_t serial) { return KeyOf(MakeRecord(serial).data(), 1); }
  std::set<std::string> live_, added_;
  std::map<std::string, size_t> removing_;  // serial -> log position where its removal began
  std::vector<Flush> flushes_;
};

// Without the journal: changes, a flush, more changes (reusing freed slots and pages), a flush.
// At every point the pair either asks for a rebuild or matches its records, and keeps every
// record that a completed flush had written.
TEST_F(PowerLoss, WithoutJournalEveryPointOpensSoundOrIsRebuilt) {
  EngineFile* f = Open(false);
  FileLog log(dir_.Path());
  FlushedRecords expected(1, 242);
  std::vector<int32_t> refs;
  for (uint32_t serial = 1000; serial < 1012; ++serial) {
    refs.push_back(Add(f, serial));
    expected.Added(serial);
  }
  FlushEngineFile(f);
  expected.Flushed(log.Count());
  for (uint32_t i = 0; i < 8; ++i) {
    expected.Removing(1000 + i, log.Count());
    Remove(f, refs[i]);
  }
  for (uint32_t serial = 2000; serial < 2006; ++serial) {
    Add(f, serial);
    expected.Added(serial);
  }
  FlushEngineFile(f);
  expected.Flushed(log.Count());
  log.Stop();
  CloseEngineFile(f);
  const int images = EveryCrash(
      log,
      [&](size_t at, const FolderImage& image) {
        std::string problem;
        const PairState s = OpenCrashed(image, true, problem);
        return problem.empty() ? expected.Check(at, s) : problem;
      },
      [&](size_t at) { return expected.Phase(at); });
  EXPECT_GT(images, 10);
}

// In journal mode every operation is complete or undone: at every point of inserts that split
// pages, removals that merge and free pages, and inserts that reuse freed pages and record slots,
// the next open shows the pair as it was before or after the operation in flight. The smallest
// cache writes pages back in the middle of operations, which the journal must precede.
TEST_F(PowerLoss, InJournalModeEveryPointOpensBeforeOrAfterTheOperation) {
  // Logged from the opening on, where the journal is created: its name must be on disk before
  // the first change it guards.
  FileLog log(dir_.Path());
  EngineFile* f = Open(true);
  ASSERT_NE(f, nullptr);
  // Log positions where each operation begins; the opening counts with the first one, as it
  // changes no record.
  std::vector<size_t> ends{0};
  std::vector<PairState> states;
  std::string problem, mismatch;
  states.push_back(ReadState(f, problem, mismatch));
  const auto step = [&](const std::function<void()>& op) {
    op();
    ASSERT_TRUE(EngineOK) << EngineError;
    ends.push_back(log.Count());
    states.push_back(ReadState(f, problem, mismatch));
  };
  const auto add = [&](uint32_t serial) {
    const auto rec = MakeRecord(serial);
    int32_t ref = 0;
    step([&] { InsertRecord(f, ref, rec.data()); });
    for (int k = 1; k <= 2; ++k)
      step([&] { InsertIndexKey(f, k, ref, Key(KeyOf(rec.data(), k))); });
  };
  const auto remove = [&](int32_t ref) {
    std::vector<uint8_t> rec(kRecLen);
    ReadRecord(f, ref, rec.data());
    for (int k = 1; k <= 2; ++k)
      step([&] { RemoveIndexKey(f, k, ref, Key(KeyOf(rec.data(), k))); });
    step([&] { FreeRecord(f, ref); });
  };
  for (uint32_t serial = 1000; serial < 1006; ++serial) add(serial);
  for (int32_t ref = 12; ref <= 25; ++ref) remove(ref);
  for (uint32_t serial = 2000; serial < 2005; ++serial) add(serial);
  log.Stop();
  EXPECT_TRUE(problem.empty()) << problem;
  CloseEngineFile(f);

  const auto opOf = [&](size_t at) {
    return static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin() - 1);
  };
  const int images = EveryCrash(
      log,
      [&](size_t at, const FolderImage& image) {
        std::string fault, outOfStep;
        const PairState s = OpenCrashed(image, false, fault, &outOfStep);
        const size_t op = opOf(at);
        const bool known = s == states[op] || (op + 1 < states.size() && s == states[op + 1]);
        if (fault.empty() && !known)
          fault = "neither the state before nor after operation " + std::to_string(op + 1);
        return fault;
      },
      opOf);
  EXPECT_GT(images, 100);
}

// A journal-mode operation that fails is undone from its journal; the undo's writes, too, wait
// until the journal they come from is synced. Each write of an insert that reuses freed pages is
// made to fail in turn.
TEST_F(PowerLoss, UndoOfAFailedOperationWritesOnlyAfterTheJournalIsSynced) {
  EngineFile* f = Open(false);
  for (int32_t ref = 12; ref <= 40; ++ref) Remove(f, ref);  // frees pages of both indexes
  CloseEngineFile(f);
  const FolderImage start = ReadFolder(dir_.Path());
  int undone = 0;
  for (int64_t failing = 0;; ++failing) {
    WriteFolder(dir_.Path(), start);
    f = Open(true);
    ASSERT_NE(f, nullptr);
    std::string problem, mismatch;
    PairState before;
    FileLog log(dir_.Path());
    log.FailWrite(failing);
    const auto rec = MakeRecord(3000);
    bool failed = false;
    for (int k = 1; k <= 2 && !failed; ++k) {
      before = ReadState(f, problem, mismatch);
      ASSERT_EQ(problem, "") << "before key " << k << ", write " << failing;
      InsertIndexKey(f, k, 5, Key(KeyOf(rec.data(), k)));
      failed = !EngineOK;
    }
    log.Stop();
    if (failed) {
      ++undone;
      EXPECT_EQ(EngineError, kErrInsertKeyUndone) << "write " << failing;
      EXPECT_TRUE(ReadState(f, problem, mismatch) == before) << "write " << failing;
      EXPECT_TRUE(problem.empty()) << problem << ", write " << failing;
    }
    EXPECT_EQ(log.WriteAheadBreach("PAIR.DIA"), "") << "write " << failing;
    CloseEngineFile(f);
    if (!failed) break;
  }
  EXPECT_GT(undone, 5);
}

// The live records of the data file `path` (raw bytes, as the engine would read them).
std::set<std::vector<uint8_t>> LiveRecords(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  std::set<std::vector<uint8_t>> live;
  for (size_t at = kRecLen; at + kRecLen <= bytes.size(); at += kRecLen) {
    if (GetI32(&bytes[at]) == 0) live.emplace(bytes.begin() + at, bytes.begin() + at + kRecLen);
  }
  return live;
}

// A rebuild moves the data file aside as N.SAV and copies its records into a new N.DAT: at no
// point may a power loss leave neither a complete N.SAV nor a complete N.DAT, and the repair that
// follows must bring back every record.
TEST_F(PowerLoss, RebuildNeverLosesARecord) {
  EngineFile* f = Open(false);
  for (int32_t ref = 12; ref <= 40; ++ref) Remove(f, ref);
  CloseEngineFile(f);
  const std::set<std::vector<uint8_t>> records = LiveRecords(name_ + ".DAT");
  FileLog log(dir_.Path());
  RebuildEngineFile(name_, kRecLen, 2, RebuildKey, nullptr, kKeys);
  log.Stop();
  ASSERT_TRUE(EngineOK) << EngineError;
  const std::string name = check_.File("PAIR");
  const int images = EveryCrash(log, [&](size_t, const FolderImage& image) -> std::string {
    WriteFolder(check_.Path(), image);
    RebuildEngineFile(name, kRecLen, 2, RebuildKey, nullptr, kKeys);
    if (!EngineOK && EngineError == kErrReorgBothExist) {
      // Both files: the next step is the user's; the saved copy must be whole.
      return LiveRecords(name + ".SAV") == records ? "" : "N.SAV lost records";
    }
    if (!EngineOK) return "rebuild failed: " + std::to_string(EngineError);
    std::string problem;
    const PairState s = OpenCrashed(ReadFolder(check_.Path()), false, problem);
    std::set<std::vector<uint8_t>> found;
    for (const auto& [ref, rec] : s.Records) found.insert(rec);
    if (problem.empty() && found != records) problem = "records lost";
    return problem;
  });
  EXPECT_GT(images, 5);
}

}  // namespace powerloss_test

namespace powerloss_test {  // named: the suite's files are compiled together

// A pair being created: a power loss at any point leaves no data file or one that opens (a data
// file without its header could never be opened again, nor replaced by the program).
TEST_F(PowerLoss, CreatingAPairLeavesNoDataFileOrOneThatOpens) {
  TempDir dir;
  const std::string name = dir.File("FRESH");
  FileLog log(dir.Path());
  CreateEngineFile(name, kRecLen, 2, kKeys);
  ASSERT_TRUE(EngineOK) << EngineError;
  log.Stop();
  TempDir crash;
  int opened = 0;
  for (size_t at = 0; at <= log.Count(); ++at) {
    for (const auto names : {FileLog::Names::kAtOnce, FileLog::Names::kWhenFolderSynced}) {
      for (const std::set<std::string>& keep : {std::set<std::string>{}, log.Touched()}) {
        WriteFolder(crash.Path(), log.CrashImage(at, keep, names));
        if (!FileExistsOnDisk(crash.File("FRESH.DAT"))) continue;
        EngineFile* f = nullptr;
        OpenEngineFile(f, crash.File("FRESH"), false, false, false, false);
        EXPECT_TRUE(EngineOK) << "power loss before event " << at << ": error " << EngineError;
        if (f != nullptr) CloseEngineFile(f);
        ++opened;
      }
    }
  }
  // Once created, the pair is on disk under its names.
  for (const std::set<std::string>& keep : {std::set<std::string>{}, log.Touched()}) {
    const FolderImage done = log.CrashImage(log.Count(), keep, FileLog::Names::kWhenFolderSynced);
    EXPECT_EQ(done.count("FRESH.DAT") + done.count("FRESH.IX"), 2u);
  }
  EXPECT_GT(opened, 0);
}

}  // namespace powerloss_test
