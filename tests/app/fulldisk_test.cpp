// The program folder on a small file system of its own, a tmpfs that the test mounts (root only;
// the tests skip with the reason otherwise): the program on a disk that is really full, where a
// write may take part of its bytes before it fails, and in a folder that cannot be written at all.
//
// Each run of the program is a child process with the program's own error handling (a severe
// engine failure ends it as it ends the program); what it shows the user comes back through a
// pipe. The disk is filled by a filler file while the program runs, as when another program fills
// it, and the filler is removed before the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/awardentry.h"
#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/errorreport.h"
#include "app/owndata.h"
#include "app/startup.h"
#include "app/textfiles.h"
#include "base/cp1252.h"
#include "base/userio.h"
#include "engine/engineerrors.h"
#include "engine/opframe.h"
#include "tests/support/appcheck.h"
#include "tests/support/filelog.h"
#include "tests/support/testsupport.h"
#include "tools/pairinspect.h"

namespace {

constexpr const char* kFiller = "FILLER";

// One line per message; a CR inside a message shows as "|".
std::string Line(const char* kind, std::string text) {
  for (char& c : text) c = c == '\r' ? '|' : c;
  return std::string(kind) + ": " + text + "\n";
}

// Whatever the program shows goes down a pipe; questions are answered No.
class PipeUser : public UserIO {
 public:
  explicit PipeUser(int fd) : fd_(fd) {}
  bool AskYesNo(const std::string& text) override {
    Send(Line("ask", text));
    return false;
  }
  void ShowInfo(const std::string& text) override { Send(Line("info", text)); }
  void ProgressShow(const std::string&, int, int) override {}
  void ProgressPosition(int) override {}
  void ProgressHide() override {}
  void ProcessMessages() override {}

 private:
  void Send(const std::string& line) {
    if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(92);
  }
  int fd_;
};

struct ChildRun {
  int Status = -1;  // exit status; -1: ended by a signal (a crash, or the alarm of a hang)
  std::string Shown;
};

constexpr int kCannotFill = 94;

// Runs `body` as the program in `dir`. The child ends as the program ends (std::exit, so that the
// engine's exit routine reports), and is stopped by an alarm after a minute.
ChildRun RunProgram(const std::string& dir, const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);  // the child must not write this process's buffered output again
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(60);
    if (chdir(dir.c_str()) != 0) _exit(90);
    static PipeUser user(fds[1]);
    SetUser(&user);
    HaltOnSevere = true;
    body();
    std::exit(0);
  }
  close(fds[1]);
  ChildRun r;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.Shown.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Fills the file system of the current folder with a filler file until not one byte more fits,
// then gives `leave` bytes back. Ends the child when the disk never reports itself full.
void FillDisk(off_t leave) {
  const int fd = open(kFiller, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) _exit(kCannotFill);
  static const std::vector<char> chunk(1 << 16, 'F');
  off_t size = 0;
  size_t step = chunk.size();
  for (;;) {
    const ssize_t n = write(fd, chunk.data(), step);
    if (n > 0) {
      size += n;
    } else if (n < 0 && errno == ENOSPC && step > 1) {
      step /= 2;
    } else if (n < 0 && errno == ENOSPC) {
      break;
    } else {
      _exit(kCannotFill);
    }
  }
  if (leave > 0 && ftruncate(fd, size > leave ? size - leave : 0) != 0) _exit(kCannotFill);
  close(fd);
}

// The names of the files that differ between two images of the folder.
std::string Changed(const FolderImage& before, const FolderImage& after) {
  std::string names;
  for (const auto& [name, bytes] : before) {
    const auto it = after.find(name);
    if (it == after.end()) {
      names += name + " (gone) ";
    } else if (it->second != bytes) {
      names += name + " ";
    }
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) == 0) names += name + " (new) ";
  }
  return names;
}

// An own award with an own text; its fields make the own-data file a few pages long.
void AddOwnAward(int n) {
  AwardEntry e = LoadAwardForm(NewAwardRecord(), 0);
  e.New = true;
  e[EntryField::eDName] = "EIGENES DIPLOM " + std::to_string(n);
  e[EntryField::eMOrt] = "Ort eines eigenen Diploms mit einem recht langen Namen";
  e[EntryField::eKurztext] = "Ein eigenes Diplom, von Hand eingegeben, mit einem langen Kurztext";
  e[EntryField::eDText] = SaveText(kTextNotFound, "Eigener Text " + std::to_string(n), "");
  if (!SaveAwardForm(e).Saved) _exit(93);
}

