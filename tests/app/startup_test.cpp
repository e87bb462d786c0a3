#include "app/startup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/errorreport.h"
#include "app/ownaward.h"
#include "app/owndata.h"
#include "base/userio.h"
#include "engine/dbobject.h"
#include "engine/layout.h"
#include "engine/opframe.h"
#include "tests/support/testsupport.h"

namespace {

TEST(StartUp, ProgramDirectory) {
  EXPECT_EQ(ProgramDirectory("/home/om/diplome"), "/home/om/diplome/");
  EXPECT_EQ(ProgramDirectory("/"), "/");
  EXPECT_EQ(ProgramDirectory("C:"), "C:");
  EXPECT_EQ(ProgramDirectory(""), "");
}

// Runs `body` in a child process working in `dir`; returns its exit status.
template <typename Body>
int InChild(const TempDir& dir, Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(90);
    HaltOnSevere = false;
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void AddAward(const char* name, int32_t nr, bool own) {
  AwardRecord r;
  r.Set(diplom::DName, name);
  r.SetInt(diplom::DipNr, nr);
  if (own) MarkOwnAward(r);
  Awards().AddAward(r);
}

bool HasAward(int32_t nr) {
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(nr));
  return IFDResult == 0;
}

TEST(StartUp, AwardsOfAKilledRunAreLostAndOthersStay) {
  TempDir dir;
  // A first run that ends normally: its own award reaches the own-data file.
  EXPECT_EQ(InChild(dir,
                    [] {
                      StartUp();
                      AddAward("Kept", 1, true);
                      ShutDown();
                    }),
            0);
  // A run that is killed after adding an own award: that award is gone at the next start.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(90);
    HaltOnSevere = false;
    StartUp();
    AddAward("Lost", 2, true);
    const char added = HasAward(2) ? 'y' : 'n';
    if (write(ready[1], &added, 1) != 1) _exit(91);
    for (;;) pause();
  }
  char added = 0;
  ASSERT_EQ(read(ready[0], &added, 1), 1);
  EXPECT_EQ(added, 'y');
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(InChild(dir,
                    [] {
                      StartUp();
                      const bool ok = HasAward(1) && !HasAward(2);
                      ShutDown();
                      _exit(ok ? 0 : 1);
                    }),
            0);
}

TEST(StartUp, ProgramEndsWithExitCodeOneWhenTheEngineCannotStart) {
  TempDir dir;
  EXPECT_EQ(InChild(dir,
                    [] {
                      // The engine is already started: the file manager's start fails with a
                      // class-1 or class-2 result, the message is shown and the program ends with
                      // exit code 1.
                      InitEngine(0, 160, 32);
                      StartUp();
                    }),
            1);
}

std::string FileText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Writes whatever the program shows to a file, so that a child's messages reach the test.
class ShownToFile : public UserIO {
 public:
  explicit ShownToFile(const char* file) : file_(file) {}
  bool AskYesNo(const std::string&) override { return true; }
  void ShowInfo(const std::string& text) override { Write("info: " + text + "\n"); }
  void ProgressShow(const std::string& caption, int, int) override {
    Write("progress: " + caption + "\n");
  }
  void ProgressPosition(int) override {}
  void ProgressHide() override {}
  void ProcessMessages() override {}

 private:
  void Write(const std::string& s) {
    if (FILE* f = std::fopen(file_, "ab")) {
      std::fwrite(s.data(), 1, s.size(), f);
      std::fclose(f);
    }
  }
  const char* file_;
};

// Overwrites every page of an index file with 0xFF, keeping its header row: every page then
// claims more items than it can hold.
void DamagePages(const std::string& indexFile) {
  std::vector<uint8_t> bytes = ReadFileBytes(indexFile);
  int32_t rowSize = 0;
  while (rowSize + kIndexHeaderSize <= static_cast<int32_t>(bytes.size()) && rowSize < 4096) {
    uint8_t header[kIndexHeaderSize];
    std::memcpy(header, bytes.data() + rowSize, kIndexHeaderSize);
    const int32_t pageSize = DecodeIndexHeader(header).PageSize;
    if (pageSize <= 0) break;
    rowSize += pageSize;
  }
  ASSERT_GT(bytes.size(), static_cast<size_t>(rowSize));
  std::fill(bytes.begin() + rowSize, bytes.end(), 0xFF);
  WriteFileBytes(indexFile, bytes);
}

TEST(StartUp, DamagedIndexEndsTheProgramWithTheMessageAndIsBuiltAgainAtTheNextStart) {
  TempDir dir;
  ASSERT_EQ(InChild(dir,
                    [] {
                      StartUp();
                      Awards().OpenImportFile();
                      for (int32_t nr = 1; nr <= 80; ++nr) {
                        AwardRecord r;
                        r.Set(diplom::DName, "Diplom " + std::to_string(nr));
                        r.SetInt(diplom::DipNr, nr);
                        Awards().AddImported(r);
                      }
                      Awards().CloseImportFile();
                      ShutDown();
                    }),
            0);
  DamagePages(dir.File("QXDIPDT.IX"));

  const std::string shown = dir.File("shown.txt");
  EXPECT_EQ(InChild(dir,
                    [&shown] {
                      static ShownToFile user(shown.c_str());
                      SetUser(&user);
                      HaltOnSevere = true;  // as in the program
                      StartUp();
                      Awards().OpenImportFile();
                      Awards().ImportFile()->FindRec(kImportKeyDipNr, LongToKey(40));
                      _exit(0);  // not reached
                    }),
            kSevereFailureExitCode);
  const std::string told = FileText(shown);
  EXPECT_NE(told.find("info: Fehlercode:    10070\rDas Programm wird abgebrochen. \r"),
            std::string::npos)
      << told;
  EXPECT_FALSE(std::filesystem::exists(dir.File("QXDIPDT.IX")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("QXDIPDT.DAT")));
  const std::string dump = FileText(dir.File("IFD.ERR"));
  EXPECT_NE(dump.find("     Fileblock  " + dir.Path() + "/QXDIPDT\r\n     - Err: 10070"),
            std::string::npos)
      << dump;

  std::remove(shown.c_str());
  EXPECT_EQ(InChild(dir,
                    [&shown] {
                      static ShownToFile user(shown.c_str());
                      SetUser(&user);
                      HaltOnSevere = true;
                      StartUp();
                      int found = 0;
                      for (int32_t nr = 1; nr <= 80; ++nr) found += HasAward(nr) ? 1 : 0;
                      ShutDown();
                      _exit(found == 80 ? 0 : 1);
                    }),
            0);
  EXPECT_NE(FileText(shown).find("progress:  Indexaufbau Datei: "), std::string::npos);
  EXPECT_EQ(FileText(shown).find("info: "), std::string::npos);
}

// Own awards that cannot be written at shutdown are not lost without a word.
TEST(StartUp, ShutdownTellsWhenTheOwnAwardsCannotBeWritten) {
  TempDir dir;
  const std::string shown = dir.File("shown.txt");
  EXPECT_EQ(InChild(dir,
                    [&shown] {
                      static ShownToFile user(shown.c_str());
                      SetUser(&user);
                      StartUp();
                      AddAward("Mine", 10000, true);
                      std::filesystem::create_directory(kOwnDataFile);  // stands in the way
                      ShutDown();
                    }),
            0);
  // The start shows the rebuild's progress (no caption), the shutdown its failure.
  EXPECT_EQ(FileText(shown),
            "progress: \ninfo: Die eigenen Diplome konnten nicht in QXDIPEIG.DAT gesichert "
            "werden.\n");
}

}  // namespace
