#include "startup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "awardfiles.h"
#include "dbobject.h"
#include "errorreport.h"
#include "opframe.h"
#include "owndata.h"
#include "testsupport.h"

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
  DiplomFile()->ClearRecord();
  DiplomRecord().Set(diplom::DName, name);
  DiplomRecord().SetInt(diplom::DipNr, nr);
  if (own) DiplomRecord().SetChar(diplom::Eigen, 'E');
  DiplomFile()->Add();
}

bool HasAward(int32_t nr) {
  DiplomFile()->FindRec(kKeyDipNr, LongToKey(nr));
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

}  // namespace
