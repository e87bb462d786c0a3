// The program's one written form of a date: dd.mm.yyyy ("05.03.1998"). The award list, the
// own-data file, the entry form, the change report, the application sheet, the log's lists and
// diplomctl all write a day number through DayText.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What DayText writes for no date: the form with its digits blank, as the award list shows an
// award without a date and as the own-data file keeps it.
inline constexpr std::string_view kNoDateText = "  .  .    ";

// The date of day number `day` as dd.mm.yyyy; a negative day number (NoDate) is kNoDateText. A
// record's date field holds 0 for no date as well: read it through ShownDate (app/diplomrec.h).
// Where a place shows no date otherwise (an empty entry field, an empty field of the rules file,
// "-" on the application sheet), it says so itself.
std::string DayText(int32_t day);
