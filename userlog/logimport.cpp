#include "userlog/logimport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "userlog/logmerge.h"

namespace {

// The bytes of a regular file; false when it is none or cannot be read to its end.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ok = false;
  }
  bytes.clear();
  if (ok) bytes.reserve(static_cast<size_t>(st.st_size));
  char piece[1 << 16];
  while (ok) {
    const ssize_t n = read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.append(piece, static_cast<size_t>(n));
  }
  const int why = errno;
  close(fd);
  errno = why;
  return ok;
}

}  // namespace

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
