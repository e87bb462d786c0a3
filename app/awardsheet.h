// The application sheet of one award: a printable page (HTML, UTF-8) with the award's data, the
// manager's full address, the announcement text, the own note, the points reached and needed
// with their date, the applicant block (the user's station data), the QSO table: the contacts
// given (those of the user's log that count toward the award), then empty rows to fill in by
// hand, and at the end the date and a line to sign. A field left empty is printed as a line to fill
// in by hand (the applicant) or left out (a note, a date), never as a placeholder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/diplomrec.h"
#include "app/stationdata.h"

// One contact of the QSO table as it is printed (UTF-8).
struct SheetQsoRow {
  std::string Call, Date, Time, Band, Mode, Report;
  // For an award that counts confirmed units: the unit the contact counts for and the sources
  // that confirm it. The table has their columns when a row has one of them.
  std::string Unit, Qsl;
};

// Text with &, <, > and " written as entities.
std::string HtmlEscaped(std::string_view utf8);

// Who applies, and when: the station data (Windows-1252) and the date the sheet is made
// (dd.mm.yyyy; empty: a line to fill in).
struct SheetApplicant {
  StationData Station;
  std::string Date;
};

// The sheet of an award; `text` and `note` are its texts (Windows-1252, CR LF between lines).
// The QSO table holds the `qsos` and at least `qsoRows` rows in all (empty ones after the
// contacts).
// Test seam: the program makes the sheet through AwardSheetHtmlWithTexts.
std::string AwardSheetHtml(const DiplomRec& award, const std::string& text, const std::string& note,
                           int qsoRows = 20, const std::vector<SheetQsoRow>& qsos = {},
                           const SheetApplicant& applicant = {});

// The sheet of an award with its texts as the text files hold them, the given contacts, and the
// station data file's applicant with today's date. False, with `unreadable` the name of the file,
// when a text file or the station data file cannot be read: a sheet without the text is no
// sheet, and one without the applicant would be filled in by hand where the user has said it.
bool AwardSheetHtmlWithTexts(const DiplomRec& award, const std::vector<SheetQsoRow>& qsos,
                             std::string& html, const char*& unreadable);
