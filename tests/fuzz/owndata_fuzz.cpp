// libFuzzer target: the own-data file QXDIPEIG.DAT as the start-up reads it. Every line read and
// written again must read back to the same award; the start-up's rebuild must take the file
// without a severe failure, and exporting what it made, then starting again and exporting once
// more, must give the same file (nothing is lost or changed on the way round) unless a line was
// cut to the format's greatest length.
#include <stdlib.h>

#include <cstring>
#include <string>

#include "app/awardfiles.h"
#include "app/owndata.h"
#include "app/textlines.h"
#include "engine/dbobject.h"
#include "tests/fuzz/appfuzz.h"

namespace {

// A line of the file's greatest length may have lost the end of its award on the way (the format
// holds 255 characters): only a shorter one must come back whole.
void CheckLine(const std::string& line) {
  uint8_t a[kDiplomRecLen], b[kDiplomRecLen];
  ParseOwnLine(line, DiplomRec(a));
  const std::string once = FormatOwnLine(DiplomRec(a));
  if (once.size() >= kOwnLineMax) return;
  ParseOwnLine(once, DiplomRec(b));
  if (std::memcmp(a, b, kDiplomRecLen) != 0 || FormatOwnLine(DiplomRec(b)) != once) abort();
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
  // A line of the greatest length may have been cut before its award number (long fields ahead of
  // it), and its award then comes back under a new number: the format holds no more.
  TextLines exported;
  if (!LoadLines(kOwnDataFile, exported)) abort();
  for (const std::string& line : exported) {
    if (line.size() >= kOwnLineMax) return 0;
  }
  if (StartAndExport() != first) abort();
  return 0;
}
