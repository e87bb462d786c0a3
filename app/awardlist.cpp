/*
 * Supplies the award list's display and keys: each award record becomes one semicolon-separated
 * row under a header of padded titles, grid columns and sort-list entries map to key numbers, and
 * a quick-search text becomes a key in the shown order.
 */
#include "app/awardlist.h"

#include "app/awardfiles.h"
#include "app/datetext.h"
#include "app/uitext.h"
#include "base/convert.h"
#include "engine/dbobject.h"
#include "engine/strconv.h"

const char* const kSortListTexts[kSortOrders] = {"Ausgeber",     "Ausschreibung", "Editdatum",
                                                 "Diplomnummer", "Name",          "Prefix"};

std::string AwardRowText(const DiplomRec& rec) {
  std::string row = " ;";
  row += FormatNumberPicture("#####", rec.GetInt(diplom::DipNr)).View();
  row += ";" + rec.Get(diplom::DName) + ";" + rec.Get(diplom::DPrefix) + ";";
  row += DayText(ShownDate(rec.GetInt(diplom::Editdatum)));
  row += ";" + rec.Get(diplom::DAusgeber) + ";" + rec.Get(diplom::DAusschreibung);
  // Cut to 255 characters, so a long Ausschreibung loses its end.
  if (row.size() > 255) row.resize(255);
  return row;
}

std::string AwardHeaderText() {
  std::string h = "  ;Nr.  ;" + PadRight("Name", 29) + ";" + "Prefix;" + "Editdatum;" +
                  PadRight("Ausgeber", 9) + ";" + PadRight("Ausschreibung", 255);
  if (h.size() > 255) h.resize(255);
  return h;
}

std::array<uint8_t, 50> AwardColumnKeys() {
  // Columns past the seven listed keep key 0 and offer no sorting; the first column, the row's
  // leading blank, is also 0.
  std::array<uint8_t, 50> keys{};
  const uint8_t byColumn[] = {
      0, kKeyDipNr, kKeyName, kKeyPrefix, kKeyEditdatum, kKeyAusgeber, kKeyAusschreibung};
  for (size_t i = 0; i < sizeof byColumn; ++i) keys[i] = byColumn[i];
  return keys;
}

uint16_t SortListToKey(int entry) {
  // The sort list's order must follow the key numbering: "Name" is entry 4 and gives key 6.
  return static_cast<uint16_t>(entry + 2);
}

uint16_t SortOrderKey(std::string_view text) {
  for (int i = 0; i < kSortOrders; ++i) {
    if (text == kSortListTexts[i]) return SortListToKey(i);
  }
  return 0;
}

IFDKeyStr QuickSearchKey(std::string_view text, uint16_t keyNr) {
  // Only a non-empty text in award-number order becomes a number key; an empty text there gives an
  // empty text key.
  if (!text.empty() && keyNr == kKeyDipNr) return LongToKey(StrToInt(text));
  IFDKeyStr key;
  key.Assign(KeyUpcase(text).View());
  return key;
}
