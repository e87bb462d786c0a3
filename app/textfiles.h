// The text files QXDIPT.DAT (announcement texts of the import) and QXDIPTE.DAT (texts written or
// changed by the user).
//
// A text entry is a first line that begins with the text number as exactly 8 decimal digits,
// followed directly by the text's first line; every following line that does not begin a new entry
// belongs to the text. Texts of the user carry numbers above 200000.
#pragma once

#include <string>
#include <string_view>

#include "textlines.h"

inline constexpr const char* kImportTextFile = "QXDIPT.DAT";
inline constexpr const char* kOwnTextFile = "QXDIPTE.DAT";

enum TextState { kTextNotFound = 0, kTextOwn = 1, kTextImported = 2 };

// True when the line begins an entry: at least 8 characters, the first 8 all digits.
bool IsTextStart(std::string_view line);

// The text of a reference (a number, possibly with blanks), with CR LF between its lines.
TextState ReadText(std::string_view reference, std::string& text);

// Stores a text edited by the user and answers the new reference (empty when the text is empty).
// An imported text is never changed: editing it makes an own copy with a new number.
std::string SaveText(TextState state, std::string_view text, std::string_view reference);

// Removes the text of a reference from both text files.
void DeleteText(std::string_view reference);
