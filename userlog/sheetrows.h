// The application sheet's QSO table filled from the user's log: the contacts that count toward
// the award, as the sheet prints them. The sheet itself (app/awardsheet.h) knows nothing of the
// log; it takes these rows.
#pragma once

#include <string>
#include <vector>

#include "app/awardsheet.h"
#include "app/diplomrec.h"
#include "userlog/counting.h"
#include "userlog/logresult.h"
#include "userlog/qso.h"

// A contact as a row of the sheet's table.
SheetQsoRow SheetRowOf(const Qso& qso);
// The sources of a confirmation as the sheet names them ("QSL-Karte, LoTW").
std::string QslSourceNames(uint8_t sources);
// The rows of the contacts that count by the rule; for a rule that asks for confirmations the
// contact each confirmed unit counts by (one a unit), with the unit and the confirming sources.
std::vector<SheetQsoRow> SheetRowsOf(const LoadedLog& log, const AwardRule& rule);

// The sheet of an award with its texts and the contacts that count toward it. Not ok, naming the
// file, when a text file, the rules file or the log cannot be read: a sheet without the text or
// the contacts is no sheet.
LogResult AwardSheetWithLog(const DiplomRec& award, std::string& html);
