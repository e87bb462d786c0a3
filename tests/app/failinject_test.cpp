// Failure injection over every writing operation of the program: each operation runs once per
// I/O point of it (every create, write, truncate, sync, delete and rename in the program folder,
// through the file primitives' seam and the text files' writes), with that point failing as on a
// full disk. The run is a child process with the program's own error handling (a severe engine
// failure ends it as it ends the program). Every own award and own text must then be as it was
// before the operation or as the operation made it when nothing failed, award by award and text
// by text, and as the operation made it unless the user was told:
//  - in the folder right after the operation, before the shutdown (a kill there skips it, so the
//    shutdown's writes must not be what saves the operation's result), and
//  - after the shutdown, where a clean start-up must open and every record file must pass
//    ifdtool's checks; a power loss at any point of the operation and the shutdown likewise.
//
// DIPLOME_FAILINJECT_REPORT=1 prints the failure points of each operation and what became of them.
// The test pass runs a short form: a single failure at every point, a full disk from every third
// point on, and a power loss before every sync, create, delete and rename (where the disk's
// content after a loss changes); DIPLOME_FAILINJECT_FULL=1 runs the full disk and the power loss
// at every point.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/awardentry.h"
#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/awardsearch.h"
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

// ---- The child's side: failing one I/O point, counting messages ---------------------------------

struct Injector {
  std::string Prefix;   // the program folder with "/"
  int64_t Seen = 0;     // I/O points met so far
  int64_t FailAt = -1;  // the point that fails (-1: none)
  bool FailOn = false;  // every later point that needs space fails as well (a full disk)
  bool Failed = false;
};

// A full disk refuses what needs space; deleting and renaming still work.
bool NeedsSpace(FileEventKind kind) {
  return kind == FileEventKind::kCreate || kind == FileEventKind::kWrite ||
         kind == FileEventKind::kSync;
}

bool Observe(void* context, const FileEvent& event) {
  auto* in = static_cast<Injector*>(context);
  if (std::strncmp(event.Name, in->Prefix.c_str(), in->Prefix.size()) != 0) return true;
  const int64_t n = in->Seen++;
  const bool full = in->FailOn && in->FailAt >= 0 && n > in->FailAt && NeedsSpace(event.Kind);
  if (n == in->FailAt || full) {
    in->Failed = true;
    return false;
  }
  return true;
}

class CountingUser : public UserIO {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void ShowInfo(const std::string&) override { ++Shown; }
  void ProgressShow(const std::string&, int, int) override {}
  void ProgressPosition(int) override {}
  void ProgressHide() override {}
  void ProcessMessages() override {}
  int Shown = 0;
};

// An operation: `Prepare` runs untraced after the start-up (unless the start-up is the operation),
// `Run` is the operation itself; the program then shuts down, traced as well: the record files'
// pages and the own-data file reach the disk there.
struct Operation {
  const char* Name;
  bool IsStartUp = false;
  std::function<void()> Prepare = {};
  std::function<void()> Run = {};
};

// What the child reports through its pipe.
struct ChildReport {
  int64_t Points = 0;
  int Messages = 0;
  bool Failed = false;
  bool OperationEnded = false;  // the operation returned; the folder was copied then
  int MessagesOfOperation = 0;  // messages until then
};

struct ChildResult {
  ChildReport Report;
  int Status = -1;  // exit status, -1: killed by a signal
};

// Copies the program folder to `copy` (when given) as the operation left it, before the shutdown.
void CopyFolderAfterOperation(const std::string& dir, const std::string& copy, void* injector) {
  if (copy.empty()) return;
  SetFileObserver(nullptr, nullptr);
  WriteFolder(copy, ReadFolder(dir));
  SetFileObserver(&Observe, injector);
}

