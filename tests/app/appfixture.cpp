/*
 * Starts the engine before each application test inside a temporary directory that is made
 * current, and stops it afterwards, returning to the old directory; helpers add imported awards
 * and read or write whole files as bytes.
 */
#include "tests/app/appfixture.h"

#include <unistd.h>

#include "app/awardfiles.h"
#include "app/errorreport.h"
#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/opframe.h"

void AppTest::SetUp() {
  // The old directory is kept for TearDown to return to.
  ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
  ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  HaltOnSevere = false;
  ErrorManager->Init();
  SetDataDir(dir_.Path() + "/");
  SetDefaultAskProc(AskRetry);
  InitEngine(0, 160, 32);
  ASSERT_EQ(IFDResult, 0);
  SetDumpFileName(dir_.File("IFD.ERR"));
}

// Closes the award files however often they were opened, before ExitEngine; then checks that no
// engine error is left and clears it, so the next test starts from zero.
void AppTest::TearDown() {
  while (Awards().DiplomFile() != nullptr) Awards().CloseDiplomFile();
  while (Awards().ImportFile() != nullptr) Awards().CloseImportFile();
  ExitEngine();
  EXPECT_EQ(IFDResult, 0);
  IFDResult = 0;
  ErrorManager->Init();
  ASSERT_EQ(chdir(oldDir_), 0);
}

void AppTest::AddImported(const std::string& name, int32_t dipNr, const std::string& prefix,
                          const std::string& dtext) {
  ASSERT_TRUE(Awards().OpenImportFile());
  AwardRecord r;
  r.Set(diplom::DName, name);
  r.SetInt(diplom::DipNr, dipNr);
  r.Set(diplom::DPrefix, prefix);
  r.Set(diplom::DText, dtext);
  EXPECT_TRUE(Awards().AddImported(r));
  Awards().CloseImportFile();
}

std::string AppTest::Content(const char* file) {
  const auto bytes = ReadFileBytes(file);
  return {bytes.begin(), bytes.end()};
}

void AppTest::Put(const char* file, const std::string& s) {
  WriteFileBytes(file, std::vector<uint8_t>(s.begin(), s.end()));
}
