// The kill loop: child processes run the program's writing operations (the start-up with its
// rebuild, imports of the published list, new and changed awards through the entry form's logic,
// text edits, deletions, and the shutdown's export of the own awards) and are killed with SIGKILL
// at random moments. The program folder carries on from kill to kill, so damage that a start-up
// failed to mend would pile up. After every child:
//   - a clean start-up and shutdown in a child opens, says nothing to the user and exits 0;
//   - QXDIPD and QXDIPDT pass ifdtool's checks;
//   - every own award (QXDIPEIG.DAT) and own text (QXDIPTE.DAT) is, key by key, as the user had
//     it after the last completed operation or as the operation in flight makes it when it
//     completes; with no operation in flight, exactly as after the last one. What the user has
//     is, while the award file is open, its own awards as the list shows them (a completed entry
//     in the form counts, not only what a shutdown wrote), and the own text file;
//   - that start-up keeps every own award and own text the kill left;
//   - after that start-up the import copy and QXDIPT.DAT belong together: every award of the copy
//     is an award of the published list and shows that list's texts for it (or none, when a
//     deletion took them), never another award's. Each import gets the list with its memo texts
//     shifted by a random number of blocks, so a copy of one import under the texts of another
//     shows other awards' texts.
// A run that ends before its kill is checked as well: its own files must be exactly what the
// replay of the whole run leaves.
// What the user had before and after the operation in flight comes from a replay: the child's run
// is made again, unkilled, from a copy of the folder as it was before the child, up to the end of
// that operation; its fingerprints of the own files after each completed operation must match the
// killed run's.
//
// Two kills in three come from the parent after a random delay, one from the child itself, just
// before a random change or sync in the program folder (the file seam of test builds). A kill
// counts as "inside a write" when the operation in flight had made at least one change to the
// folder (a create, write, truncation, deletion or rename; syncs change nothing) and had not
// returned: the folder then lies between that operation's first change and its end, the state a
// start-up must mend.
//
// Usage: killloop [--kills N] [--seed S] [--keep]
//   --keep leaves the temporary folder (under $TMPDIR or /tmp) with a copy of the folder before
//   and after each kill that broke a check.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/awardentry.h"
#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/awardsearch.h"
#include "app/awardtext.h"
#include "app/owndata.h"
#include "app/startup.h"
#include "app/textfiles.h"
#include "base/userio.h"
#include "engine/dbobject.h"
#include "engine/filetrace.h"
#include "engine/opframe.h"
#include "tests/support/appcheck.h"
#include "tests/support/filelog.h"
#include "tests/support/testsupport.h"