// Runs the operation in a child; with `afterOperation` the folder is copied there between the
// operation and the shutdown.
ChildResult RunChild(const std::string& dir, const Operation& op, int64_t failAt, bool failOn,
                     const std::string& afterOperation = "") {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);  // the child must not write this process's buffered output again
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (chdir(dir.c_str()) != 0) _exit(90);
    CountingUser user;
    SetUser(&user);
    HaltOnSevere = true;
    static Injector in;
    in = Injector{dir + "/", 0, failAt, failOn, false};
    static ChildReport report;
    static int pipeOut;
    pipeOut = fds[1];
    static CountingUser* shown;
    shown = &user;
    // A severe failure ends the program through exit(): the report goes out on the way.
    std::atexit([] {
      report.Points = in.Seen;
      report.Failed = in.Failed;
      report.Messages = shown->Shown;
      if (write(pipeOut, &report, sizeof report) != sizeof report) _exit(92);
    });
    if (op.IsStartUp) SetFileObserver(&Observe, &in);
    StartUp();
    if (!op.IsStartUp) {
      if (op.Prepare) op.Prepare();
      SetFileObserver(&Observe, &in);
    }
    if (op.Run) op.Run();
    report.OperationEnded = true;
    report.MessagesOfOperation = user.Shown;
    CopyFolderAfterOperation(dir, afterOperation, &in);
    ShutDown();
    SetFileObserver(nullptr, nullptr);
    std::exit(0);
  }
  close(fds[1]);
  ChildResult r;
  if (read(fds[0], &r.Report, sizeof r.Report) != sizeof r.Report) r.Report = {};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// ---- The parent's checks ------------------------------------------------------------------------

bool FullRun() {
  return std::getenv("DIPLOME_FAILINJECT_FULL") != nullptr;
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

struct Tally {
  int64_t Points = 0;
  int Severe = 0;    // ended as the program ends on a severe engine failure
  int Told = 0;      // the user was told, the program went on
  int Harmless = 0;  // nothing told, the result as without the failure
  int Silent = 0;    // nothing told by then, and the result differs right after the operation
                     // or at the end
};

// What the folder holds of the user's: own awards, own texts, and the announcement texts that
// belong to the import copy.
struct OwnData {
  Keyed Awards;
  Keyed Texts;
  std::vector<uint8_t> ImportTexts;
};

OwnData ReadOwnData(const std::string& dir) {
  return {OwnAwards(dir), OwnTexts(dir), ReadFileBytes(dir + "/" + kImportTextFile)};
}

// "" when every own award and own text of `now` is as `before` or `done` holds it.
std::string Lost(const OwnData& before, const OwnData& done, const OwnData& now) {
  return CompareKeyed("own award", before.Awards, done.Awards, now.Awards) +
         CompareKeyed("own text", before.Texts, done.Texts, now.Texts);
}

// "" when `now` holds what `done` holds, else what differs.
std::string Difference(const OwnData& done, const OwnData& now) {
  std::string d;
  for (const std::string& part :
       {CompareKeyed("own award", done.Awards, done.Awards, now.Awards),
        CompareKeyed("own text", done.Texts, done.Texts, now.Texts),
        std::string(now.ImportTexts != done.ImportTexts ? "the announcement texts differ" : "")}) {
    if (!part.empty()) d += part + "; ";
  }
  return d;
}

// What differs from the result without failures although the user had not been told by then:
// right after the operation (a kill there skips the shutdown) and at the end.
std::string Untold(const ChildResult& r, const OwnData& done, const std::optional<OwnData>& atEnd,
                   const OwnData& after) {
  std::string untold;
  if (atEnd && r.Report.MessagesOfOperation == 0 && !Difference(done, *atEnd).empty()) {
    untold = "right after the operation: " + Difference(done, *atEnd);
  }
  if (r.Status == 0 && r.Report.Messages == 0 && !Difference(done, after).empty()) {
    untold += "at the end: " + Difference(done, after);
  }
  return untold;
}

class FailInjection : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }

  // Runs `op` failing at each of its points in turn (once, or from there on).
  void RunLoop(const Operation& op);
  // Runs `op` once, logged, then starts the program on the folder as a power loss at each point
  // of the log would leave it.
  void PowerLossLoop(const Operation& op);
  // Both loops.
  void Check(const Operation& op) {
    RunLoop(op);
    if (!HasFatalFailure()) PowerLossLoop(op);
  }

  static FolderImage* base_;
  TempDir dir_;
  TempDir atOperationEnd_;  // the folder as the operation left it, before the shutdown
};

