/*
 * Turns the stored log into an export file in one of two forms. ExportLog loads every contact,
 * picks the form from the target's extension, and feeds a header, one ContactText per contact and,
 * for XML, the closing tags into one WholeFileWriter that replaces the target only on Commit. Both
 * forms share PutFields, which fixes the field order and hands each name and value to a
 * form-specific writer: PutTag or PutElement.
 */
#include "userlog/adifwrite.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "base/markup.h"
#include "engine/dateconv.h"
#include "userlog/qsofile.h"
#include "userlog/wholefile.h"

namespace {

void PutTag(std::string& out, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  char len[24];
  // The length is the value's byte count, not its characters: "DL1ABC" gives "<CALL:6>DL1ABC ".
  // Empty values return early, so an unset field is left out rather than written with length 0.
  const auto end = std::to_chars(len, len + sizeof len, value.size()).ptr;
  out.append("<").append(name).append(":").append(len, end).append(">").append(value).append(" ");
}

void PutElement(std::string& out, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  std::string_view open = name, close = name;
  std::string app;
  // The name splits at the first underscore after "APP_": "APP_X_Y" becomes <APP PROGRAMID="X"
  // FIELDNAME="Y" TYPE="S">…</APP>, which the XML reader joins back into "APP_X_Y". A name with
  // nothing after that underscore stays a plain element.
  const size_t program = name.find('_', 4);
  if (name.starts_with("APP_") && program != std::string_view::npos && program + 1 < name.size()) {
    app = "APP PROGRAMID=\"" + std::string(name.substr(4, program - 4)) + "\" FIELDNAME=\"" +
          std::string(name.substr(program + 1)) + "\" TYPE=\"S\"";
    open = app;
    close = "APP";
  }
  out.append("<").append(open).append(">");
  AppendMarkupEscaped(out, value);
  out.append("</").append(close).append(">");
}

template <typename Put>
void PutFields(const Qso& q, Put put) {
  put("QSO_DATE", AdifDateText(q.Date));
  put("CALL", q.Call);
  put("TIME_ON", q.Time);
  put("BAND", q.Band);
  put("MODE", q.Mode);
  put("SUBMODE", q.Submode);
  put("FREQ", q.Freq);
  put("RST_SENT", q.RstSent);
  put("RST_RCVD", q.RstRcvd);
  put("DXCC", q.Dxcc);
  put("COUNTRY", q.Country);
  for (const FieldView& f : q.Fields) put(f.Name, f.Value);
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d %H%M%S", &utc);
  return buf;
}

std::string Header(AdifForm form) {
  if (form == AdifForm::kTag) {
    std::string out = "Diplome log export\r\n";
    PutTag(out, "ADIF_VER", "3.1.4");
    PutTag(out, "PROGRAMID", "Diplome");
    PutTag(out, "CREATED_TIMESTAMP", Timestamp());
    return out + "<EOH>\r\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ADX>\r\n<HEADER><ADIF_VER>3.1.4</ADIF_VER>"
         "<PROGRAMID>Diplome</PROGRAMID><CREATED_TIMESTAMP>" +
         Timestamp() + "</CREATED_TIMESTAMP></HEADER>\r\n<RECORDS>\r\n";
}

}  // namespace

AdifForm FormOfName(const std::string& path) {
  const size_t dot = path.rfind('.');
  // Only an extension of exactly three characters can select XML. "log.adx" and "LOG.ADX" do;
  // "log.adxml" or a name without a dot falls back to the tag form.
  if (dot == std::string::npos || path.size() - dot != 4) return AdifForm::kTag;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "adx" ? AdifForm::kXml : AdifForm::kTag;
}

std::string ContactText(const Qso& q, AdifForm form) {
  std::string out;
  if (form == AdifForm::kTag) {
    PutFields(q, [&](std::string_view n, std::string_view v) { PutTag(out, n, v); });
    return out + "<EOR>\r\n";
  }
  out = "<RECORD>";
  PutFields(q, [&](std::string_view n, std::string_view v) { PutElement(out, n, v); });
  return out + "</RECORD>\r\n";
}

LogResult ExportLog(const std::string& path, int& count) {
  count = 0;
  std::vector<Qso> log;
  if (const LogResult loaded = LoadLog(log); !loaded.Ok()) return loaded;
  const AdifForm form = FormOfName(path);
  WholeFileWriter file(path);
  file.Append(Header(form));
  for (const Qso& q : log) file.Append(ContactText(q, form));
  if (form == AdifForm::kXml) file.Append("</RECORDS>\r\n</ADX>\r\n");
  // count stays 0 on every failure, so a caller sees a number only once the file is in place.
  if (!file.Commit()) {
    const int e = file.Error();
    // The errno of the failed write is sorted into no access, missing folder, and
    // path-is-a-folder. Any other code is reported as a plain write failure.
    const LogError why = e == EACCES || e == EPERM     ? LogError::kFileNoAccess
                         : e == ENOENT || e == ENOTDIR ? LogError::kFolderNotFound
                         : e == EISDIR                 ? LogError::kFileIsFolder
                                                       : LogError::kFileNotWritten;
    return LogResult::Fail(why).At(path);
  }
  count = static_cast<int>(log.size());
  return {};
}
