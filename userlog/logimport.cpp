#include "userlog/logimport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // Each record becomes its QSO as it is read; the first that makes none stops the taking.
  LogResult refused;
  const AdifResult parsed = ReadAdif(bytes, [&](const AdifRecord& record) {
    if (!refused.Ok()) return;
    qsos.emplace_back();
    refused = QsoFromAdif(record, qsos.back());
    refused.Line = refused.Ok() ? 0 : record.Line;
  });
  if (!parsed.Ok() && (refused.Ok() || parsed.Result.Line < refused.Line)) refused = parsed.Result;
  if (!refused.Ok()) {
    s.Result = refused;
    return s;
  }
  s.Parsed = true;
  s.Records = static_cast<int>(qsos.size());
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