FolderImage* FailInjection::base_ = nullptr;

int32_t FirstImportedNumber() {
  Awards().DiplomFile()->FirstRec(kKeyDipNr);
  return Awards().DiplomCurrent().GetInt(diplom::DipNr);
}

bool FindAward(int32_t nr) {
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(nr));
  return IFDResult == 0;
}

// A step of the child that must succeed: the child ends with a status of its own otherwise.
void Require(bool ok) {
  if (!ok) _exit(93);
}

// An own award with an own text.
void AddOwnAward(const char* name, const char* text) {
  AwardEntry e = LoadAwardForm(NewAwardRecord(), 0);
  e.New = true;
  e[EntryField::eDName] = name;
  e[EntryField::eDText] = SaveText(kTextNotFound, text, "");
  Require(SaveAwardForm(e).Saved);
}

void FailInjection::SetUpTestSuite() {
  TempDir dir;
  PutSmallList(dir.Path(), 5);
  const Operation build{"build", false, nullptr, [] {
                          Require(ImportList(false));
                          AddOwnAward("OWN ONE", "first own text");
                          AddOwnAward("OWN TWO", "second own text");
                          const int32_t imported = FirstImportedNumber();
                          Require(FindAward(imported));
                          AwardEntry e = LoadAwardForm(Awards().DiplomCurrent(),
                                                       Awards().DiplomFile()->GetCurrentRef());
                          e[EntryField::eDName] = "CHANGED IMPORTED";
                          Require(SaveAwardForm(e).Saved);
                          // A second own award of that number: two awards of the user.
                          AwardEntry twin = LoadAwardForm(NewAwardRecord(), 0);
                          twin.New = true;
                          twin[EntryField::eDName] = "TWIN OF THE CHANGED";
                          twin[EntryField::eDipNr] = std::to_string(imported);
                          Require(SaveAwardForm(twin).Saved);
                        }};
  const ChildResult r = RunChild(dir.Path(), build, -1, false);
  ASSERT_EQ(r.Status, 0);
  base_ = new FolderImage(ReadFolder(dir.Path()));
  const Keyed awards = OwnAwards(dir.Path());
  ASSERT_EQ(awards.size(), 3u);
  ASSERT_EQ(std::count(awards.begin()->second.begin(), awards.begin()->second.end(), '\n'), 2)
      << "the changed imported award and its twin";
  ASSERT_EQ(OwnTexts(dir.Path()).size(), 2u);
}

