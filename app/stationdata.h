// The user's own station data ("Eigene Stationsdaten"): call, name, address, DOK and locator,
// entered once and printed on every application sheet as the applicant. They are kept in the
// text file Stationsdaten.txt in the program folder, Windows-1252 with CR LF line ends as the
// program's other text files:
//
//   # Eigene Stationsdaten für den Diplomantrag
//   Rufzeichen=DL9ZZZ
//   Name=Hans Muster
//   Anschrift=Musterweg 1
//   Anschrift=12345 Musterstadt
//   DOK=A01
//   Locator=JO62qm
//
// Invariants of the file:
// 1. every line is empty, a comment ("#" first) or NAME=VALUE with one of the five names above;
// 2. each name but Anschrift is there at most once; Anschrift once for each line of the address,
//    in order;
// 3. no value holds a control character; the call is letters, digits and "/" (at most 20), the
//    DOK letters and digits (at most 12), the locator a grid square of 4, 6 or 8 characters.
//
// The file is written whole through Stationsdaten.txt.new, synced and renamed, as the rules
// file is. A file that cannot be read or breaks an invariant is reported with its line and never
// written over: the user sees why and mends it, nothing is lost.
#pragma once

#include <string>

inline constexpr const char* kStationFile = "Stationsdaten.txt";

// The station data, Windows-1252. The address holds its lines with "\n" between them.
struct StationData {
  std::string Call, Name, Address, Dok, Locator;

  bool operator==(const StationData&) const = default;
};

enum class StationError {
  kOk,
  kUnreadable,   // the file exists but cannot be read
  kNotWritten,   // the file could not be written (the old one stays)
  kBadLine,      // a line that is neither empty, a comment nor NAME=VALUE
  kUnknownName,  // NAME is none of the five
  kTwice,        // a name other than Anschrift given twice
  kControlChar,  // a value holds a control character (a tab, say)
  kBadCall,
  kBadDok,
  kBadLocator,
};

// The result of reading, checking or writing: ok, or the reason with the file's line (0 when
// the reason has none) and the value or name it concerns (Windows-1252).
struct StationResult {
  StationError Error = StationError::kOk;
  int Line = 0;
  std::string Value;

  bool Ok() const { return Error == StationError::kOk; }
};

// The reason as a sentence: German for the window, English for diplomctl (UTF-8).
std::string StationMessage(const StationResult& result, bool german);

// Trims the fields, upper-cases the call and the DOK, writes the locator as "JO62qm", and checks
// them (invariant 3); not ok, naming the value, when a field cannot be kept.
StationResult NormalizeStation(StationData& data);

// Reads the file; a missing file is empty data. Not ok, naming the line, when it cannot be read or
// breaks an invariant (then `data` is empty).
StationResult LoadStation(StationData& data);

// Normalizes the data and writes the file whole; not ok when a field cannot be kept or the file
// could not be written (the old one then stays).
StationResult SaveStation(StationData data);
