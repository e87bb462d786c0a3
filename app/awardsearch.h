// The extended search over the award file: a term is looked for in the award's data fields, its
// announcement text or its own note, and, on request, similar terms are ranked by a percentage.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/diplomrec.h"

class TextSnapshot;

struct SearchOptions {
  bool Fields = true;    // "Datenfelder"
  bool Text = false;     // "Ausschreibung": the announcement text
  bool Note = false;     // "eigene Notiz": the own note
  bool Similar = false;  // "auch ähnliche Begriffe suchen"
};

// The result line of an award: the hit column (7 characters), the award number in 8, a blank,
// the name padded to 50, three blanks and the short text; at most 255 characters.
// Test seam: the program makes its result lines only through TestRecord.
std::string ResultLine(const DiplomRec& rec, bool similarOn, std::string_view hit);

// Tests one award against the term as typed; true with its result line when it matches.
bool TestRecord(std::string_view typed, const DiplomRec& rec, const SearchOptions& options,
                std::string& line);
// The same, reading the texts through a snapshot that serves a whole walk.
bool TestRecord(std::string_view typed, const DiplomRec& rec, const SearchOptions& options,
                TextSnapshot& texts, std::string& line);

// The result list: sorted, each line once.
using SearchResults = std::set<std::string>;

// Tests every award of the open award file in award-number order. `stop` is asked before each
// award (after the window had a chance to handle messages).
void SearchAwards(std::string_view typed, const SearchOptions& options, SearchResults& results,
                  const std::function<bool()>& stop);

// The lines as the result grid shows them: last first.
std::vector<std::string> GridOrder(const SearchResults& results);

// The award number in a result grid's "Nummer" cell (blanks around it allowed); false when the
// cell holds no whole number (an award number too long for its 8 characters shows as "********").
bool ResultCellNumber(std::string_view cell, int32_t& number);

// The award number of a result line (its "Nummer" column, read as a cell); none when the column
// holds no number.
// Test seam: the program reads the number from the grid's cell (ResultCellNumber).
std::optional<int32_t> ResultNumber(std::string_view line);

// Deletes the awards of these numbers everywhere, then writes the own-data file once; the user is
// told once of a text or the own data that could not be written.
void DeleteFoundAwards(const std::vector<int32_t>& numbers);
