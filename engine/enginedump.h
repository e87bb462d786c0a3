// The engine's own diagnostics: the default Report of the error manager appends a dump of the
// failures of the last operation to the dump file when that operation failed severely, and notes
// "PosErrorDeleteKey" when an index was found to lack a key during the run.
//
// Dump block: an empty line, the header "*->  yyyy:mm:dd  hh:mm" (numbers padded with blanks), then
// the block's lines; lines end with CR LF. The helpers below build the texts; Report itself is a
// member of IFDErrorManager (opframe.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/opframe.h"

constexpr int kMaxDumpLine = 255;

// A composed line of at most 255 characters (more is cut).
struct DumpLine {
  char Text[kMaxDumpLine + 1] = {};
  int Len = 0;
  void Append(std::string_view s);
  void AppendNumber(int64_t v);
  std::string_view View() const { return {Text, static_cast<size_t>(Len)}; }
};

// "*->  " + date + "  " + time, for the given moment.
DumpLine DumpHeader(int year, int month, int day, int hour, int minute);
// The text of one entry (it spans two or three lines, with CR LF inside).
DumpLine DumpEntryText(const IFDErrorEntry& entry);
// The summary line closing a dump block.
std::string_view DumpSummary();