namespace {

using Rng = std::mt19937_64;

// ---- What a child does --------------------------------------------------------------------------

enum class OpKind : uint8_t {
  kStartUp,
  kAdd,
  kChange,
  kClearText,
  kDelete,
  kDeleteFound,
  kImport,
  kShutDown,
  kCount
};
constexpr const char* kOpNames[] = {"start-up (rebuild)", "add (entry form)", "change (entry form)",
                                    "text emptied",       "delete an award",  "delete found awards",
                                    "import of the list", "shutdown (export)"};
constexpr int kOpCount = static_cast<int>(OpKind::kCount);
constexpr int kMaxUserOps = 8;
constexpr int kMaxOps = kMaxUserOps + 2;  // with the start-up and the shutdown

// The child's progress, in memory shared with the parent. Operation i: 0 the start-up, then the
// user's operations, last the shutdown.
struct Progress {
  std::atomic<int32_t> Alive{0};        // the child runs
  std::atomic<int32_t> Started{-1};     // the operation under way or last completed
  std::atomic<int32_t> Finished{-1};    // the last completed operation
  std::atomic<int64_t> Events{0};       // changes and syncs announced in the program folder
  std::atomic<int64_t> EventsInOp{0};   // ... by operation Started
  std::atomic<int64_t> ChangesInOp{0};  // ... of them changes (not syncs) that were let through
  std::array<std::atomic<uint8_t>, kMaxOps> Kinds{};
  std::array<std::atomic<uint64_t>, kMaxOps> Hash{};  // own files after each completed operation
  std::atomic<int32_t> Messages{0};                   // what the user was told
  char FirstMessage[256] = {};
  char ImportFault[512] = {};  // kCheck: the import copy and its texts do not belong together
  // The child kills itself just before the change or sync KillAtEvent of operation KillAtOp (or
  // its first one after that, in the operation or a later one); -1: never.
  int32_t KillAtOp = -1;
  int64_t KillAtEvent = 0;
};

enum class ChildMode : uint8_t { kRun, kReplay, kCheck, kBuild };

struct ChildPlan {
  ChildMode Mode = ChildMode::kRun;
  std::string Dir;    // the program folder
  uint64_t Seed = 0;  // the run's operations
  int SnapAt = -1;    // kReplay: what the user has before and after this operation, in SnapDir
  std::string SnapDir;
  uint32_t ListRows = 0;  // rows of the sample list
};

Progress* g_progress = nullptr;
std::string g_prefix;  // the program folder with "/"

class CountingUser : public UserIO {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void ShowInfo(const std::string& text) override {
    if (g_progress->Messages++ == 0) {
      std::snprintf(g_progress->FirstMessage, sizeof g_progress->FirstMessage, "%s", text.c_str());
    }
  }
  void ProgressShow(const std::string&, int, int) override {}
  void ProgressPosition(int) override {}
  void ProgressHide() override {}
  void ProcessMessages() override {}
};

bool Observe(void*, const FileEvent& event) {
  if (std::strncmp(event.Name, g_prefix.c_str(), g_prefix.size()) != 0) return true;
  g_progress->EventsInOp++;
  ++g_progress->Events;
  const int32_t at = g_progress->KillAtOp, op = g_progress->Started;
  if (at >= 0 && (op > at || (op == at && g_progress->EventsInOp >= g_progress->KillAtEvent))) {
    raise(SIGKILL);
  }
  if (event.Kind != FileEventKind::kSync && event.Kind != FileEventKind::kSyncFolder) {
    g_progress->ChangesInOp++;
  }
  return true;
}

uint64_t Fingerprint(const std::vector<uint8_t>& bytes, uint64_t h) {
  for (const uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return (h ^ 0xFF) * 1099511628211ull;
}

uint64_t OwnFilesFingerprint() {
  uint64_t h = 14695981039346656037ull;
  for (const char* name : {kOwnDataFile, kOwnTextFile}) {
    h = Fingerprint(FileExistsOnDisk(name) ? ReadFileBytes(name) : std::vector<uint8_t>{'-'}, h);
  }
  return h;
}

void CopyOwnFile(const char* name, const std::string& to) {
  if (FileExistsOnDisk(name)) {
    WriteFileBytes(to + "/" + name, ReadFileBytes(name));
  } else {
    std::remove((to + "/" + name).c_str());
  }
}

// What the user has as own awards and own texts, as files in `to`: while the award file is open
// its own awards (as the list shows them and the shutdown writes them), else the own-data file;
// the own text file as it is.
void SnapOwn(const std::string& to) {
  CopyOwnFile(kOwnTextFile, to);
  if (Awards().DiplomFile() == nullptr) return CopyOwnFile(kOwnDataFile, to);
  std::string lines;
  for (Awards().DiplomFile()->FirstRec(kKeyRunNr); IFDResult == 0;
       Awards().DiplomFile()->NextRec(kKeyRunNr)) {
    if (Awards().DiplomCurrent().GetChar(diplom::Eigen) == 'E') {
      lines += FormatOwnLine(Awards().DiplomCurrent()) + "\r\n";
    }
  }
  WriteFileBytes(to + "/" + kOwnDataFile, std::vector<uint8_t>(lines.begin(), lines.end()));
}

// The entry form and the text dialog as a user fills them in.
class ScriptedText : public TextDialog {
 public:
  explicit ScriptedText(std::string text) : text_(std::move(text)) {}
  bool Execute(std::string& text) override {
    text = text_;
    return true;
  }

 private:
  std::string text_;
};

class ScriptedEntry : public AwardEntryDialog {
 public:
  ScriptedEntry(std::string name, EntryField textField, std::string text)
      : name_(std::move(name)), textField_(textField), text_(std::move(text)) {}
  bool Execute(AwardEntry& entry) override {
    if (!name_.empty()) entry[EntryField::eDName] = name_;
    if (textField_ != EntryField::eDipNr) {
      ScriptedText dialog(text_);
      EditText(entry[textField_], dialog);
    }
    return true;
  }

 private:
  std::string name_;
  EntryField textField_;  // eDipNr: no text edited
  std::string text_;
};

struct AwardInfo {
  int32_t Number;
  bool Own;
  bool HasText;  // an announcement text or an own note
};

std::vector<AwardInfo> AwardInfos() {
  std::vector<AwardInfo> out;
  for (Awards().DiplomFile()->FirstRec(kKeyDipNr); IFDResult == 0;
       Awards().DiplomFile()->NextRec(kKeyDipNr)) {
    const AwardRecord r = Awards().DiplomCurrent();
    out.push_back({r.GetInt(diplom::DipNr), r.GetChar(diplom::Eigen) == 'E',
                   TextNumber(r.Get(diplom::DText)) != 0 || TextNumber(r.Get(diplom::EText)) != 0});
  }
  return out;
}

// A random award (own ones with `ownShare` percent when there are any), put into the buffer;
// false when the file is empty.
bool PickAward(Rng& rng, int ownShare, bool withText = false) {
  std::vector<AwardInfo> all = AwardInfos(), own, chosen;
  for (const AwardInfo& a : all) {
    if (a.Own) own.push_back(a);
    if (a.HasText) chosen.push_back(a);
  }
  if (!withText) chosen = !own.empty() && static_cast<int>(rng() % 100) < ownShare ? own : all;
  if (chosen.empty()) return false;
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(chosen[rng() % chosen.size()].Number));
  return IFDResult == 0;
}

std::string SomeText(Rng& rng) {
  std::string text = "note " + std::to_string(rng() % 100000);
  for (uint64_t lines = rng() % 4; lines > 0; --lines) {
    text += "\r\nline " + std::to_string(rng() % 1000);
  }
  return text;
}

EntryField SomeTextField(Rng& rng) {
  return rng() % 2 == 0 ? EntryField::eDText : EntryField::eEText;
}

void AddAward(Rng& rng) {
  const std::string name = "KILL " + std::to_string(rng() % 100000);
  ScriptedEntry form(name, rng() % 2 == 0 ? EntryField::eDText : EntryField::eDipNr, SomeText(rng));
  NewAward(form, nullptr);
}

// As the list's "Ändern": the form on the award, stored on OK.
void ChangeAward(Rng& rng) {
  if (!PickAward(rng, 60)) return;
  const bool rename = rng() % 3 != 0;
  const EntryField field = rng() % 2 == 0 ? SomeTextField(rng) : EntryField::eDipNr;
  ScriptedEntry form(rename ? "CHANGED " + std::to_string(rng() % 100000) : "", field,
                     SomeText(rng));
  AwardEntry entry =
      LoadAwardForm(Awards().DiplomCurrent(), Awards().DiplomFile()->GetCurrentRef());
  if (form.Execute(entry)) SaveAwardForm(entry);
}

void ClearText(Rng& rng) {
  if (!PickAward(rng, 0, true)) return;
  const bool own = TextNumber(Awards().DiplomCurrent().Get(diplom::EText)) != 0;
  ScriptedEntry form("", own ? EntryField::eEText : EntryField::eDText, "");
  AwardEntry entry =
      LoadAwardForm(Awards().DiplomCurrent(), Awards().DiplomFile()->GetCurrentRef());
  if (form.Execute(entry)) SaveAwardForm(entry);
}

void DeleteOne(Rng& rng) {
  if (PickAward(rng, 60)) Awards().DeleteAward(Awards().DiplomFile()->GetCurrentRef(), true);
}

void DeleteFound(Rng& rng) {
  std::vector<int32_t> numbers;
  for (uint64_t n = 1 + rng() % 3; n > 0; --n) {
    if (PickAward(rng, 50)) numbers.push_back(Awards().DiplomCurrent().GetInt(diplom::DipNr));
  }
  DeleteFoundAwards(numbers);
}

void Import(Rng& rng, uint32_t listRows) {
  const uint32_t rows = listRows / 4 + static_cast<uint32_t>(rng() % (listRows - listRows / 4 + 1));
  PutShiftedList(".", rows, static_cast<uint32_t>(rng() % 5));
  ImportList(false);
}

OpKind ChooseOp(Rng& rng) {
  // Weights of add, change, text emptied, delete, delete found, import.
  constexpr int kWeights[] = {24, 24, 10, 16, 8, 12};
  int pick = static_cast<int>(rng() % 94);
  int k = 0;
  while (pick >= kWeights[k]) pick -= kWeights[k++];
  OpKind kind = static_cast<OpKind>(k + 1);
  if (Awards().DiplomFile() != nullptr) {
    const std::vector<AwardInfo> all = AwardInfos();
    if (all.empty()) return OpKind::kImport;
    int own = 0;
    for (const AwardInfo& a : all) own += a.Own;
    if (kind == OpKind::kAdd && own > 40) kind = OpKind::kDelete;  // the folder stays small
  }
  return kind;
}

void RunOp(OpKind kind, Rng& rng, const ChildPlan& plan) {
  switch (kind) {
    case OpKind::kStartUp:
      return StartUp();
    case OpKind::kAdd:
      return AddAward(rng);
    case OpKind::kChange:
      return ChangeAward(rng);
    case OpKind::kClearText:
      return ClearText(rng);
    case OpKind::kDelete:
      return DeleteOne(rng);
    case OpKind::kDeleteFound:
      return DeleteFound(rng);
    case OpKind::kImport:
      return Import(rng, plan.ListRows);
    case OpKind::kShutDown:
      return ShutDown();
    case OpKind::kCount:
      break;
  }
}

// The build of the first folder: the list imported, a few own awards with texts.
void Build(const ChildPlan& plan) {
  StartUp();
  PutSmallList(".", plan.ListRows);
  ImportList(false);
  Rng rng(plan.Seed);
  for (int i = 0; i < 6; ++i) {
    ScriptedEntry form("KILL START " + std::to_string(i), EntryField::eDText, SomeText(rng));
    NewAward(form, nullptr);
  }
  ShutDown();
}

// The number of the user's operations in a run: the first draw of its generator.
int UserOps(Rng& rng) {
  return 1 + static_cast<int>(rng() % kMaxUserOps);
}

// A run: the start-up, 1 to kMaxUserOps operations, the shutdown.
[[noreturn]] void Run(const ChildPlan& plan) {
  Rng rng(plan.Seed);
  const int userOps = UserOps(rng);
  for (int i = 0; i < userOps + 2; ++i) {
    const OpKind kind = i == 0             ? OpKind::kStartUp
                        : i == userOps + 1 ? OpKind::kShutDown
                                           : ChooseOp(rng);
    if (plan.SnapAt == i) SnapOwn(plan.SnapDir + "/before");
    g_progress->Kinds[i] = static_cast<uint8_t>(kind);
    g_progress->EventsInOp = 0;
    g_progress->ChangesInOp = 0;
    g_progress->Started = i;
    RunOp(kind, rng, plan);
    g_progress->Hash[i] = OwnFilesFingerprint();
    g_progress->Finished = i;
    if (plan.SnapAt == i) {
      SnapOwn(plan.SnapDir + "/done");
      _exit(0);
    }
  }
  _exit(0);
}

[[noreturn]] void ChildMain(const ChildPlan& plan) {
  g_progress->Alive = 1;
  if (chdir(plan.Dir.c_str()) != 0) _exit(90);
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) _exit(91);
  g_prefix = std::string(cwd) + "/";
  static CountingUser user;
  SetUser(&user);
  HaltOnSevere = true;  // a severe engine failure ends the child as it ends the program
  SetFileObserver(&Observe, nullptr);
  switch (plan.Mode) {
    case ChildMode::kRun:
    case ChildMode::kReplay:
      Run(plan);
    case ChildMode::kCheck: {
      StartUp();
      const std::string fault = ImportTextFaults(SampleListTexts());
      std::snprintf(g_progress->ImportFault, sizeof g_progress->ImportFault, "%s", fault.c_str());
      ShutDown();
      break;
    }
    case ChildMode::kBuild:
      Build(plan);
      break;
  }
  _exit(0);
}

