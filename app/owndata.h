// Lines of the own-data file QXDIPEIG.DAT: one award entered or changed by the user per line,
// fields separated by ";", CR LF line ends.
//
// An award is written in the plain form whenever that holds it whole: its 25 fields as they are,
// the 24th the letter "E", the line at most 255 characters, no ";" in a field but the last (the
// short text, which takes the rest of the line) and no line break in any. What the plain form
// cannot hold (a ";" typed into a field, fields too long for 255 characters together, a line
// break) is written in the escaped form instead: the 24th field is "E~", and in every other field
// "~" stands as "~~", ";" as "~s", CR as "~r" and LF as "~n"; such a line has no length limit.
// Every line of the plain form reads as it always did.
#pragma once

#include <string>
#include <string_view>

#include "app/diplomrec.h"

inline constexpr const char* kOwnDataFile = "QXDIPEIG.DAT";
constexpr size_t kOwnLineMax = 255;
// Fields of a line, the short text last; the 24th (index 23) is the form's marker.
constexpr int kOwnFieldCount = 25;
constexpr size_t kOwnMarkerField = 23;
inline constexpr const char* kOwnEscapedMarker = "E~";
constexpr char kOwnEscape = '~';

// The line of an award: its fields in the file's order, dates as "dd.mm.yyyy" (blanks for no date),
// the award number in decimal, then "E" and the short text; in the escaped form when the plain one
// cannot hold every field whole.
std::string FormatOwnLine(const DiplomRec& rec);

// Fills `rec` (cleared first) from a line of either form; the award is marked as own ("E"). In a
// plain line (cut to 255 characters) a text field holding ";" shifts the following fields, as that
// form cannot tell. An award number that is not a whole
// decimal number within 32 bits (or is blank) reads as 0, and the answer is false.
bool ParseOwnLine(std::string_view line, const WritableRec& rec);
