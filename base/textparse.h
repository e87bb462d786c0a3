// Reading fixed-width text fields: blanks trimmed, a whole decimal number read without an
// exception. The fields of the published list, of the program's own files and of the entry
// fields are blank-padded, so these are shared by every layer above.
#pragma once

#include <string_view>

// Blanks removed at both ends.
std::string_view TrimBlanks(std::string_view s);

// A memo or award-number field read as a whole decimal number (blanks around it allowed). False
// when the field is not blank and not a number.
bool ParseWholeNumber(std::string_view field, long& value);
