#include "app/textfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>

#include "base/textparse.h"
#include "base/userio.h"

namespace {

constexpr long kFirstOwnNumber = 200000;

long EntryNumber(std::string_view line) {
  long n = 0;
  for (int i = 0; i < 8; ++i) n = n * 10 + (line[i] - '0');
  return n;
}

std::string EightDigits(long n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08ld", n);
  return buf;
}

// Reads the text of entry `n` from `lines`; false when there is none. Lines before the entry's
// first start line do not matter, so a walk may begin at `from` when that is known.
bool FindText(const TextLines& lines, long n, std::string& text, size_t from = 0) {
  bool found = false;
  for (size_t i = from; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!IsTextStart(line)) {
      if (found) text += "\r\n" + line;
      continue;
    }
    if (EntryNumber(line) == n) {
      text = line.substr(8);
      found = true;
    } else if (found) {
      break;
    }
  }
  return found;
}

// Removes every line of entry `n`; with `replacement` the entry's first line is replaced by it.
// Answers whether the entry was there.
bool RewriteEntry(TextLines& lines, long n, const TextLines* replacement) {
  TextLines out;
  long current = 0;
  bool seen = false;
  for (const std::string& line : lines) {
    if (IsTextStart(line)) current = EntryNumber(line);
    if (current != n || n == 0) {
      out.push_back(line);
      continue;
    }
    if (replacement != nullptr && IsTextStart(line) && !seen) {
      out.insert(out.end(), replacement->begin(), replacement->end());
    }
    seen = true;
  }
  lines.swap(out);
  return seen;
}

// The number of a new own text: one above the largest number in the file (at least 200001). Past
// the largest 8-digit number the numbering goes on at the lowest number above 200000 that no entry
// uses; 0 when there is none left.
long NewOwnNumber(const TextLines& lines) {
  std::set<long> used;
  for (const std::string& line : lines) {
    if (IsTextStart(line)) used.insert(EntryNumber(line));
  }
  const long largest = used.empty() ? kFirstOwnNumber : std::max(*used.rbegin(), kFirstOwnNumber);
  if (largest < kLargestTextNumber) return largest + 1;
  long n = kFirstOwnNumber + 1;
  for (auto at = used.upper_bound(kFirstOwnNumber); at != used.end() && *at == n; ++at) ++n;
  return n <= kLargestTextNumber ? n : 0;
}

// The entry's lines: the number and the text's first line, then its further lines.
TextLines EntryLines(long n, std::string_view text) {
  TextLines lines = SplitTextLines(text);
  lines.front() = EightDigits(n) + lines.front();
  return lines;
}

// Tells the user that a text could not be stored; the award keeps its reference.
std::string NotSaved(std::string_view reference) {
  User().ShowInfo("Die Datei " + std::string(kOwnTextFile) +
                  " kann nicht gelesen oder geschrieben werden. Der Text wurde nicht gespeichert.");
  return std::string(reference);
}

}  // namespace

long TextNumber(std::string_view reference) {
  const std::string_view t = TrimBlanks(reference);
  if (t.empty()) return 0;
  long n = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    if (n > kLargestTextNumber) return 0;  // also ends the loop before n could overflow
  }
  return n;
}

