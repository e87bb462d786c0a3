// libFuzzer target: the import of the published list. The input holds the table (DIPLOME.DBF),
// its memo file (DIPLOME.DBT) and the list's text file (DIPLOMETXT.DAT, absent when empty), each
// of the first two after its length as four little-endian bytes (pairfuzz.h's split, twice). The
// import must end without a crash, an overrun or a severe engine failure; a table it does not read
// changes neither the import copy nor QXDIPT.DAT.
#include <stdlib.h>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/textfiles.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/fuzz/appfuzz.h"
#include "tests/fuzz/pairfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  StartFuzzFolder();
  if (Awards().DiplomFile() == nullptr) {
    if (!Awards().OpenDiplomFile()) abort();
    Awards().RebuildDiplomFile();
  }
  std::vector<uint8_t> table, rest, memo, listText;
  SplitPair(in, size, table, rest);
  SplitPair(rest.data(), rest.size(), memo, listText);
  PutFile(kTableFile, table);
  PutFile(kMemoFile, memo);
  PutFile(kListTextFile, listText, true);
  const std::vector<uint8_t> textsBefore = GetFile(kImportTextFile);
  ImportSummary s;
  ImportList(false, &s);
  RequireNoSevereFailure();
  if (!s.OwnAwardsSaved) abort();
  if (!s.TableRead && GetFile(kImportTextFile) != textsBefore) abort();
  if (s.TableRead && s.Added + s.Refused > s.Rows) abort();
  return 0;
}
