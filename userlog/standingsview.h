// How the user last left the standings window: the column it was sorted by and in which
// direction, the quick filter and the choice "only awards still open". Kept in the program folder
// in Diplomstand.txt (Windows-1252, lines ended by CR LF, written whole as the rules file is):
//
//   # Ansicht des Diplomstands
//   sort;7;ab        the column (from 0) and "auf" (ascending) or "ab" (descending)
//   filter;Leucht    the quick filter as typed (may be empty; ";" in it is kept)
//   offen;J          "J": only awards still open, "N": all
//
// A missing file is the default view (closest first, no filter, all awards). A line the program
// does not know is skipped: the view is a convenience, and a file edited by hand must not keep
// the window from opening. A file that cannot be read is never written over.
#pragma once

#include <string>

inline constexpr const char* kStandingsViewFile = "Diplomstand.txt";

struct StandingsView {
  int Column = -1;  // -1: the default order (closest first)
  bool Descending = true;
  std::string Filter;  // Windows-1252
  bool OnlyOpen = false;

  bool operator==(const StandingsView&) const = default;
};

// Reads the file; false (and `view` untouched) when it exists but cannot be read.
bool LoadStandingsView(StandingsView& view);
// Writes the file whole; false when it could not be written (the old file then stays).
bool SaveStandingsView(const StandingsView& view);
