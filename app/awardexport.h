// Export of every award of the award file, in a list order, as CSV (RFC 4180) or as JSON (one
// array of objects). Output is UTF-8; dates are ISO 8601 (YYYY-MM-DD, empty or null for none);
// the announcement text and the own note are exported as their text with LF between lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

enum class ExportFormat { kCsv, kJson };

// The field names, in the order of the CSV columns and of each JSON object's members.
inline constexpr const char* kExportFields[] = {
    "DipNr",    "DName",   "DAusgeber", "DAusschreibung", "DPrefix",   "Eindatum", "Editdatum",
    "AktDatum", "MAnrede", "MVorname",  "MNachname",      "MCall",     "MStrasse", "MHausnr",
    "MLandKZ",  "MPLZ",    "MOrt",      "Punkte",         "Punktziel", "Worked",   "QRT",
    "Kurztext", "Eigen",   "DText",     "EText"};

// A field as CSV wants it: quoted (with doubled quotes) when it holds a comma, a quote or a line
// break, else as it stands.
std::string CsvField(std::string_view value);
// A JSON string literal (quotes included) of UTF-8 text.
std::string JsonString(std::string_view utf8);
// The ISO 8601 form of a day number; empty for no date.
std::string IsoDate(int32_t day);

// Writes every award of the open award file in the order of key `keyNr`. False when writing
// failed.
bool ExportAwards(uint16_t keyNr, ExportFormat format, std::FILE* out);