bool IsTextStart(std::string_view line) {
  if (line.size() < 8) return false;
  for (int i = 0; i < 8; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return true;
}

std::string TextFileUnreadableText(const char* file) {
  return "Die Datei " + std::string(file) + " kann nicht gelesen werden.";
}

TextState ReadText(std::string_view reference, std::string& text, const char** unreadable) {
  return TextSnapshot().Read(reference, text, unreadable);
}

TextState TextSnapshot::Read(std::string_view reference, std::string& text,
                             const char** unreadable) {
  text.clear();
  const long n = TextNumber(reference);
  if (n == 0) return kTextNotFound;
  // The user's file is searched first: while it cannot be read, an imported text of the same
  // number may not be the one the award means.
  for (auto [file, name, state] : {std::tuple{&own_, kOwnTextFile, kTextOwn},
                                   std::tuple{&imported_, kImportTextFile, kTextImported}}) {
    if (Find(*file, name, n, text)) {
      // The published list ends its texts with end-of-file marks; the file keeps them, the
      // reader of the text (shown, printed, exported, searched, on the sheet) gets none.
      text.erase(std::remove(text.begin(), text.end(), '\x1A'), text.end());
      return state;
    }
    text.clear();
    if (!file->Readable) {
      if (unreadable != nullptr) *unreadable = name;
      return kTextUnreadable;
    }
  }
  return kTextNotFound;
}

// The pieces of a file: first its bytes, read in pieces; then its lines, split as LoadLines
// splits them (CR, LF or CR LF ends a line; a last line without an end counts when not empty)
// and indexed by entry number as they come.
void TextSnapshot::LoadPiece(File& file, const char* name, size_t bytes) {
  if (file.Loaded) return;
  if (!file.Started) {
    file.Started = true;
    file.In.reset(std::fopen(name, "rb"));
    if (!file.In) {
      file.Readable = access(name, F_OK) != 0;  // missing: empty
      file.Loaded = true;
      return;
    }
  }
  if (!file.AllRead) {
    const size_t had = file.Bytes.size();
    // No more room than the rest of the file needs (one byte over, to meet its end): a reader of
    // one short text must not clear a megabyte for it.
    struct stat st;
    if (fstat(fileno(file.In.get()), &st) == 0 && st.st_size >= 0) {
      const auto size = static_cast<size_t>(st.st_size);
      bytes = std::min(bytes, (size > had ? size - had : 0) + 1);
    }
    file.Bytes.resize(had + bytes);
    const size_t got = std::fread(file.Bytes.data() + had, 1, bytes, file.In.get());
    file.Bytes.resize(had + got);
    if (got < bytes) {
      file.AllRead = true;
      const bool failed = std::ferror(file.In.get()) != 0;
      file.In.reset();
      if (failed) {
        file.Readable = false;
        file.Loaded = true;
        file.Bytes.clear();
      }
    }
    return;
  }
  const std::string& all = file.Bytes;
  const size_t end = std::min(all.size(), file.Pos + bytes);
  while (file.Pos < end) {
    const size_t stop = std::min(all.find_first_of("\r\n", file.Pos), all.size());
    file.Line.append(all, file.Pos, stop - file.Pos);
    file.Pos = stop;
    if (stop == all.size()) break;
    if (IsTextStart(file.Line)) file.FirstStart.emplace(EntryNumber(file.Line), file.Lines.size());
    file.Lines.push_back(std::move(file.Line));
    file.Line.clear();
    file.Pos += all[stop] == '\r' && stop + 1 < all.size() && all[stop + 1] == '\n' ? 2 : 1;
  }
  if (file.Pos < all.size()) return;
  if (!file.Line.empty()) {
    if (IsTextStart(file.Line)) file.FirstStart.emplace(EntryNumber(file.Line), file.Lines.size());
    file.Lines.push_back(std::move(file.Line));
  }
  file.Readable = true;
  file.Loaded = true;
  std::string().swap(file.Bytes);
}

void TextSnapshot::Load(File& file, const char* name) {
  while (!file.Loaded) LoadPiece(file, name, size_t{1} << 20);
}

bool TextSnapshot::LoadSome(size_t bytes) {
  if (!own_.Loaded) {
    LoadPiece(own_, kOwnTextFile, bytes);
    return false;
  }
  if (!imported_.Loaded) {
    LoadPiece(imported_, kImportTextFile, bytes);
    return false;
  }
  return true;
}

bool TextSnapshot::Find(File& file, const char* name, long n, std::string& text) {
  Load(file, name);
  if (!file.Readable) return false;
  const auto at = file.FirstStart.find(n);
  return at != file.FirstStart.end() && FindText(file.Lines, n, text, at->second);
}

std::string SaveText(TextState state, std::string_view text, std::string_view reference) {
  const long old = TextNumber(reference);
  TextLines lines;
  // A file that cannot be read is not empty: writing it would lose its texts, and its numbers
  // would be given out again to texts that other awards already point to.
  if (!LoadLines(kOwnTextFile, lines)) return NotSaved(reference);
  std::string result;
  if (state != kTextOwn || old == 0) {
    if (!text.empty()) {
      const long n = NewOwnNumber(lines);
      if (n == 0) return NotSaved(reference);
      result = EightDigits(n);
      const TextLines entry = EntryLines(n, text);
      lines.insert(lines.end(), entry.begin(), entry.end());
    }
  } else if (text.empty()) {
    RewriteEntry(lines, old, nullptr);
  } else {
    result = EightDigits(old);
    const TextLines entry = EntryLines(old, text);
    // An own text that has gone missing from the file is written anew rather than lost.
    if (!RewriteEntry(lines, old, &entry)) lines.insert(lines.end(), entry.begin(), entry.end());
  }
  if (!SaveLines(kOwnTextFile, lines)) return NotSaved(reference);
  return result;
}

std::string TextNotDeletedText(const char* file) {
  return "Die Datei " + std::string(file) +
         " kann nicht gelesen oder geschrieben werden. Der Text wurde nicht gel\xF6scht.";
}

const char* RemoveText(std::string_view reference) {
  const long n = TextNumber(reference);
  if (n == 0) return nullptr;
  const char* failed = nullptr;
  for (const char* file : {kOwnTextFile, kImportTextFile}) {
    TextLines lines;
    // A file that cannot be read may hold the text: it is left as it is, and the text stays.
    if (!LoadLines(file, lines) || (RewriteEntry(lines, n, nullptr) && !SaveLines(file, lines))) {
      failed = file;
    }
  }
  return failed;
}

bool DeleteText(std::string_view reference) {
  const char* failed = RemoveText(reference);
  if (failed != nullptr) User().ShowInfo(TextNotDeletedText(failed));
  return failed == nullptr;
}
