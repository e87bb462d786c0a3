// The award list's side of the list panel: the row text of an award, the column titles and the
// column-to-key map, the sort orders and the quick-search key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/diplomrec.h"
#include "engine/keystr.h"

// " ;" Nr ";" Name ";" Prefix ";" Editdatum ";" Ausgeber ";" Ausschreibung, cut to 255.
std::string AwardRowText(const DiplomRec& rec);

// The header text whose column titles size the grid's columns.
std::string AwardHeaderText();
// Key number of each column (0: no sorting by that column).
std::array<uint8_t, 50> AwardColumnKeys();

// The sort orders in the order of the sort list; entry i selects key i + 2.
constexpr int kSortOrders = 6;
extern const char* const kSortListTexts[kSortOrders];
uint16_t SortListToKey(int entry);
// The key of a sort-list text (e.g. "Name" gives 6); 0 for an unknown text.
uint16_t SortOrderKey(std::string_view text);

// The key to search for a quick-search text in the order of key `keyNr`: for the award number a
// number key (EConvertError when the text is not a whole number), else the upper-cased text.
IFDKeyStr QuickSearchKey(std::string_view text, uint16_t keyNr);
