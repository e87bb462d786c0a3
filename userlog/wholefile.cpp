/*
 * Writes content to NAME.new, buffered into blocks of 1 MiB, and renames it over NAME. Every step
 * goes through ShowFileEvent first, and the errno of the first failing step is kept. A separate
 * reader reads a regular file whole.
 */
#include "userlog/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/textlines.h"
#include "userlog/prefault.h"

namespace {

constexpr size_t kBlock = 1 << 20;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure rather than being retried forever.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

WholeFileWriter::WholeFileWriter(std::string path) : path_(std::move(path)), temp_(path_ + ".new") {
  block_.reserve(kBlock);
  // Cleared so that a refusal by ShowFileEvent, which may set no errno, is kept as error 0.
  errno = 0;
  ok_ = ShowFileEvent(FileEventKind::kCreate, temp_);
  if (ok_) fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ok_ = ok_ && fd_ >= 0;
  Keep();
}

WholeFileWriter::~WholeFileWriter() {
  if (fd_ >= 0) close(fd_);
  // NAME.new is removed unless the rename put it in place.
  if (!committed_ && ShowFileEvent(FileEventKind::kDelete, temp_)) std::remove(temp_.c_str());
}

void WholeFileWriter::Append(std::string_view bytes) {
  if (!ok_) return;
  block_.append(bytes);
  // A block is written once it reaches 1 MiB, so the content in memory stays about one block.
  if (block_.size() >= kBlock) Flush();
}

void WholeFileWriter::Flush() {
  if (ok_ && !block_.empty()) {
    ok_ = ShowFileEvent(FileEventKind::kWrite, temp_, "", block_) && WriteAll(fd_, block_);
    Keep();
  }
  block_.clear();
}

bool WholeFileWriter::Commit() {
  Flush();
  ok_ = ok_ && ShowFileEvent(FileEventKind::kSync, temp_) && fsync(fd_) == 0;
  // A failing close fails the commit; fd_ is set to -1 so the destructor does not close it again.
  if (fd_ >= 0) ok_ = close(fd_) == 0 && ok_;
  fd_ = -1;
  ok_ = ok_ && RenameFile(temp_, path_);
  Keep();
  // Set before the folder sync, so a failed sync does not make the destructor remove a name that
  // is now NAME.
  committed_ = ok_;  // the new name is in place: NAME.new is gone
  ok_ = ok_ && SyncFolderOfFile(path_);
  Keep();
  return ok_;
}

void WholeFileWriter::Keep() {
  // Only the first failure's errno is kept; later steps do not overwrite it.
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
  if (ok) {
    // Reserved to the size fstat gave, so a file that does not grow while read is appended without
    // reallocation.
    bytes.reserve(static_cast<size_t>(st.st_size));
    PrefaultForWriting(bytes.data(), bytes.capacity());
  }
  char piece[1 << 16];
  while (ok) {
    const ssize_t n = read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A read of 0 is end of file and success; a negative result is failure.
      ok = n == 0;
      break;
    }
    bytes.append(piece, static_cast<size_t>(n));
  }
  // Saved across close, so the caller sees the errno of the step that failed, not that of close.
  const int why = errno;
  close(fd);
  errno = why;
  return ok;
}
