// libFuzzer target: the logger's files (.adi, .adx) as the log import reads them. A file is read
// whole or refused with a line inside the file, never with records left over; every record read
// that makes a QSO survives the log record's packing; a file of the tag form read back from what
// the reader gave (written again with byte lengths) gives the same records.
#include <stdlib.h>

#include <algorithm>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(in), size);
  const AdifResult r = ReadAdif(bytes);
  if (!r.Ok()) {
    const int lines = 1 + static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
    const int line = r.Result.Line;
    if (!r.Records.empty() || line < 1 || line > lines) abort();
    return 0;
  }
  CheckQsos(r);
  if (AsciiNames(r)) {
    const AdifResult again = ReadAdif(Written(r));
    // What the tag form gave, it holds; the XML form may give any text, which its own reader
    // checked.
    const bool tagForm = ReadAdi(bytes, [](const AdifRecord&) {}).Ok();
    if (tagForm && (!again.Ok() || !SameRecords(r, again))) abort();
  }
  return 0;
}
