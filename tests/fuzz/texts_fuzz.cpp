// libFuzzer target: the text files QXDIPT.DAT and QXDIPTE.DAT. The input holds the first after
// its length as four little-endian bytes, then the second (pairfuzz.h's split). For every number
// that begins an entry in them, and a few that do not, ReadText and a TextSnapshot must answer
// alike; a text saved must be found again under the reference it got, with the same words; a
// text deleted must be gone.
#include <stdlib.h>

#include <cstring>
#include <set>
#include <string>

#include "app/textfiles.h"
#include "tests/fuzz/appfuzz.h"
#include "tests/fuzz/pairfuzz.h"

namespace {

std::set<std::string> References(const uint8_t* in, size_t size) {
  std::set<std::string> refs{"", "1", " 12 ", "99999999", "100000000"};
  const std::string all(reinterpret_cast<const char*>(in), size);
  for (size_t at = 0; at + 8 <= all.size() && refs.size() < 16; ++at) {
    if (at == 0 || all[at - 1] == '\n' || all[at - 1] == '\r') refs.insert(all.substr(at, 8));
  }
  return refs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  StartFuzzFolder();
  std::vector<uint8_t> imported, own;
  SplitPair(in, size, imported, own);
  PutFile(kImportTextFile, imported);
  PutFile(kOwnTextFile, own);
  const std::set<std::string> refs = References(in, size);
  TextSnapshot snapshot;
  for (const std::string& ref : refs) {
    std::string a, b;
    const TextState sa = ReadText(ref, a);
    const TextState sb = snapshot.Read(ref, b);
    if (sa != sb || a != b) abort();
  }
  // Saving: an own text changed in place, an imported one copied under a new number.
  for (const std::string& ref : refs) {
    std::string old;
    const TextState state = ReadText(ref, old);
    if (state == kTextNotFound) continue;
    const std::string text = "Neu\r\nzweite Zeile";
    const std::string saved = SaveText(state, text, ref);
    std::string back;
    if (!saved.empty() && (ReadText(saved, back) != kTextOwn || back != text)) abort();
    if (!saved.empty()) {
      DeleteText(saved);
      if (ReadText(saved, back) == kTextOwn) abort();
    }
    break;
  }
  return 0;
}
