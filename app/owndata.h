// Lines of the own-data file QXDIPEIG.DAT: one award entered or changed by the user per line,
// fields separated by ";", CR LF line ends, each line at most 255 characters.
#pragma once

#include <string>
#include <string_view>

#include "app/diplomrec.h"

inline constexpr const char* kOwnDataFile = "QXDIPEIG.DAT";
constexpr size_t kOwnLineMax = 255;

// The line of an award: its fields in the file's order, dates as "dd.mm.yyyy" (blanks for no date),
// the award number in decimal, then "E" and the short text; cut to 255 characters.
std::string FormatOwnLine(const DiplomRec& rec);

// Fills `rec` (cleared first) from a line; the award is marked as own ("E"). A text field holding
// ";" shifts the following fields, as the format cannot tell. An award number that is not a whole
// decimal number within 32 bits (or is blank) reads as 0, and the answer is false.
bool ParseOwnLine(std::string_view line, const DiplomRec& rec);
