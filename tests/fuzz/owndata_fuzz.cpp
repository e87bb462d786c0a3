// libFuzzer target: the own-data file QXDIPEIG.DAT as the start-up reads it. Every line read and
// written again must read back to the same award, whatever its length or content; the start-up's
// rebuild must take the file without a severe failure, and exporting what it made, then starting
// again and exporting once more, must give the same file (nothing is lost or changed on the way
// round).
#include <stdlib.h>

#include <cstring>
#include <string>

#include "app/awardfiles.h"
#include "app/owndata.h"
#include "app/textlines.h"
#include "engine/dbobject.h"
#include "tests/fuzz/appfuzz.h"

namespace {

void CheckLine(const std::string& line) {
  AwardRecord a, b;
  ParseOwnLine(line, a);
  const std::string once = FormatOwnLine(a);
  ParseOwnLine(once, b);
  if (a != b || FormatOwnLine(b) != once) abort();
}

std::vector<uint8_t> StartAndExport() {
  if (!Awards().OpenDiplomFile()) abort();
  Awards().RebuildDiplomFile();
  RequireNoSevereFailure();
  const bool exported = Awards().ExportOwnData();
  RequireNoSevereFailure();
  Awards().CloseDiplomFile();
  if (!exported) abort();
  return GetFile(kOwnDataFile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  StartFuzzFolder();
  PutFile(kOwnDataFile, std::vector<uint8_t>(in, in + size));
  TextLines lines;
  if (!LoadLines(kOwnDataFile, lines)) abort();
  for (const std::string& line : lines) CheckLine(line);
  const std::vector<uint8_t> first = StartAndExport();
  if (StartAndExport() != first) abort();
  return 0;
}