// ---- The parent ---------------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_stop = 0;
volatile pid_t g_child = 0;
pid_t g_parent = 0;

void OnSignal(int) {
  g_stop = 1;
  if (g_child > 0) kill(g_child, SIGKILL);
}

// Every exit of the parent takes its child along.
void KillChild() {
  if (getpid() != g_parent || g_child <= 0) return;
  kill(g_child, SIGKILL);
  waitpid(g_child, nullptr, 0);
  g_child = 0;
}

// A child's progress in memory shared with the parent.
class SharedProgress {
 public:
  SharedProgress() {
    void* p =
        mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("no shared memory");
    p_ = new (p) Progress();
  }
  ~SharedProgress() { munmap(p_, sizeof(Progress)); }
  SharedProgress(const SharedProgress&) = delete;
  SharedProgress& operator=(const SharedProgress&) = delete;

  Progress* operator->() const { return p_; }
  Progress* get() const { return p_; }
  void Reset() {
    p_->~Progress();
    new (p_) Progress();
  }

 private:
  Progress* p_ = nullptr;
};

// The temporary folder of a loop, removed at the end unless it is to be kept.
struct Scratch {
  explicit Scratch(bool keep) : Keep(keep) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/diplome-killloop-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("no temporary folder");
    Path = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    if (Keep) {
      std::printf("kept: %s\n", Path.c_str());
    } else {
      std::filesystem::remove_all(Path, ec);
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string Path;
  bool Keep;
};

pid_t Spawn(const ChildPlan& plan, Progress* progress) {
  std::fflush(nullptr);  // the child must not write this process's buffered output again
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    g_child = 0;
    g_progress = progress;
    prctl(PR_SET_PDEATHSIG, SIGKILL);      // a parent that dies takes the child along
    if (getppid() != g_parent) _exit(89);  // the parent died before the death signal was set
    try {
      ChildMain(plan);
    } catch (...) {
      _exit(88);  // never back into the parent's code
    }
  }
  g_child = pid;
  return pid;
}

