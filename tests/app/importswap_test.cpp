// The import's swap: after a kill or a failure at any point of an import, and after any leftover of
// one, the next start shows the whole old list with its texts or the whole new list with its
// texts.
#include "app/importswap.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/dbaseimport.h"
#include "app/startup.h"
#include "app/textfiles.h"
#include "base/userio.h"
#include "engine/dbobject.h"
#include "engine/filetrace.h"
#include "engine/opframe.h"
#include "tests/support/filelog.h"
#include "tests/support/testsupport.h"

namespace {

struct ListAward {
  int Nr;
  int Block;  // its text's memo block
};

// Two lists whose memo numbers differ: an award that got the other list's texts shows them.
const std::vector<ListAward> kOld = {{10, 1}, {20, 2}, {30, 3}, {50, 4}};
const std::vector<ListAward> kNew = {{40, 1}, {10, 2}, {20, 3}, {60, 4}, {70, 5}};

std::string NameOf(char list, int nr) {
  return std::string(1, list) + "-" + std::to_string(nr);
}
std::string TextOf(char list, int nr) {
  return "Text of " + NameOf(list, nr);
}

// The table and memo file of a list: a row names its award and its list, its text says the same.
void PutList(const std::string& dir, char list, const std::vector<ListAward>& awards) {
  std::string table(kTableHeaderCopyLen, '\0');
  table[0] = 0x83;
  table[4] = static_cast<char>(awards.size());
  table[8] = static_cast<char>(kTableHeaderCopyLen & 0xFF);
  table[9] = static_cast<char>(kTableHeaderCopyLen >> 8);
  std::string memo(kMemoBlockLen * (awards.size() + 1), '\0');
  for (const ListAward& a : awards) {
    std::string row(kTableRecordLen, ' ');
    const std::string name = NameOf(list, a.Nr), block = std::to_string(a.Block),
                      nr = std::to_string(a.Nr);
    row.replace(1, name.size(), name);
    row.replace(1 + 274 + 10 - block.size(), block.size(), block);
    row.replace(1 + 284 + 5 - nr.size(), nr.size(), nr);
    table += row;
    const std::string text = TextOf(list, a.Nr);  // ended by the zero bytes after it
    memo.replace(a.Block * kMemoBlockLen, text.size(), text);
  }
  WriteFileBytes(dir + "/" + kTableFile, std::vector<uint8_t>(table.begin(), table.end()));
  WriteFileBytes(dir + "/" + kMemoFile, std::vector<uint8_t>(memo.begin(), memo.end()));
}

// What the list panel shows of a list: every award with its name and announcement text.
std::string Shown(char list, const std::vector<ListAward>& awards) {
  std::vector<int> numbers;
  for (const ListAward& a : awards) numbers.push_back(a.Nr);
  std::sort(numbers.begin(), numbers.end());
  std::string out;
  for (const int nr : numbers)
    out += std::to_string(nr) + " " + NameOf(list, nr) + ": " + TextOf(list, nr) + "\n";
  return out;
}

// The same from the award file of the running program.
std::string ShownNow() {
  std::string out;
  IFDFile* f = Awards().DiplomFile();
  if (f == nullptr) return "(no award file)";
  for (f->FirstRec(kKeyDipNr); IFDResult == 0; f->NextRec(kKeyDipNr)) {
    const AwardRecord r = Awards().DiplomCurrent();
    std::string text;
    ReadText(r.Get(diplom::DText), text);
    out +=
        std::to_string(r.GetInt(diplom::DipNr)) + " " + r.Get(diplom::DName) + ": " + text + "\n";
  }
  IFDResult = 0;
  return out;
}

class Quiet : public UserIO {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void ShowInfo(const std::string& text) override { told += text + "\n"; }
  void ProgressShow(const std::string&, int, int) override {}
  void ProgressPosition(int) override {}
  void ProgressHide() override {}
  void ProcessMessages() override {}
  std::string told;
};

// Runs `body` as the program in `dir` (a child process); what it writes to its pipe comes back.
struct ChildRun {
  int Status = -1;  // exit status; -1: killed
  std::string Out;
};

template <typename Body>
ChildRun InChild(const std::string& dir, Body body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(60);
    if (chdir(dir.c_str()) != 0) _exit(90);
    static Quiet user;
    SetUser(&user);
    HaltOnSevere = true;
    const std::string out = body() + user.told;
    if (write(fds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(92);
    _exit(0);
  }
  close(fds[1]);
  ChildRun r;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.Out.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A start-up of the program: what it shows and tells.
ChildRun StartAndShow(const std::string& dir) {
  return InChild(dir, [] {
    StartUp();
    const std::string shown = ShownNow();
    ShutDown();
    return shown;
  });
}

// The folder holds the old list imported, and the new list's files ready for the next import.
FolderImage PrepareFolder(const TempDir& dir) {
  PutList(dir.Path(), 'A', kOld);
  const ChildRun r = InChild(dir.Path(), [] {
    StartUp();
    ImportList(false);
    ShutDown();
    return std::string();
  });
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "");
  PutList(dir.Path(), 'B', kNew);
  return ReadFolder(dir.Path());
}

const std::string kOldShown = Shown('A', kOld);
const std::string kNewShown = Shown('B', kNew);

// The I/O event at which an import in a child stops: killed there, or that one change refused;
// before it, the FailSync-th folder sync of the list may have failed (0: none).
struct StopAt {
  int64_t Event;
  bool Kill;
  int64_t FailSync = 0;
  int64_t Seen = 0;
  int64_t SyncsSeen = 0;
  int64_t SyncFailedAt = 0;  // the event that was the failed folder sync
};
// Shared with the children: what a child met is known even when it ended on a severe failure.
StopAt* const g_stop = [] {
  void* page =
      mmap(nullptr, sizeof(StopAt), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) std::abort();
  return new (page) StopAt{0, true};
}();

// Only the files of the list count: the rebuild of the award file after it is no part of it.
bool OfTheList(const char* path) {
  const char* name = std::strrchr(path, '/');
  name = name == nullptr ? path : name + 1;
  for (const char* prefix : {"QXDIPDT.", "QXDIPT.", "QXDIPDN.", "QXDIPTN.", "QXDIPTAU."}) {
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

bool StopHere(void*, const FileEvent& event) {
  if (!OfTheList(event.Name)) return true;
  ++g_stop->Seen;
  if (event.Kind == FileEventKind::kSyncFolder && ++g_stop->SyncsSeen == g_stop->FailSync) {
    g_stop->SyncFailedAt = g_stop->Seen;
    return false;
  }
  if (g_stop->Seen != g_stop->Event) return true;
  if (g_stop->Kill) raise(SIGKILL);
  return false;
}

// An import of the new list in a child, stopped as `stop` says: it shows the list it leaves (and
// "(stopped)" when it met the event to stop at), then what it told the user. *g_stop tells the
// events it met.
ChildRun ImportStopped(const std::string& dir, const StopAt& stop) {
  *g_stop = stop;
  return InChild(dir, [] {
    StartUp();
    SetFileObserver(&StopHere, nullptr);
    ImportList(false);
    SetFileObserver(nullptr, nullptr);
    return ShownNow() + (g_stop->Event > 0 && g_stop->Seen >= g_stop->Event ? "(stopped)\n" : "");
  });
}

// The next start shows the old list or the new one, whole and with their own texts, tells the
// user nothing and leaves no file of the import behind. Returns what it shows.
std::string ExpectOldOrNewAtNextStart(const std::string& dir) {
  const ChildRun next = StartAndShow(dir);
  EXPECT_EQ(next.Status, 0);
  EXPECT_TRUE(next.Out == kOldShown || next.Out == kNewShown) << next.Out;
  for (const char* left : {"QXDIPDN.DAT", "QXDIPDN.IX", kImportTextWorkFile, kImportSwapFile}) {
    EXPECT_FALSE(FileExistsOnDisk(dir + "/" + left)) << left << " left behind";
  }
  return next.Out;
}

// An import stopped at every one of its I/O events in turn (killed there, or that event failing):
// the folder at the next start shows the old list or the new one, whole and with their own texts,
// and tells the user nothing; an import that failed shows one of them at once, too.
TEST(ImportSwap, AnImportStoppedAnywhereLeavesTheOldOrTheNewList) {
  for (const bool kill : {true, false}) {
    SCOPED_TRACE(kill ? "killed" : "a failing I/O step");
    TempDir dir;
    const FolderImage base = PrepareFolder(dir);
    int oldSeen = 0, newSeen = 0;
    bool completed = false;
    for (int64_t at = 1; !completed && at < 5000; ++at) {
      SCOPED_TRACE("stopped at I/O event " + std::to_string(at));
      WriteFolder(dir.Path(), base);
      const ChildRun run = ImportStopped(dir.Path(), {at, kill});
      completed = run.Status == 0 && run.Out == kNewShown;
      if (run.Status == 0 && !kill) {
        // What the user sees right after the failed import (a message may follow the list).
        EXPECT_TRUE(run.Out.rfind(kOldShown, 0) == 0 || run.Out.rfind(kNewShown, 0) == 0)
            << run.Out;
      }
      const std::string next = ExpectOldOrNewAtNextStart(dir.Path());
      oldSeen += next == kOldShown;
      newSeen += next == kNewShown;
    }
    EXPECT_TRUE(completed) << "the import never ran to its end";
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 1) << "no stop fell after the swap file";
  }
}

// The double fault: a folder sync of the import fails (each one in turn), and the program is then
// killed at every later event. A swap file whose sync failed stays in the folder; work files
// removed while it names them would let the next start finish part of the swap (the awards of one
// list with the texts of the other).
TEST(ImportSwap, AFailedFolderSyncThenAKillLeavesTheOldOrTheNewList) {
  TempDir dir;
  const FolderImage base = PrepareFolder(dir);
  int64_t sync = 1;
  for (;; ++sync) {
    SCOPED_TRACE("folder sync " + std::to_string(sync) + " failed");
    WriteFolder(dir.Path(), base);
    ImportStopped(dir.Path(), {0, true, sync});
    const int64_t failedAt = g_stop->SyncFailedAt, events = g_stop->Seen;
    if (failedAt == 0) break;  // the import has no more folder syncs
    ExpectOldOrNewAtNextStart(dir.Path());
    for (int64_t at = failedAt + 1; at <= events; ++at) {
      SCOPED_TRACE("then killed at I/O event " + std::to_string(at));
      WriteFolder(dir.Path(), base);
      const ChildRun run = ImportStopped(dir.Path(), {at, true, sync});
      ASSERT_EQ(run.Status, -1) << "not killed: " << run.Out;
      ExpectOldOrNewAtNextStart(dir.Path());
    }
  }
  // At least the four of the swap: the new texts, the swap file, the renames, the swap file gone.
  EXPECT_GT(sync, 4) << "the import's folder syncs were not all met";
}

// The files of two complete imports in one folder: the old list's, then the new list's.
struct TwoLists {
  FolderImage Old;
  FolderImage New;
};
TwoLists ImportBoth(const TempDir& dir) {
  TwoLists lists;
  PrepareFolder(dir);
  lists.Old = ReadFolder(dir.Path());
  EXPECT_EQ(StartAndShow(dir.Path()).Out, kOldShown);
  const ChildRun imported = InChild(dir.Path(), [] {
    StartUp();
    ImportList(false);
    ShutDown();
    return std::string();
  });
  EXPECT_EQ(imported.Status, 0);
  lists.New = ReadFolder(dir.Path());
  return lists;
}

const std::string kSwapLines =
    "QXDIPDN.IX QXDIPDT.IX\r\nQXDIPDN.DAT QXDIPDT.DAT\r\nQXDIPTN.DAT QXDIPT.DAT\r\n";

// Leftovers of an import, made by hand from the files of two complete imports: with the swap
// file the next start finishes the swap wherever it stopped, without it the work files go.
TEST(ImportSwap, TheStartUpFinishesOrDropsALeftSwap) {
  TempDir dir;
  const TwoLists lists = ImportBoth(dir);
  ASSERT_FALSE(testing::Test::HasFailure());

  struct Leftover {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> NewFilesAs;  // a new list's file, its name
    bool SwapFile;
    const std::string& Shown;
  };
  const std::vector<Leftover> cases = {
      {"work files complete, no swap file",
       {{"QXDIPDT.DAT", "QXDIPDN.DAT"},
        {"QXDIPDT.IX", "QXDIPDN.IX"},
        {"QXDIPT.DAT", "QXDIPTN.DAT"}},
       false,
       kOldShown},
      {"the work copy's index, its data file being created, no swap file",
       {{"QXDIPDT.DAT", "QXDIPDN.DAT~"}, {"QXDIPDT.IX", "QXDIPDN.IX"}},
       false,
       kOldShown},
      {"swap file, nothing renamed yet",
       {{"QXDIPDT.DAT", "QXDIPDN.DAT"},
        {"QXDIPDT.IX", "QXDIPDN.IX"},
        {"QXDIPT.DAT", "QXDIPTN.DAT"}},
       true,
       kNewShown},
      {"swap file, the index renamed",
       {{"QXDIPDT.DAT", "QXDIPDN.DAT"},
        {"QXDIPDT.IX", "QXDIPDT.IX"},
        {"QXDIPT.DAT", "QXDIPTN.DAT"}},
       true,
       kNewShown},
      {"swap file, the import copy renamed",
       {{"QXDIPDT.DAT", "QXDIPDT.DAT"},
        {"QXDIPDT.IX", "QXDIPDT.IX"},
        {"QXDIPT.DAT", "QXDIPTN.DAT"}},
       true,
       kNewShown},
      {"swap file, everything renamed",
       {{"QXDIPDT.DAT", "QXDIPDT.DAT"}, {"QXDIPDT.IX", "QXDIPDT.IX"}, {"QXDIPT.DAT", "QXDIPT.DAT"}},
       true,
       kNewShown},
  };
  for (const Leftover& c : cases) {
    SCOPED_TRACE(c.Name);
    FolderImage image = lists.Old;
    for (const auto& [file, as] : c.NewFilesAs) image[as] = lists.New.at(file);
    if (c.SwapFile) image[kImportSwapFile].assign(kSwapLines.begin(), kSwapLines.end());
    // A journal of the old import copy belongs to the files the swap replaces.
    if (c.SwapFile) image["QXDIPDT.DIA"] = {1, 2, 3};
    WriteFolder(dir.Path(), image);
    const ChildRun next = StartAndShow(dir.Path());
    EXPECT_EQ(next.Status, 0);
    EXPECT_EQ(next.Out, c.Shown);
    for (const char* left : {"QXDIPDN.DAT", "QXDIPDN.IX", "QXDIPDN.DAT~", kImportTextWorkFile,
                             kImportSwapFile, "QXDIPDT.DIA"}) {
      EXPECT_FALSE(FileExistsOnDisk(dir.File(left))) << left << " left behind";
    }
  }
}

// Leftovers that no interrupted import leaves (a swap file naming part of the renames or none of
// them, a named file under neither of its names): the start-up finishes none of it, says so, and
// changes none of the files involved; it shows the list from before the swap.
TEST(ImportSwap, TheStartUpRefusesASwapItCannotFinishWhole) {
  TempDir dir;
  const TwoLists lists = ImportBoth(dir);
  ASSERT_FALSE(testing::Test::HasFailure());
  const std::string kNothingShown;  // before the first import

  struct Leftover {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> NewFilesAs;  // a new list's file, its name
    std::vector<const char*> OldGone;                             // old files not there
    std::string SwapLines;
    const std::string& Shown;
  };
  const std::vector<Leftover> cases = {
      {"the swap file names only the texts' rename, the new import copy's work files gone",
       {{"QXDIPT.DAT", "QXDIPTN.DAT"}},
       {},
       "QXDIPTN.DAT QXDIPT.DAT\r\n",
       kOldShown},
      {"an empty swap file, the work files complete",
       {{"QXDIPDT.DAT", "QXDIPDN.DAT"},
        {"QXDIPDT.IX", "QXDIPDN.IX"},
        {"QXDIPT.DAT", "QXDIPTN.DAT"}},
       {},
       "",
       kOldShown},
      {"the first import, the work copy's data file under neither name",
       {{"QXDIPDT.IX", "QXDIPDN.IX"}, {"QXDIPT.DAT", "QXDIPTN.DAT"}},
       {"QXDIPDT.DAT", "QXDIPDT.IX", "QXDIPT.DAT"},
       kSwapLines,
       kNothingShown},
  };
  for (const Leftover& c : cases) {
    SCOPED_TRACE(c.Name);
    FolderImage image = lists.Old;
    for (const char* gone : c.OldGone) image.erase(gone);
    for (const auto& [file, as] : c.NewFilesAs) image[as] = lists.New.at(file);
    image[kImportSwapFile].assign(c.SwapLines.begin(), c.SwapLines.end());
    WriteFolder(dir.Path(), image);
    const ChildRun next = StartAndShow(dir.Path());
    EXPECT_EQ(next.Status, 0);
    EXPECT_EQ(next.Out, c.Shown + SwapRefusedText() + "\n");
    const FolderImage after = ReadFolder(dir.Path());
    for (const char* name :
         {kImportSwapFile, "QXDIPDN.IX", "QXDIPDN.DAT", kImportTextWorkFile, kImportTextFile}) {
      EXPECT_EQ(after.count(name), image.count(name)) << name;
      if (after.count(name) != 0 && image.count(name) != 0) {
        EXPECT_TRUE(after.at(name) == image.at(name)) << name << " changed";
      }
    }
  }
}

}  // namespace