void StartAndEnd() {
  StartUp();
  ShutDown();
}

class ProgramFolderOnTmpfs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "not root: the program folder must be a tmpfs mounted by the test";
    }
    if (mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") !=
        0) {
      GTEST_SKIP() << "mounting a tmpfs as the program folder was refused: "
                   << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_ && umount2(dir_.Path().c_str(), MNT_DETACH) != 0) {
      ADD_FAILURE() << "cannot unmount " << dir_.Path() << ": " << std::strerror(errno);
    }
  }

  // The folder after an import of the first 40 rows of the sample list and 80 own awards with
  // their texts, holding the whole list for the next import (a longer list than the one imported).
  FolderImage Prepare() {
    PutSmallList(dir_.Path(), 40);
    const ChildRun r = RunProgram(dir_.Path(), [] {
      StartUp();
      ImportList(false);
      for (int n = 1; n <= 80; ++n) AddOwnAward(n);
      ShutDown();
      // Every start builds the award file anew, its own awards in bulk with the rest: the folder
      // compared with is the one a start and a shutdown leave.
      StartUp();
      ShutDown();
    });
    EXPECT_EQ(r.Status, 0) << r.Shown;
    EXPECT_EQ(r.Shown, "");
    PutSmallList(dir_.Path(), 100000);
    return ReadFolder(dir_.Path());
  }

  // The folder as it is after the filler is gone.
  FolderImage Folder() {
    std::remove(dir_.File(kFiller).c_str());
    return ReadFolder(dir_.Path());
  }

  TempDir dir_;
  bool mounted_ = false;
};

const std::string kImportRefused =
    Line("info", std::string("Die eigenen Diplome konnten nicht in ") + kOwnDataFile +
                     " gesichert werden. Die Datenbank wurde nicht eingelesen.");
const std::string kOwnAwardsUnsaved =
    Line("info", std::string("Die eigenen Diplome konnten nicht in ") + kOwnDataFile +
                     " gesichert werden.");

using FullDisk = ProgramFolderOnTmpfs;

// An import and a shutdown into a full folder: the import is refused because the own awards
// cannot be saved first, the shutdown tells that they could not be saved, and not one byte of any
// file changes; no error log either, as nothing failed in the engine.
TEST_F(FullDisk, ImportAndShutdownTellTheUserAndChangeNoFile) {
  struct Case {
    const char* Name;
    off_t Leave;           // bytes given back after the disk was full
    bool FullBeforeStart;  // filled before the program starts (else after its start-up)
  };
  const Case cases[] = {
      {"not one byte free", 0, false},
      {"a page free, less than the own awards need", 4096, false},
      {"full before the start-up, which rebuilds the award file in the space it frees", 0, true},
  };
  const FolderImage base = Prepare();
  ASSERT_GT(base.at(kOwnDataFile).size(), 3 * 4096u) << "the own awards must need more than a page";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFolder(dir_.Path(), base);
    const ChildRun r = RunProgram(dir_.Path(), [&c] {
      if (c.FullBeforeStart) FillDisk(c.Leave);
      StartUp();
      if (!c.FullBeforeStart) FillDisk(c.Leave);
      ImportList(false);
      ShutDown();
    });
    ASSERT_NE(r.Status, kCannotFill) << "the disk could not be filled";
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Shown, kImportRefused + kOwnAwardsUnsaved);
    EXPECT_EQ(Changed(base, Folder()), "");

    // With space again the program starts as before and still changes nothing.
    const ChildRun next = RunProgram(dir_.Path(), StartAndEnd);
    EXPECT_EQ(next.Status, 0);
    EXPECT_EQ(next.Shown, "");
    EXPECT_EQ(Changed(base, Folder()), "");
  }
}