void FailInjection::RunLoop(const Operation& op) {
  ASSERT_NE(base_, nullptr);
  const std::string dir = dir_.Path();
  WriteFolder(dir, *base_);
  const OwnData before = ReadOwnData(dir);
  const ChildResult clean = RunChild(dir, op, -1, false, atOperationEnd_.Path());
  ASSERT_EQ(clean.Status, 0) << op.Name;
  const OwnData cleanAtEnd = ReadOwnData(atOperationEnd_.Path());
  ASSERT_EQ(RunChild(dir, Operation{"check"}, -1, false).Status, 0);
  ASSERT_EQ(VerifyPairs(dir), "") << op.Name << " without failures";
  const OwnData done = ReadOwnData(dir);
  // Without failures the operation's result is in the folder when it returns, not only after the
  // shutdown.
  ASSERT_EQ(Difference(done, cleanAtEnd), "")
      << op.Name << " without failures, before the shutdown";
  const int64_t points = clean.Report.Points;
  ASSERT_GT(points, 0) << op.Name;

  Tally tally[2];
  for (const bool failOn : {false, true}) {
    Tally& t = tally[failOn];
    t.Points = points;
    const int64_t step = failOn && !FullRun() ? 3 : 1;
    for (int64_t k = 0; k < points; k += step) {
      SCOPED_TRACE(std::string(op.Name) + (failOn ? ", full disk" : ", one failure") +
                   " at point " + std::to_string(k));
      WriteFolder(dir, *base_);
      const size_t dumpBefore = ReadFileBytes(dir + "/IFD.ERR").size();
      const ChildResult r = RunChild(dir, op, k, failOn, atOperationEnd_.Path());
      ASSERT_TRUE(r.Report.Failed) << "the point was not met again";
      ASSERT_TRUE(r.Status == 0 || r.Status == kSevereFailureExitCode) << r.Status;
      if (r.Status == kSevereFailureExitCode) {
        ++t.Severe;
        EXPECT_GT(ReadFileBytes(dir + "/IFD.ERR").size(), dumpBefore) << "no dump";
        EXPECT_GT(r.Report.Messages, 0) << "no message";
      }
      // Right after the operation: a kill there would leave this folder.
      std::optional<OwnData> atEnd;
      if (r.Report.OperationEnded) {
        atEnd = ReadOwnData(atOperationEnd_.Path());
        EXPECT_EQ(Lost(before, done, *atEnd), "") << "right after the operation";
      }
      // The next start-up opens, shuts down, and leaves sound files with the own data.
      const ChildResult next = RunChild(dir, Operation{"next start-up"}, -1, false);
      ASSERT_EQ(next.Status, 0) << "the next start-up failed; dump:\n"
                                << Text(ReadFileBytes(dir + "/IFD.ERR"));
      EXPECT_EQ(VerifyPairs(dir), "");
      const OwnData after = ReadOwnData(dir);
      EXPECT_EQ(Lost(before, done, after), "");
      const std::string untold = Untold(r, done, atEnd, after);
      if (!untold.empty()) ADD_FAILURE() << "nothing told, but " << untold;
      if (r.Status == kSevereFailureExitCode) continue;
      ++(!untold.empty() ? t.Silent : r.Report.Messages > 0 ? t.Told : t.Harmless);
    }
  }
  if (std::getenv("DIPLOME_FAILINJECT_REPORT") != nullptr) {
    for (const bool failOn : {false, true}) {
      const Tally& t = tally[failOn];
      std::printf("%-28s %-12s points %4lld  severe %4d  told %4d  harmless %4d  silent %4d\n",
                  op.Name, failOn ? "full disk" : "one failure", static_cast<long long>(t.Points),
                  t.Severe, t.Told, t.Harmless, t.Silent);
    }
  }
}

void FailInjection::PowerLossLoop(const Operation& op) {
  const std::string dir = dir_.Path();
  WriteFolder(dir, *base_);
  const OwnData before = ReadOwnData(dir);
  ASSERT_EQ(RunChild(dir, op, -1, false).Status, 0);
  ASSERT_EQ(RunChild(dir, Operation{"check"}, -1, false).Status, 0);
  const OwnData done = ReadOwnData(dir);

  // The operation in this process, every change and sync logged.
  WriteFolder(dir, *base_);
  char oldDir[4096];
  ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  HaltOnSevere = false;
  std::unique_ptr<FileLog> log;
  if (op.IsStartUp) log = std::make_unique<FileLog>(dir);
  StartUp();
  if (!op.IsStartUp) {
    if (op.Prepare) op.Prepare();
    log = std::make_unique<FileLog>(dir);
  }
  if (op.Run) op.Run();
  const size_t operationEnd = log->Count();
  ShutDown();
  log->Stop();
  ASSERT_EQ(chdir(oldDir), 0);

  TempDir crash;
  std::set<std::pair<bool, FolderImage>> seen;  // checked (at the end or before it)
  int starts = 0;
  for (size_t at = 0; at <= log->Count(); ++at) {
    if (!FullRun() && at < log->Count() && at != operationEnd &&
        (log->Events()[at].Kind == FileEventKind::kWrite ||
         log->Events()[at].Kind == FileEventKind::kTruncate)) {
      continue;
    }
    // Once the operation has returned, its result must be on disk: the shutdown may never come.
    const bool ended = at >= operationEnd;
    for (const auto names : {FileLog::Names::kAtOnce, FileLog::Names::kWhenFolderSynced}) {
      for (const std::set<std::string>& keep : {std::set<std::string>{}, log->Touched()}) {
        FolderImage image = log->CrashImage(at, keep, names);
        if (!seen.insert({ended, image}).second) continue;
        SCOPED_TRACE(std::string(op.Name) + ", power loss before event " + std::to_string(at) +
                     (keep.empty() ? "" : ", unsynced writes kept") +
                     (names == FileLog::Names::kAtOnce ? "" : ", names of the last folder sync"));
        WriteFolder(crash.Path(), image);
        ++starts;
        ASSERT_EQ(RunChild(crash.Path(), Operation{"next start-up"}, -1, false).Status, 0)
            << Text(ReadFileBytes(crash.Path() + "/IFD.ERR"));
        EXPECT_EQ(VerifyPairs(crash.Path()), "");
        EXPECT_EQ(Lost(ended ? done : before, done, ReadOwnData(crash.Path())), "");
      }
    }
  }
  if (std::getenv("DIPLOME_FAILINJECT_REPORT") != nullptr) {
    std::printf("%-28s power loss   events %4zu  distinct folders started %4d\n", op.Name,
                log->Count(), starts);
  }
}

