// libFuzzer target: the text files QXDIPT.DAT and QXDIPTE.DAT. The input holds the first after
// its length as four little-endian bytes, then the second (pairfuzz.h's split). For every number
// that begins an entry in them, and a few that do not, ReadText and a TextSnapshot must answer
// as a plain linear reading of the files' bytes does (written here on its own from the files'
// rules); a text saved must be found again under the reference it got, with the same words; a
// text deleted must be gone.
#include <stdlib.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// ---- The files read in one pass from their bytes, by the files' rules -----------------------

// The lines of a file: CR LF, LF or CR ends a line; a last line without an end counts.
std::vector<std::string> Lines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The number of a line that begins an entry (its first 8 characters are digits).
std::optional<long> StartNumber(const std::string& line) {
  if (line.size() < 8) return std::nullopt;
  long n = 0;
  for (size_t i = 0; i < 8; ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
    n = n * 10 + (line[i] - '0');
  }
  return n;
}

// The text of entry `n`: from its first start line (the rest after the digits) through the
// lines that follow it up to the next start of another number, CR LF between lines. A start of
// the same number directly in that run begins the text again.
std::optional<std::string> LinearText(const std::vector<std::string>& lines, long n) {
  std::optional<std::string> text;
  for (const std::string& line : lines) {
    const std::optional<long> start = StartNumber(line);
    if (start == n) {
      text = line.substr(8);
    } else if (start && text) {
      break;
    } else if (!start && text) {
      *text += "\r\n" + line;
    }
  }
  return text;
}

// The own file is searched before the imported one. A text is read without its end-of-file
// marks (0x1A), which the file keeps.
TextState LinearRead(const std::vector<std::string>& own, const std::vector<std::string>& imported,
                     long n, std::string& text) {
  text.clear();
  if (n == 0) return kTextNotFound;
  for (auto [lines, state] : {std::pair{&own, kTextOwn}, std::pair{&imported, kTextImported}}) {
    if (auto t = LinearText(*lines, n)) {
      for (const char c : *t) {
        if (c != '\x1A') text += c;
      }
      return state;
    }
  }
  return kTextNotFound;
}

// Every entry number of both files as a reference, with the input's own references.
std::set<std::string> AllReferences(std::set<std::string> refs, const std::vector<std::string>& own,
                                    const std::vector<std::string>& imported) {
  for (const auto* lines : {&own, &imported}) {
    for (const std::string& line : *lines) {
      if (StartNumber(line)) refs.insert(line.substr(0, 8));
    }
  }
  return refs;
}

void CompareWithLinearReading(const std::set<std::string>& refs,
                              const std::vector<std::string>& own,
                              const std::vector<std::string>& imported) {
  TextSnapshot snapshot;
  for (const std::string& ref : refs) {
    std::string expected, a, b;
    const TextState want = LinearRead(own, imported, TextNumber(ref), expected);
    const TextState sa = ReadText(ref, a);
    const TextState sb = snapshot.Read(ref, b);
    if (sa != want || a != expected || sb != want || b != expected) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  StartFuzzFolder();
  std::vector<uint8_t> imported, own;
  SplitPair(in, size, imported, own);
  PutFile(kImportTextFile, imported);
  PutFile(kOwnTextFile, own);
  const std::vector<std::string> ownLines = Lines(own), importedLines = Lines(imported);
  const std::set<std::string> refs = References(in, size);
  CompareWithLinearReading(AllReferences(refs, ownLines, importedLines), ownLines, importedLines);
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
