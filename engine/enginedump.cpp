/*
 * Writes the error manager's record of a failed operation as text, to standard output and to the
 * dump file. Report dumps only when IFDResult is above 2. Both targets go through WriteDumpLines,
 * which emits an optional initial-object line, one text per error entry and then the summary,
 * stopping at the first failed write. Each write to the file opens it anew, adds a blank line and
 * a dated header, and closes it again. Lines are composed in DumpLine buffers, so text beyond 255
 * characters is cut off.
 */
#include "engine/enginedump.h"

#include <cstdio>
#include <ctime>

#include "engine/dbobject.h"

namespace {

constexpr char kLineEnd[] = "\r\n";

void AppendPadded(DumpLine& line, int value, int width) {
  char text[16];
  // %*d pads with blanks to the width: month 3 with width 2 gives " 3".
  std::snprintf(text, sizeof text, "%*d", width, value);
  line.Append(text);
}

void AppendHexByte(DumpLine& line, unsigned value) {
  char text[4];
  // Masked to one byte, so exactly two hex digits are printed.
  std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  line.Append(text);
}

// The dump file, opened for appending (created when that fails), with the block's empty line and
// header written. Nil when any of it fails: the dump is then given up quietly.
FILE* OpenDumpFile(const char* name) {
  FILE* f = std::fopen(name, "ab");
  // Append mode keeps earlier blocks. Only when it fails is the file opened with "wb", which
  // creates or truncates it.
  if (f == nullptr) f = std::fopen(name, "wb");
  if (f == nullptr) return nullptr;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const DumpLine header =
      DumpHeader(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
  // Any failure while writing the blank line or header closes the file and returns nil, so that
  // dump writes nothing more.
  if (std::fputs(kLineEnd, f) < 0 ||
      std::fwrite(header.Text, 1, header.Len, f) != size_t(header.Len) ||
      std::fputs(kLineEnd, f) < 0) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

bool WriteLine(FILE* f, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fputs(kLineEnd, f) >= 0;
}

// The line naming the object of the failed operation, when another object was involved too.
bool InitialObjectLine(const IFDErrorManager& m, DumpLine& line) {
  // The line is written only when the initial object is a valid file and some entry names a
  // different non-null object. A dump about a single file leaves it out.
  if (!IsValidFile(m.InitialObject)) return false;
  bool other = false;
  for (int i = 0; i < m.Count; ++i) {
    const IFDFile* o = m.Entries[i].Object;
    other = other || (o != nullptr && o != m.InitialObject);
  }
  if (!other) return false;
  line.Append("     InitialFileblock  ");
  line.Append(m.InitialObject->FileName);
  return true;
}

// Writes the dump lines through `write` until it fails.
template <typename Write>
void WriteDumpLines(const IFDErrorManager& m, Write write) {
  DumpLine initial;
  // A failed write of this line ends the dump before any entry.
  if (InitialObjectLine(m, initial) && !write(initial.View())) return;
  for (int i = 0; i < m.Count; ++i) {
    if (!write(DumpEntryText(m.Entries[i]).View())) return;
  }
  write(DumpSummary());
}

}  // namespace

void DumpLine::Append(std::string_view s) {
  for (char c : s) {
    // Characters beyond kMaxDumpLine are dropped. Text has one extra byte, so the terminating NUL
    // always fits.
    if (Len >= kMaxDumpLine) return;
    Text[Len++] = c;
  }
  Text[Len] = '\0';
}

void DumpLine::AppendNumber(int64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
  Append(text);
}

DumpLine DumpHeader(int year, int month, int day, int hour, int minute) {
  DumpLine line;
  line.Append("*->  ");
  AppendPadded(line, year, 4);
  line.Append(":");
  AppendPadded(line, month, 2);
  line.Append(":");
  AppendPadded(line, day, 2);
  line.Append("  ");
  AppendPadded(line, hour, 2);
  line.Append(":");
  AppendPadded(line, minute, 2);
  return line;
}

DumpLine DumpEntryText(const IFDErrorEntry& e) {
  DumpLine line;
  // An entry for a valid file starts with an empty line and a file line, making its text three
  // lines instead of two.
  if (IsValidFile(e.Object)) {
    line.Append(kLineEnd);
    line.Append("     Fileblock  ");
    line.Append(e.Object->FileName);
    line.Append(kLineEnd);
  }
  line.Append("     - Err: ");
  line.AppendNumber(ErrorNumber(e.Code));
  line.Append(" (");
  line.AppendNumber(e.Class);
  line.Append(")  MP: ");
  line.AppendNumber(e.Flag);
  line.Append("/");
  line.AppendNumber(e.Location & 0x0FFF);
  line.Append("  [SP: ");
  line.AppendNumber(e.SubLocation);
  line.Append("  SN: ");
  line.AppendNumber(e.Step);
  line.Append("]  KN: ");
  line.AppendNumber(e.KeyNr);
  line.Append("  RN: ");
  line.AppendNumber(e.Ref);
  line.Append(kLineEnd);
  line.Append("     - DF: $");
  // The high and low bytes of OSFunction are printed separately: 0x0312 prints 03 and then 12.
  AppendHexByte(line, e.OSFunction >> 8);
  line.Append("  DS: $");
  AppendHexByte(line, e.OSFunction);
  line.Append("  DE: ");
  line.AppendNumber(e.OSError);
  return line;
}

std::string_view DumpSummary() {
  return "     - AA: $";
}

void IFDErrorManager::Report(bool toScreen, bool toFile) {
  // Only results above 2 are dumped. The index note further below is decided on its own.
  if (IFDResult > 2) {
    if (toScreen) {
      std::fputs("\n", stdout);
      WriteDumpLines(*this, [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputs("\n", stdout);
        return true;
      });
      std::fflush(stdout);
    }
    if (toFile) {
      if (FILE* f = OpenDumpFile(DumpFileName); f != nullptr) {
        // Writing stops at the first failing line, and the file is closed either way.
        WriteDumpLines(*this, [f](std::string_view text) { return WriteLine(f, text); });
        std::fclose(f);
      }
    }
  }
  // The index note gets its own block with a fresh header, whether or not a dump was written
  // above.
  if (toFile && IndexSuspect) {
    if (FILE* f = OpenDumpFile(DumpFileName); f != nullptr) {
      WriteLine(f, "PosErrorDeleteKey");
      std::fclose(f);
    }
  }
}