// Waits (at most a second) until the child has begun; answers when.
Clock::time_point WaitAlive(const Progress& p) {
  const auto limit = Clock::now() + std::chrono::seconds(1);
  while (p.Alive == 0 && Clock::now() < limit && !g_stop) {
    const timespec pause{0, 20000};
    nanosleep(&pause, nullptr);
  }
  return Clock::now();
}

int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  g_child = 0;
  return status;
}

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void SleepUntil(Clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
  timespec ts{static_cast<time_t>(ns.count() / 1000000000),
              static_cast<long>(ns.count() % 1000000000)};
  // steady_clock is CLOCK_MONOTONIC on Linux; a signal ends the sleep early.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

struct OwnState {
  Keyed Awards;
  Keyed Texts;
  size_t AwardLines = 0;  // lines of QXDIPEIG.DAT: more than keys means an award number twice
};

OwnState ReadOwn(const std::string& dir) {
  TextLines lines;
  LoadLines(dir + "/" + kOwnDataFile, lines);
  return {OwnAwards(dir), OwnTexts(dir), lines.size()};
}

std::string CompareOwn(const OwnState& before, const OwnState& done, const OwnState& after) {
  std::string fault = CompareKeyed("own award", before.Awards, done.Awards, after.Awards) +
                      CompareKeyed("own text", before.Texts, done.Texts, after.Texts);
  if (after.AwardLines != after.Awards.size()) {
    fault += "an own award number stands on more than one line of QXDIPEIG.DAT";
  }
  return fault;
}

// Where a kill landed.
enum class Landing { kBeforeStart, kBetweenOps, kBeforeFirstChange, kInsideWrite };

struct Tallies {
  int Kills = 0, TimedKills = 0, EventKills = 0, RanToEnd = 0, Violations = 0;
  int BeforeStart = 0, BetweenOps = 0;
  std::array<int, kOpCount> InOp{}, InsideWrite{};
  int InsideWrites() const {
    int n = 0;
    for (const int k : InsideWrite) n += k;
    return n;
  }
};

struct Options {
  int Kills = 1000;
  uint64_t Seed = 0;
  bool Keep = false;
};

class KillLoop {
 public:
  explicit KillLoop(const Options& options);
  int Run();

 private:
  void Prepare();
  void Calibrate();
  void Once();
  void Classify(const Progress& p, bool eventKill);
  // The own files as the operation in flight found and left them (the replay); false on a fault.
  bool Expected(const FolderImage& pre, const OwnState& own0, OwnState& before, OwnState& done);
  void CheckAfter(const FolderImage& pre, const OwnState& own0, bool killed);
  void Violation(const std::string& what, const FolderImage& pre);
  void Report(double seconds) const;
  ChildPlan Plan(ChildMode mode, const std::string& dir, uint64_t seed = 0, int snapAt = -1) const {
    return {mode, dir, seed, snapAt, snap_, listRows_};
  }

  Options options_;
  Rng rng_;
  Scratch scratch_;
  std::string root_, prog_, ref_, snap_;
  SharedProgress progress_;  // the child's
  SharedProgress replay_;    // the replay's and the check's
  FolderImage base_;
  uint32_t listRows_ = 0;
  double runSeconds_ = 0;  // the longest run seen that ended by itself
  int64_t runEvents_ = 0;  // the most changes and syncs of such a run
  uint64_t childSeed_ = 0;
  Tallies t_;
};

KillLoop::KillLoop(const Options& options)
    : options_(options), rng_(options.Seed), scratch_(options.Keep), root_(scratch_.Path) {
  prog_ = root_ + "/program";
  ref_ = root_ + "/replay";
  snap_ = root_ + "/snap";
  for (const std::string& d : {prog_, ref_, snap_, snap_ + "/before", snap_ + "/done"}) {
    std::filesystem::create_directories(d);
  }
}

void KillLoop::Prepare() {
  const std::vector<uint8_t> dbf = ReadFileBytes(std::string(SAMPLES_DIR) + "/DIPLOME.DBF");
  std::memcpy(&listRows_, &dbf[4], 4);
  replay_.Reset();
  const int status = Reap(Spawn(Plan(ChildMode::kBuild, prog_, rng_()), replay_.get()));
  if (status != 0 || replay_->Messages != 0) {
    throw std::runtime_error("the first folder could not be built (" + StatusText(status) + ") " +
                             replay_->FirstMessage);
  }
  base_ = ReadFolder(prog_);
}

// A few unkilled runs give the time and the number of changes that the kills are spread over.
void KillLoop::Calibrate() {
  for (int i = 0; i < 4; ++i) {
    progress_.Reset();
    const auto start = Clock::now();
    const int status = Reap(Spawn(Plan(ChildMode::kRun, prog_, rng_()), progress_.get()));
    runSeconds_ = std::max(runSeconds_, Seconds(Clock::now() - start));
    runEvents_ = std::max(runEvents_, progress_->Events.load());
    if (status != 0) throw std::runtime_error("an unkilled run failed: " + StatusText(status));
  }
}

void KillLoop::Classify(const Progress& p, bool eventKill) {
  ++t_.Kills;
  ++(eventKill ? t_.EventKills : t_.TimedKills);
  const int s = p.Started, f = p.Finished;
  if (s < 0) {
    ++t_.BeforeStart;
  } else if (f == s) {
    ++t_.BetweenOps;
  } else {
    const int kind = p.Kinds[s];
    ++t_.InOp[kind];
    if (p.ChangesInOp > 0) ++t_.InsideWrite[kind];
  }
}

bool KillLoop::Expected(const FolderImage& pre, const OwnState& own0, OwnState& before,
                        OwnState& done) {
  const int s = progress_->Started;
  if (s < 0) {
    before = done = own0;
    return true;
  }
  WriteFolder(ref_, pre);
  replay_.Reset();
  const int status = Reap(Spawn(Plan(ChildMode::kReplay, ref_, childSeed_, s), replay_.get()));
  if (status != 0 || replay_->Finished != s) {
    Violation("the replay of the killed run failed: " + StatusText(status), pre);
    return false;
  }
  for (int i = 0; i <= s; ++i) {
    const bool sameHash = i > progress_->Finished || replay_->Hash[i] == progress_->Hash[i];
    if (!sameHash || replay_->Kinds[i] != progress_->Kinds[i]) {
      Violation("the replay differs from the killed run after operation " + std::to_string(i), pre);
      return false;
    }
  }
  before = ReadOwn(snap_ + "/before");
  done = ReadOwn(snap_ + "/done");
  if (progress_->Finished == s) before = done;  // no operation in flight: exactly what it left
  return true;
}

void KillLoop::CheckAfter(const FolderImage& pre, const OwnState& own0, bool killed) {
  const OwnState after = ReadOwn(prog_);
  OwnState before, done;
  // A run that ended by itself must have left exactly what its replay leaves.
  if (Expected(pre, own0, before, done)) {
    const std::string lost = CompareOwn(before, done, after);
    if (!lost.empty()) Violation((killed ? "after the kill: " : "after the run: ") + lost, pre);
  }
  replay_.Reset();
  const int status = Reap(Spawn(Plan(ChildMode::kCheck, prog_), replay_.get()));
  if (status != 0) {
    const std::vector<uint8_t> dump = ReadFileBytes(prog_ + "/IFD.ERR");
    Violation("the next start-up failed (" + StatusText(status) + "); dump:\n" +
                  std::string(dump.begin(), dump.end()),
              pre);
    return;
  }
  if (replay_->Messages != 0) {
    Violation(std::string("the next start-up told the user: ") + replay_->FirstMessage, pre);
  }
  if (replay_->ImportFault[0] != '\0') {
    Violation(std::string("the import copy and QXDIPT.DAT do not belong together: ") +
                  replay_->ImportFault,
              pre);
  }
  const std::string faults = VerifyPairs(prog_);
  if (!faults.empty()) Violation("the record files are not sound: " + faults, pre);
  const std::string changed = CompareOwn(after, after, ReadOwn(prog_));
  if (!changed.empty()) Violation("the next start-up changed the own data: " + changed, pre);
}

void KillLoop::Violation(const std::string& what, const FolderImage& pre) {
  if (g_stop) return;  // interrupted: the children were killed by the parent's signal handler
  ++t_.Violations;
  std::printf(
      "VIOLATION at kill %d (run seed %llu, operation %d of kind %s, %lld changes in it): "
      "%s\n",
      t_.Kills, static_cast<unsigned long long>(childSeed_), progress_->Started.load(),
      progress_->Started >= 0 ? kOpNames[progress_->Kinds[progress_->Started]] : "-",
      static_cast<long long>(progress_->EventsInOp.load()), what.c_str());
  if (options_.Keep) {
    const std::string at = root_ + "/violation-" + std::to_string(t_.Violations);
    std::filesystem::create_directories(at + "/before");
    std::filesystem::create_directories(at + "/after");
    WriteFolder(at + "/before", pre);
    WriteFolder(at + "/after", ReadFolder(prog_));
  }
}

void KillLoop::Once() {
  const FolderImage pre = ReadFolder(prog_);
  const OwnState own0 = ReadOwn(prog_);
  childSeed_ = rng_();
  const bool eventKill = rng_() % 3 == 0;
  progress_.Reset();
  if (eventKill) {
    // An operation of the run chosen evenly, short ones as often as the long start-up and import,
    // and one of its first changes: the later ones of a long operation repeat the same steps.
    Rng runRng(childSeed_);
    progress_->KillAtOp = static_cast<int32_t>(rng_() % (UserOps(runRng) + 2));
    progress_->KillAtEvent = 1 + static_cast<int64_t>(rng_() % 100);
  }
  // Half the delays spread evenly over a run, half evenly over the orders of magnitude from 300 µs:
  // many kills land in the first operations, whose writes are the start-up's and the first edits'.
  const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
  const double delay =
      rng_() % 2 == 0 ? u * runSeconds_ : 300e-6 * std::pow(runSeconds_ / 300e-6, u);
  const pid_t pid = Spawn(Plan(ChildMode::kRun, prog_, childSeed_), progress_.get());
  // The delay counts from the moment the child runs: on busy cores that can take milliseconds.
  const auto start = WaitAlive(*progress_.get());
  if (!eventKill) {
    SleepUntil(start +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay)));
    kill(pid, SIGKILL);
  }
  const int status = Reap(pid);
  const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (killed) {
    Classify(*progress_.get(), eventKill);
  } else {
    ++t_.RanToEnd;
    runSeconds_ = std::max(runSeconds_, Seconds(Clock::now() - start));
    runEvents_ = std::max(runEvents_, progress_->Events.load());
    if (status != 0 || progress_->Messages != 0) {
      Violation("an unkilled run ended with " + StatusText(status) + " " + progress_->FirstMessage,
                pre);
    }
  }
  CheckAfter(pre, own0, killed);
  // The import's dated change reports are no part of the checks and would only grow.
  for (const auto& e : std::filesystem::directory_iterator(prog_)) {
    if (e.path().filename().string().rfind("Listenaenderungen-", 0) == 0) {
      std::filesystem::remove(e.path());
    }
  }
}

