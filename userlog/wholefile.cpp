#include "userlog/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/filetrace.h"

namespace {

constexpr size_t kBlock = 1 << 20;

// Test builds show every change to the file to the file primitives' observer (filetrace.h),
// under the file's full name, and fail when it refuses; other builds carry no trace of this.
#ifdef DIPLOME_FILE_TRACE
std::string FullName(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".") + "/" + path;
}
bool Event(FileEventKind kind, const std::string& path, const std::string& newPath = "",
           std::string_view bytes = {}) {
  const std::string name = FullName(path);
  const std::string newName = newPath.empty() ? "" : FullName(newPath);
  return TraceFileEvent(FileEvent{kind, name.c_str(), newName.empty() ? nullptr : newName.c_str(),
                                  0, static_cast<uint32_t>(bytes.size()), bytes.data()});
}
#else
bool Event(FileEventKind, const std::string&, const std::string& = "", std::string_view = {}) {
  return true;
}
#endif

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Syncs the entries of the folder holding `path`; a file system that cannot sync a folder
// (EINVAL) offers nothing more.
bool SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return ok;
}

}  // namespace

WholeFileWriter::WholeFileWriter(std::string path) : path_(std::move(path)), temp_(path_ + ".new") {
  block_.reserve(kBlock);
  errno = 0;
  ok_ = Event(FileEventKind::kCreate, temp_);
  if (ok_) fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ok_ = ok_ && fd_ >= 0;
  Keep();
}

WholeFileWriter::~WholeFileWriter() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && Event(FileEventKind::kDelete, temp_)) std::remove(temp_.c_str());
}

void WholeFileWriter::Append(std::string_view bytes) {
  if (!ok_) return;
  block_.append(bytes);
  if (block_.size() >= kBlock) Flush();
}

void WholeFileWriter::Flush() {
  if (ok_ && !block_.empty()) {
    ok_ = Event(FileEventKind::kWrite, temp_, "", block_) && WriteAll(fd_, block_);
    Keep();
  }
  block_.clear();
}

bool WholeFileWriter::Commit() {
  Flush();
  ok_ = ok_ && Event(FileEventKind::kSync, temp_) && fsync(fd_) == 0;
  if (fd_ >= 0) ok_ = close(fd_) == 0 && ok_;
  fd_ = -1;
  ok_ = ok_ && Event(FileEventKind::kRename, temp_, path_) &&
        std::rename(temp_.c_str(), path_.c_str()) == 0;
  Keep();
  committed_ = ok_;  // the new name is in place: NAME.new is gone
  ok_ = ok_ && Event(FileEventKind::kSyncFolder, path_) && SyncFolderOf(path_);
  Keep();
  return ok_;
}

void WholeFileWriter::Keep() {
  if (!ok_ && error_ == 0) error_ = errno;
}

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
