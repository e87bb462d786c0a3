// The application sheet of one award: a printable page (HTML, UTF-8) with the award's data, the
// manager's full address, the announcement text, the own note, the points reached and needed
// with their date, and an empty QSO table to fill in.
#pragma once

#include <string>
#include <string_view>

#include "app/diplomrec.h"

// Text with &, <, > and " written as entities.
std::string HtmlEscaped(std::string_view utf8);

// The sheet of an award; `text` and `note` are its texts (Windows-1252, CR LF between lines).
// `qsoRows` empty rows make the QSO table.
std::string AwardSheetHtml(const DiplomRec& award, const std::string& text, const std::string& note,
                           int qsoRows = 20);

// The sheet of an award with its texts as the text files hold them. False, with `unreadable` the
// name of the text file, when a text file cannot be read: a sheet without the text is no sheet.
bool AwardSheetHtmlWithTexts(const DiplomRec& award, std::string& html, const char*& unreadable);