void KillLoop::Report(double seconds) const {
  std::printf(
      "\nkill loop, seed %llu: %d kills in %.1f s (%d by the parent after a delay, %d by "
      "the child at an I/O event); %d runs ended before their kill\n",
      static_cast<unsigned long long>(options_.Seed), t_.Kills, seconds, t_.TimedKills,
      t_.EventKills, t_.RanToEnd);
  std::printf("  %-28s %8s %16s\n", "where the kill landed", "kills", "inside a write");
  std::printf("  %-28s %8d %16s\n", "before the start-up", t_.BeforeStart, "-");
  for (int k = 0; k < kOpCount; ++k) {
    std::printf("  %-28s %8d %16d\n", kOpNames[k], t_.InOp[k], t_.InsideWrite[k]);
  }
  std::printf("  %-28s %8d %16s\n", "between operations", t_.BetweenOps, "-");
  std::printf("  %-28s %8d %16d\n", "total", t_.Kills, t_.InsideWrites());
  std::printf("violations: %d\n", t_.Violations);
}

int KillLoop::Run() {
  const auto start = Clock::now();
  Prepare();
  Calibrate();
  std::printf(
      "kill loop: seed %llu, %d kills, a run takes up to %.1f ms with %lld changes and "
      "syncs; folder %s\n",
      static_cast<unsigned long long>(options_.Seed), options_.Kills, runSeconds_ * 1e3,
      static_cast<long long>(runEvents_), root_.c_str());
  int lastShown = 0;
  while (t_.Kills < options_.Kills && !g_stop) {
    const int violations = t_.Violations;
    Once();
    if (t_.Violations > violations) {
      WriteFolder(prog_, base_);  // one fault must not hide the next behind its damage
    }
    if (t_.Kills >= lastShown + 100) {
      lastShown = t_.Kills - t_.Kills % 100;
      std::printf("  %d kills, %d inside a write, %d violations\n", t_.Kills, t_.InsideWrites(),
                  t_.Violations);
    }
  }
  Report(Seconds(Clock::now() - start));
  if (g_stop) return 130;
  return t_.Violations == 0 ? 0 : 1;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  o.Seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--kills" && i + 1 < argc) {
      o.Kills = std::atoi(argv[++i]);
    } else if (a == "--seed" && i + 1 < argc) {
      o.Seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--keep") {
      o.Keep = true;
    } else {
      return false;
    }
  }
  return o.Kills > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: killloop [--kills N] [--seed S] [--keep]\n");
    return 2;
  }
  g_parent = getpid();
  std::atexit(KillChild);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;  // no SA_RESTART: a wait or a sleep ends at once
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  try {
    KillLoop loop(options);
    return loop.Run();
  } catch (const std::exception& e) {
    KillChild();
    std::fprintf(stderr, "killloop: %s\n", e.what());
    return 2;
  }
}
