#include "app/startup.h"

#include <unistd.h>

#include <cstdlib>

#include "app/awardfiles.h"
#include "app/errorreport.h"
#include "app/importswap.h"
#include "app/owndata.h"
#include "base/userio.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"

std::string ProgramDirectory(std::string_view cwd) {
  std::string dir(cwd);
  if (!dir.empty() && dir.back() != '/' && dir.back() != ':') dir += '/';
  return dir;
}

void StartUp() {
  char cwd[kMaxFileName + 1];
  SetDataDir(ProgramDirectory(getcwd(cwd, sizeof cwd) != nullptr ? cwd : ""));
  if (!InitFileManager()) std::exit(1);
  // An import killed in its swap is finished, one killed before it dropped (app/importswap.h); a
  // swap file that names no whole swap is left as it is, and the user told.
  std::string told;
  if (SettleImportSwap(&told) == SwapState::kPending) User().ShowInfo(told);
  if (Awards().OpenDiplomFile()) Awards().RebuildDiplomFile();
}

void ShutDown() {
  // The own awards of this run exist nowhere else: a failure to write them must not pass unseen.
  if (Awards().DiplomFile() != nullptr && !Awards().ExportOwnData()) {
    User().ShowInfo(OwnDataNotSavedText());
  }
  while (Awards().DiplomFile() != nullptr) Awards().CloseDiplomFile();
  ExitEngine();
}
