/*
 * Writes every award of the open award file to a stream as CSV or JSON. AwardValues turns one
 * record into typed values in the order of kExportFields, CsvRow or JsonObject formats them, and
 * ExportAwards runs the walk through Awards().ForEachAward, writing a header or opening bracket
 * before it and a closing bracket after it. Record strings go from Windows-1252 to UTF-8, and the
 * two long texts are read through one TextSnapshot that serves the whole walk. A write failure or
 * an unreadable text makes the result false, though what was already written stays in the stream.
 */
#include "app/awardexport.h"

#include <vector>

#include "app/awardfiles.h"
#include "app/diplomrec.h"
#include "app/ownaward.h"
#include "app/textfiles.h"
#include "base/cp1252.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"

namespace {

// One exported value: text (already UTF-8), a number, a boolean, or a date (empty: none).
struct Value {
  // Type matters only to JSON: numbers and booleans go out unquoted, and an empty date becomes
  // null. CSV uses the text alone.
  enum Kind { kText, kNumber, kBool, kDate } Type;
  std::string Text;
};

Value Text(const DiplomRec& r, StrField f) {
  return {Value::kText, AnsiToUtf8(r.Get(f))};
}
Value Date(const DiplomRec& r, int offset) {
  return {Value::kDate, IsoDate(ShownDate(r.GetInt(offset)))};
}

// A text of the text files with LF between its lines.
Value LongText(TextSnapshot& texts, std::string_view reference, bool& unreadable) {
  std::string text;
  // A text that cannot be read sets the caller's flag; its empty text is still returned, and
  // ExportAwards then stops the walk.
  if (texts.Read(reference, text) == kTextUnreadable) unreadable = true;
  std::string out;
  for (const char c : AnsiToUtf8(text)) {
    // Dropping every CR turns CRLF line ends into LF; a lone CR is dropped as well.
    if (c != '\r') out += c;
  }
  return {Value::kText, out};
}

// The values of one award, in the order of kExportFields.
std::vector<Value> AwardValues(const DiplomRec& r, TextSnapshot& texts, bool& unreadable) {
  // A worked code of 0 is exported as an empty string, not as a NUL character.
  const char worked = r.GetChar(diplom::Worked);
  // JsonObject takes each member name from kExportFields at the same index, so a value added here
  // needs its name at the same place there.
  return {
      {Value::kNumber, std::to_string(r.GetInt(diplom::DipNr))},
      Text(r, diplom::DName),
      Text(r, diplom::DAusgeber),
      Text(r, diplom::DAusschreibung),
      Text(r, diplom::DPrefix),
      Date(r, diplom::Eindatum),
      Date(r, diplom::Editdatum),
      Date(r, diplom::AktDatum),
      Text(r, diplom::MAnrede),
      Text(r, diplom::MVorname),
      Text(r, diplom::MNachname),
      Text(r, diplom::MCall),
      Text(r, diplom::MStrasse),
      Text(r, diplom::MHausnr),
      Text(r, diplom::MLandKZ),
      Text(r, diplom::MPLZ),
      Text(r, diplom::MOrt),
      Text(r, diplom::Punkte),
      Text(r, diplom::Punktziel),
      {Value::kText, worked == '\0' ? "" : AnsiToUtf8(std::string(1, worked))},
      Text(r, diplom::QRT),
      Text(r, diplom::Kurztext),
      {Value::kBool, IsOwnAward(r) ? "true" : "false"},
      LongText(texts, r.Get(diplom::DText), unreadable),
      LongText(texts, r.Get(diplom::EText), unreadable),
  };
}

std::string CsvRow(const std::vector<Value>& values) {
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(values[i].Text);
  }
  // CRLF ends each row, as RFC 4180 asks.
  return line + "\r\n";
}

std::string JsonObject(const std::vector<Value>& values) {
  std::string o = "  {";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) o += ", ";
    o += JsonString(kExportFields[i]) + ": ";
    const Value& v = values[i];
    if (v.Type == Value::kNumber || v.Type == Value::kBool) {
      o += v.Text;
    } else if (v.Type == Value::kDate && v.Text.empty()) {
      o += "null";
    } else {
      o += JsonString(v.Text);
    }
  }
  return o + "}";
}

bool Put(std::FILE* out, const std::string& s) {
  return std::fwrite(s.data(), 1, s.size(), out) == s.size();
}

}  // namespace

std::string CsvField(std::string_view value) {
  // A value with none of these characters is returned as it is; a"b becomes "a""b".
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string q = "\"";
  for (const char c : value) {
    q += c;
    if (c == '"') q += '"';
  }
  return q + '"';
}

std::string JsonString(std::string_view utf8) {
  std::string s = "\"";
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '\t') {
      s += "\\t";
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      s += esc;
    } else {
      s += c;
    }
  }
  return s + '"';
}

std::string IsoDate(int32_t day) {
  // Only negative day numbers count as no date; day 0 is still formatted.
  if (day < 0) return "";
  int d = 0, m = 0, y = 0;
  SplitDayNumber(day, d, m, y);
  char iso[24];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", y, m, d);
  return iso;
}

bool ExportAwards(uint16_t keyNr, ExportFormat format, std::FILE* out) {
  TextSnapshot texts;
  bool ok = true;
  if (format == ExportFormat::kCsv) {
    std::string header;
    // The header names go out unquoted, joined by commas.
    for (const char* name : kExportFields) header += std::string(header.empty() ? "" : ",") + name;
    ok = Put(out, header + "\r\n");
  } else {
    ok = Put(out, "[");
  }
  bool first = true;
  // A walk that ends on a failure has not exported every award.
  const bool whole = Awards().ForEachAward(keyNr, [&](const AwardRecord& rec) {
    bool unreadable = false;
    const std::vector<Value> values = AwardValues(rec, texts, unreadable);
    // An award whose text cannot be read is not exported with an empty one.
    if (unreadable) return ok = false;
    if (format == ExportFormat::kCsv) {
      ok = Put(out, CsvRow(values));
    } else {
      // Each object goes on its own line, and every object after the first is preceded by a comma.
      ok = Put(out, std::string(first ? "\n" : ",\n") + JsonObject(values));
    }
    first = false;
    return ok;
  });
  // whole is false when the visitor stopped the walk or when the walk ended on an engine error.
  ok = ok && whole;
  // An empty file gives "[]"; otherwise the closing bracket goes on its own line.
  if (ok && format == ExportFormat::kJson) ok = Put(out, first ? "]\n" : "\n]\n");
  // The flush is checked too, so a write that fails only while the buffer is emptied still makes
  // the result false.
  return ok && std::fflush(out) == 0;
}
