#include "app/startup.h"

#include <unistd.h>

#include <cstdlib>

#include "app/awardfiles.h"
#include "app/errorreport.h"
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
  if (OpenDiplomFile()) RebuildDiplomFile();
}

void ShutDown() {
  // The own awards of this run exist nowhere else: a failure to write them must not pass unseen.
  if (DiplomFile() != nullptr && !ExportOwnData()) {
    User().ShowInfo("Die eigenen Diplome konnten nicht in " + std::string(kOwnDataFile) +
                    " gesichert werden.");
  }
  while (DiplomFile() != nullptr) CloseDiplomFile();
  ExitEngine();
}
