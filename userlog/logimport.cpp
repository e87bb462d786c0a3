#include "userlog/logimport.h"

#include <algorithm>
#include <cerrno>

#include "userlog/logmerge.h"
#include "userlog/prefault.h"
#include "userlog/wholefile.h"

namespace {

// How many contacts' room is mapped at once while a file is read (a megabyte and a half).
constexpr size_t kPrefaultAhead = 4096;

// The contacts of a file's bytes into `qsos`, what was read and skipped into `s`; false (with
// s.Result) when the file was refused whole. Each record becomes its QSO as it is read, so the
// parsed records are never held beside the contacts; one that makes none is skipped with its line.
bool ReadQsos(std::string_view bytes, LogImportSummary& s, std::vector<Qso>& qsos) {
  qsos.reserve(bytes.size() / 128);  // about a record's length in a logger's file
  std::vector<LogResult> notQsos;
  AdifResult parsed = ReadAdif(bytes, [&](const AdifRecord& record) {
    // The room reserved is a guess: its pages are mapped a stretch ahead of the contacts only.
    if (qsos.size() % kPrefaultAhead == 0 && qsos.size() < qsos.capacity()) {
      const size_t ahead = std::min(kPrefaultAhead, qsos.capacity() - qsos.size());
      PrefaultForWriting(qsos.data() + qsos.size(), ahead * sizeof(Qso));
    }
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
    qsos.clear();
    return false;
  }
  s.Parsed = true;
  s.Records = static_cast<int>(qsos.size());
  // Both lists are in file order, and a cut lies after every record: merged by line.
  s.Skipped.resize(parsed.Skipped.size() + notQsos.size());
  std::merge(parsed.Skipped.begin(), parsed.Skipped.end(), notQsos.begin(), notQsos.end(),
             s.Skipped.begin(),
             [](const LogResult& a, const LogResult& b) { return a.Line < b.Line; });
  return true;
}

}  // namespace

LogImportSummary ImportLogBytes(std::string_view bytes) {
  LogImportSummary s;
  std::vector<Qso> qsos;
  if (!ReadQsos(bytes, s, qsos)) return s;
  s.Result = StoreQsos(std::move(qsos), SourceOfFile(bytes), s.Stored);
  return s;
}

LogImportSummary ImportLog(const std::string& path) {
  std::string bytes;
  LogImportSummary s;
  std::vector<Qso> qsos;
  if (!ReadWholeFile(path, bytes)) {
    s.Result = LogResult::Fail(FileError(errno));
  } else if (ReadQsos(bytes, s, qsos)) {
    const LogSource source = SourceOfFile(bytes);
    std::string().swap(bytes);  // the file's bytes are not needed beside the log
    s.Result = StoreQsos(std::move(qsos), source, s.Stored);
  }
  if (!s.Result.Ok() && s.Result.File.empty()) s.Result.File = path;
  return s;
}
