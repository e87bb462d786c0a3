#include "userlog/logimport.h"

#include <algorithm>
#include <cerrno>

#include "userlog/logmerge.h"
#include "userlog/wholefile.h"

LogImportSummary ImportLogBytes(std::string_view bytes) {
  LogImportSummary s;
  std::vector<Qso> qsos;
  qsos.reserve(bytes.size() / 128);  // about a record's length in a logger's file
  // Each record becomes its QSO as it is read; one that makes none is skipped with its line.
  std::vector<LogResult> notQsos;
  AdifResult parsed = ReadAdif(bytes, [&](const AdifRecord& record) {
    qsos.emplace_back();
    LogResult made = QsoFromAdif(record, qsos.back());
    if (!made.Ok()) {
      qsos.pop_back();
      made.Line = record.Line;
      notQsos.push_back(std::move(made));
    }
  });
  if (!parsed.Ok()) {
    s.Result = parsed.Result;
    return s;
  }
  s.Parsed = true;
  s.Records = static_cast<int>(qsos.size());
  // Both lists are in file order, and a cut lies after every record: merged by line.
  s.Skipped.resize(parsed.Skipped.size() + notQsos.size());
  std::merge(parsed.Skipped.begin(), parsed.Skipped.end(), notQsos.begin(), notQsos.end(),
             s.Skipped.begin(),
             [](const LogResult& a, const LogResult& b) { return a.Line < b.Line; });
  s.Result = StoreQsos(std::move(qsos), SourceOfFile(bytes), s.Stored);
  return s;
}

LogImportSummary ImportLog(const std::string& path) {
  std::string bytes;
  LogImportSummary s;
  if (!ReadWholeFile(path, bytes)) {
    s.Result = LogResult::Fail(FileError(errno));
  } else {
    s = ImportLogBytes(bytes);
  }
  if (!s.Result.Ok() && s.Result.File.empty()) s.Result.File = path;
  return s;
}