// ---- The operations -----------------------------------------------------------------------------

int32_t OwnNumber(const char* name) {
  for (Awards().DiplomFile()->FirstRec(kKeyDipNr); IFDResult == 0;
       Awards().DiplomFile()->NextRec(kKeyDipNr)) {
    if (Awards().DiplomCurrent().Get(diplom::DName).find(name) == 0) {
      return Awards().DiplomCurrent().GetInt(diplom::DipNr);
    }
  }
  return 0;
}

TEST_F(FailInjection, StartUpRebuild) {
  Check({"start-up rebuild", true, nullptr, nullptr});
}

TEST_F(FailInjection, ImportOfTheList) {
  // A longer list than the one imported before: its awards and texts differ.
  Check({"import", false, [] { PutSmallList(".", 8); }, [] { ImportList(false); }});
}

TEST_F(FailInjection, ShutdownExport) {
  Check({"shutdown export", false, [] { AddOwnAward("OWN THREE", "third own text"); }});
}

TEST_F(FailInjection, AddAnAward) {
  Check({"add (SaveAwardForm)", false, nullptr, [] {
           AwardEntry e = LoadAwardForm(NewAwardRecord(), 0);
           e.New = true;
           e[EntryField::eDName] = "NEW OWN";
           SaveAwardForm(e);
         }});
}

TEST_F(FailInjection, ChangeAnAward) {
  static AwardEntry entry;
  Check({"change (SaveAwardForm)", false,
         [] {
           FindAward(OwnNumber("OWN ONE"));
           entry = LoadAwardForm(Awards().DiplomCurrent(), Awards().DiplomFile()->GetCurrentRef());
           entry[EntryField::eDName] = "OWN ONE CHANGED";
         },
         [] { SaveAwardForm(entry); }});
}

TEST_F(FailInjection, SaveANewText) {
  Check({"SaveText (new)", false, nullptr, [] { SaveText(kTextNotFound, "a new own text", ""); }});
}

TEST_F(FailInjection, ChangeAnOwnText) {
  static std::string ref;
  Check({"SaveText (change)", false,
         [] {
           FindAward(OwnNumber("OWN TWO"));
           ref = Awards().DiplomCurrent().Get(diplom::DText);
         },
         [] { SaveText(kTextOwn, "second own text, changed", ref); }});
}

TEST_F(FailInjection, DeleteAText) {
  static std::string ref;
  Check({"DeleteText", false,
         [] {
           FindAward(OwnNumber("OWN TWO"));
           ref = Awards().DiplomCurrent().Get(diplom::DText);
         },
         [] { DeleteText(ref); }});
}

TEST_F(FailInjection, DeleteAnAward) {
  Check({"DeleteAward", false, [] { FindAward(OwnNumber("OWN ONE")); },
         [] { Awards().DeleteAward(Awards().DiplomFile()->GetCurrentRef(), true); }});
}

TEST_F(FailInjection, DeleteFoundAwards) {
  static std::vector<int32_t> numbers;
  Check({"delete found awards", false,
         [] {
           numbers = {OwnNumber("OWN ONE"), OwnNumber("OWN TWO"), OwnNumber("CHANGED")};
         },
         [] { DeleteFoundAwards(numbers); }});
}

}  // namespace