// The disk runs out at every stage of an import in turn (from not a byte free upwards, until the
// import fits): a write that takes part of its bytes and then fails is what a real disk does, and
// what a failure injected before the write cannot show. Wherever it happens, the program either
// goes on and tells the user, or ends with the message of a full disk; the own awards and own
// texts are untouched; and at the next start-up with space again every record file is sound.
TEST_F(FullDisk, RunningOutOfSpaceAnywhereInAnImportLosesNothing) {
  const FolderImage base = Prepare();
  const auto own = [](const FolderImage& image) {
    return std::vector<std::vector<uint8_t>>{image.at(kOwnDataFile), image.at(kOwnTextFile)};
  };
  // What an import with space enough writes.
  const auto importWithSpace = [] {
    StartUp();
    ImportList(false);
    ShutDown();
  };
  ASSERT_EQ(RunProgram(dir_.Path(), importWithSpace).Status, 0);
  const FolderImage complete = Folder();
  const std::string kDiskFull =
      Line("info", ErrorMessageText(kErrShortWrite));  // the last thing the user sees

  int severe = 0;
  bool fitted = false;
  for (off_t leave = 0; !fitted && leave < (4 << 20); leave += 8192) {
    SCOPED_TRACE(std::to_string(leave) + " bytes free");
    WriteFolder(dir_.Path(), base);
    const ChildRun r = RunProgram(dir_.Path(), [leave] {
      StartUp();
      FillDisk(leave);
      ImportList(false);
      ShutDown();
    });
    ASSERT_NE(r.Status, kCannotFill) << "the disk could not be filled";
    ASSERT_TRUE(r.Status == 0 || r.Status == kSevereFailureExitCode)
        << "status " << r.Status << ", shown:\n"
        << r.Shown;
    const FolderImage after = Folder();
    if (r.Status == kSevereFailureExitCode) {
      ++severe;
      EXPECT_TRUE(r.Shown.size() >= kDiskFull.size() &&
                  r.Shown.compare(r.Shown.size() - kDiskFull.size(), kDiskFull.size(), kDiskFull) ==
                      0)
          << r.Shown;
    } else if (r.Shown.empty()) {
      // Told nothing: then the import is whole.
      fitted = true;
      for (const char* f : {kImportTextFile, "QXDIPDT.DAT", kOwnDataFile}) {
        EXPECT_EQ(after.at(f), complete.at(f)) << f;
      }
    }
    EXPECT_TRUE(own(after) == own(base)) << "own awards or own texts changed";

    const ChildRun next = RunProgram(dir_.Path(), StartAndEnd);
    EXPECT_EQ(next.Status, 0) << next.Shown;
    EXPECT_EQ(next.Shown, "");
    EXPECT_EQ(VerifyPairs(dir_.Path()), "");
    EXPECT_TRUE(own(Folder()) == own(base)) << "own awards or own texts changed";
  }
  EXPECT_TRUE(fitted) << "the import never fitted";
  EXPECT_GT(severe, 0) << "the disk never ran out inside the engine";
}

// A program folder that cannot be written (a read-only medium, or a mount turned read-only): the
// start-up is refused with the message of denied access, and the program ends at once, through
// the path of a severe failure; its error log cannot be written, which must not stop it. The run is
// the real start-up as the command-line program runs it, which shows the message on stderr where
// the window would show it in a box.
TEST_F(ProgramFolderOnTmpfs, ReadOnlyFolderRefusesTheStartUp) {
  const FolderImage base = Prepare();
  const std::string expected = [] {
    std::string s = AnsiToUtf8(ErrorMessageText(kErrIo));
    for (char& c : s) c = c == '\r' ? '\n' : c;
    return s + "\n";
  }();
  struct Case {
    const char* Name;
    bool Empty;
  };
  for (const Case c : {Case{"a fresh folder", true}, Case{"the program's files", false}}) {
    SCOPED_TRACE(c.Name);
    WriteFolder(dir_.Path(), c.Empty ? FolderImage{} : base);
    if (mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      GTEST_SKIP() << "remounting the folder read-only was refused: " << std::strerror(errno);
    }
    const std::string cmd = std::string("timeout 60 '") + DIPLOMCTL_PATH + "' --dir '" +
                            dir_.Path() + "' list 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string err;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) err.append(buf, n);
    const int status = pclose(p);
    ASSERT_EQ(mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_REMOUNT, nullptr), 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kSevereFailureExitCode);
    EXPECT_EQ(err, expected);
  }
}

}  // namespace
