// The marks the user sets on contacts of an award: submitted (sent with an application) or
// blocked (never to count for this award, e.g. refused by the award manager). They are kept in
// the marks file Diplommarken.txt in the program folder, one contact and award per line (CR LF,
// Windows-1252), fields separated by ";":
//
//   # comment lines begin with "#"
//   4711;DL1ABC;01.05.2023;1234;20m;CW;gesperrt
//
// 1. the award number; 2. the call as the log has it; 3. the contact's date, dd.mm.yyyy; 4. its
// time to the minute, HHMM; 5. its band and 6. its mode as the log has them (either may be empty);
// 7. the mark: "eingereicht" (submitted) or "gesperrt" (blocked).
// Fields 2 to 6 are the contact's identity in the log (userlog/logmerge.h): a mark names the one
// contact of the log with that call, date, minute, band and mode. A mark whose contact is no
// longer in the log stays in the file and counts for nothing.
//
// Invariants:
//   1. An award holds at most one mark per contact; a second line for it is refused.
//   2. A contact unmarked is no line of the file.
//   3. The file is replaced whole through a synced temporary file, as the rules file is; a file
//      that cannot be read or holds a line that is none of the above is reported with its line
//      and never written over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userlog/logresult.h"
#include "userlog/qso.h"

inline constexpr const char* kMarkFile = "Diplommarken.txt";

enum class QsoMark : uint8_t { kNone, kSubmitted, kBlocked };

// The mark as the file writes it ("eingereicht", "gesperrt"; "" for kNone).
std::string_view MarkWord(QsoMark mark);

struct MarkedQso {
  int32_t Award = 0;
  std::string Call;   // upper case
  int32_t Date = -1;  // day number
  std::string Time;   // HHMM
  std::string Band, Mode;
  QsoMark Mark = QsoMark::kNone;

  bool operator==(const MarkedQso&) const = default;
  // Whether the mark names the contact: the log's identity (call, date, minute, band, mode).
  bool Names(const Qso& qso) const;
};

// The mark of a contact of the log for an award (its identity taken from the contact).
MarkedQso MarkOf(int32_t award, const Qso& qso, QsoMark mark);

// A date as dd.mm.yyyy or yyyy-mm-dd, a time as HHMM: not ok (kMarkBadDate, kMarkBadTime) for
// text that is none.
LogResult ParseMarkDate(std::string_view text, int32_t& day);
LogResult ParseMarkTime(std::string_view text, std::string& time);

// A line of the file, and back. Not ok, with the reason, when the line is no mark.
std::string FormatMarkLine(const MarkedQso& mark);
LogResult ParseMarkLine(std::string_view line, MarkedQso& mark);
// The marks of lines of the file's form (comment and blank lines skipped). Not ok, naming the line
// (from 1), at the first line that is no mark or a second mark of a contact for an award.
LogResult ParseMarkLines(const std::vector<std::string>& lines, std::vector<MarkedQso>& marks);
// The comment lines the file begins with (Windows-1252): what each field holds.
std::vector<std::string> MarkFileHeader();

class AwardMarks {
 public:
  // Every mark, by award, then date and time.
  const std::vector<MarkedQso>& Marks() const { return marks_; }
  // The mark of the contact for the award (kNone when it has none).
  QsoMark Find(int32_t award, const Qso& qso) const;
  // Sets the mark of its contact for its award; kNone takes it away.
  void Set(const MarkedQso& mark);

  // Reads the marks file; a missing file is no marks. Not ok, naming the file and the line, when
  // it cannot be read or holds a line that is no mark.
  LogResult Load();
  // Writes the marks file whole; not ok when it could not be written (the old file then stays).
  LogResult Save() const;

 private:
  std::vector<MarkedQso> marks_;
};
