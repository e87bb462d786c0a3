// libFuzzer target: the logger's files (.adi, .adx) as the log import reads them. A file is
// refused with a line inside the file and nothing read, or read with each record skipped (and a
// cut) named by a line inside the file; every record read that makes a QSO survives the log
// record's packing; a file of the tag form read back from what the reader gave (written again
// with byte lengths) gives the same records and skips none. Large inputs (run a file given as
// an argument) show that reading stays linear: a quadratic path times out.
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "userlog/adif.h"
#include "userlog/logimport.h"
#include "userlog/qsofile.h"

namespace {

bool AsciiNames(const AdifResult& r) {
  for (const AdifRecord& rec : r.Records) {
    for (const AdifField& f : rec.Fields) {
      if (std::any_of(f.Name.begin(), f.Name.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return false;
      }
    }
  }
  return true;
}

// The records in the tag form: "<NAME:bytes>value " per field, "<EOR>" after each record.
std::string Written(const AdifResult& r) {
  std::string out = "<EOH>\n";
  for (const AdifRecord& rec : r.Records) {
    for (const AdifField& f : rec.Fields) {
      out += "<" + f.Name + ":" + std::to_string(f.Value.size()) + ">" + f.Value + " ";
    }
    out += "<EOR>\n";
  }
  return out;
}

bool SameRecords(const AdifResult& a, const AdifResult& b) {
  if (a.Records.size() != b.Records.size()) return false;
  for (size_t i = 0; i < a.Records.size(); ++i) {
    const auto& x = a.Records[i].Fields;
    const auto& y = b.Records[i].Fields;
    if (x.size() != y.size()) return false;
    for (size_t k = 0; k < x.size(); ++k) {
      if (x[k].Name != y[k].Name || x[k].Value != y[k].Value) return false;
    }
  }
  return true;
}

void CheckQsos(const AdifResult& r) {
  for (const AdifRecord& rec : r.Records) {
    if (rec.Fields.empty() || rec.Line < 1) abort();
    Qso q;
    const LogResult made = QsoFromAdif(rec, q);
    if (!made.Ok()) {
      if (LogText(made, LogLanguage::kGerman).empty()) abort();
      continue;
    }
    if (q.Call.empty() || q.Date < 0) abort();
    std::vector<Qso> back;
    if (!ParseLogFile(LogFileBytes({q}), back).Ok() || back.size() != 1 || !(back[0] == q)) abort();
  }
}

// As the reader tells the forms apart: "<?xml" or "<ADX" after a byte-order mark and white space.
bool StartsAsXml(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  std::string head(bytes.substr(first, 5));
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return head == "<?XML" || head.substr(0, 4) == "<ADX";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(in), size);
  const AdifResult r = ReadAdif(bytes);
  const int lines = 1 + static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
  const auto inside = [lines](int line) { return line >= 1 && line <= lines; };
  if (!r.Ok()) {
    if (!r.Records.empty() || !r.Skipped.empty() || !inside(r.Result.Line)) abort();
    return 0;
  }
  int before = 0;
  for (const LogResult& skipped : r.Skipped) {
    if (skipped.Ok() || !inside(skipped.Line) || skipped.Line < before) abort();
    if (LogText(skipped, LogLanguage::kEnglish).empty()) abort();
    before = skipped.Line;
  }
  for (const AdifRecord& rec : r.Records) {
    if (!inside(rec.Line)) abort();
  }
  CheckQsos(r);
  if (AsciiNames(r)) {
    const AdifResult again = ReadAdif(Written(r));
    // What the tag form gave, it holds; the XML form may give any text, which its own reader
    // checked.
    const bool tagForm = !StartsAsXml(bytes);
    if (tagForm && (!again.Ok() || !again.Skipped.empty() || !SameRecords(r, again))) abort();
  }
  return 0;
}
