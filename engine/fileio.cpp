/*
 * Provides the engine's file primitives on top of POSIX calls. Every open takes a non-blocking
 * exclusive flock, and every failure goes through Fail, which keeps the first Windows-numbered OS
 * error and sets the engine error. Reads go through the handle's FileMapping when they can and
 * otherwise loop over pread, while writes loop over pwrite. The handle's Pos feeds the Next
 * primitives, and FolderUnsynced, set by FileCreate, makes the first flush also sync the folder.
 * In trace builds, FILE_EVENT lets an observer veto a primitive, which is then reported as a
 * failure, and the name helpers at the end derive the data, index and journal names from one
 * "D;I;R" name.
 */
#include "engine/fileio.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/enginebase.h"

#ifdef DIPLOME_FILE_TRACE
#include "engine/filetrace.h"

namespace {
// While this is null, every FILE_EVENT check passes and each primitive goes on.
FileObserver g_observer = nullptr;
void* g_observerContext = nullptr;
}  // namespace

// The context is handed back unchanged to each observer call, so it must outlive the observer's
// registration.
void SetFileObserver(FileObserver observer, void* context) {
  g_observer = observer;
  g_observerContext = context;
}

bool TraceFileEvent(const FileEvent& event) {
  return g_observer == nullptr || g_observer(g_observerContext, event);
}

// True when the primitive may go on.
#define FILE_EVENT(...) \
  (g_observer == nullptr || g_observer(g_observerContext, FileEvent{__VA_ARGS__}))
#else
// Without tracing, every veto branch is a constant false and drops out.
#define FILE_EVENT(...) true
#endif

namespace {

// Copies a name into a zero-terminated buffer; false when it is too long.
bool CopyName(std::string_view name, char (&out)[kMaxFileName + 1]) {
  // A name of exactly kMaxFileName characters still fits, because the buffer holds one more byte
  // for the terminator.
  if (name.size() > kMaxFileName) return false;
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
  return true;
}

// For ENOENT, decides between "file not found" and "path not found". For example, "/a/b/c" stats
// "/a/b" and gives true only if it is a folder.
bool ParentFolderExists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;  // relative name in the current folder
  if (slash == path) return true;     // in the root folder
  char parent[kMaxFileName + 1];
  const size_t n = static_cast<size_t>(slash - path);
  std::memcpy(parent, path, n);
  parent[n] = '\0';
  struct stat st;
  return stat(parent, &st) == 0 && S_ISDIR(st.st_mode);
}

// Error numbers of the primitives, by OS error.
int32_t OpenErrorNumber(int32_t os) {
  // Errors of opening an existing file; anything unlisted, such as a sharing violation (32),
  // becomes kErrIo.
  switch (os) {
    case kOsFileNotFound:
      return kErrFileNotFound;
    case kOsPathNotFound:
      return kErrPathNotFound;
    case kOsTooManyOpenFiles:
      return kErrTooManyFiles;
    case kOsInvalidAccess:
      return kErrInvalidAccess;
    default:
      return kErrIo;
  }
}
// Creating uses O_CREAT, so a missing file cannot be the cause and is not singled out.
int32_t CreateErrorNumber(int32_t os) {
  switch (os) {
    case kOsPathNotFound:
      return kErrPathNotFound;
    case kOsTooManyOpenFiles:
      return kErrTooManyFiles;
    default:
      return kErrIo;
  }
}
// Errors of primitives working on an open handle, where only a bad descriptor has its own engine
// error.
int32_t HandleErrorNumber(int32_t os) {
  return os == kOsInvalidHandle ? kErrInvalidHandle : kErrIo;
}
// Errors of primitives that work by name (delete, rename).
int32_t NameErrorNumber(int32_t os) {
  switch (os) {
    case kOsFileNotFound:
      return kErrFileNotFound;
    case kOsPathNotFound:
      return kErrPathNotFound;
    default:
      return kErrIo;
  }
}

// Returns false so that callers can end with `return Fail(...)`.
bool Fail(uint16_t fn, int32_t os, int32_t err) {
  RecordOsFailure(fn, os);
  SetEngineError(err);
  return false;
}

// Uses the handle's name so that ENOENT can be split into file or path not found.
bool FailHandle(uint16_t fn, int err, const FileHandle& h) {
  const int32_t os = MapOsError(err, h.Name);
  return Fail(fn, os, HandleErrorNumber(os));
}

// Opens `path` and takes the exclusive lock that stands for "no sharing". On failure returns -1
// with errno set; a lock held elsewhere gives EWOULDBLOCK.
int OpenLocked(const char* path, int flags, mode_t mode) {
  int fd = ::open(path, flags | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, which MapOsError turns into
  // sharing violation 32, instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved because close could overwrite it before the caller maps it.
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// A file that another handle holds open (locked) must not be deleted or renamed underneath it.
// Returns 0 when the file is free (or does not exist: the caller's own call then reports that).
int32_t ProbeNotShared(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int32_t os = 0;
  // The probe uses its own descriptor, and flock locks belong to the open file description, so a
  // handle open in this same process also makes the file busy.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) os = MapOsError(errno, path);
  ::close(fd);
  return os;
}

}  // namespace

// Syncs the entries of the folder that holds `path` (names created, deleted or renamed in it): a
// file's own sync does not make its name durable. A file system that cannot sync a folder (EINVAL)
// has nothing more to offer, which is not a failure. On failure errno tells why.
static bool SyncFolderOf(const char* path) {
  // A veto is reported as ENOSPC, which MapOsError turns into disk full.
  if (!FILE_EVENT(FileEventKind::kSyncFolder, path)) {
    errno = ENOSPC;
    return false;
  }
  const char* slash = std::strrchr(path, '/');
  // With no slash the folder is ".", with a leading slash it is "/", and otherwise it is the
  // prefix: "db/x.DAT" gives "db".
  char folder[kMaxFileName + 1] = ".";
  if (slash == path) {
    std::strcpy(folder, "/");
  } else if (slash != nullptr) {
    std::memcpy(folder, path, static_cast<size_t>(slash - path));
    folder[slash - path] = '\0';
  }
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // EINVAL counts as success, but only for the folder's fsync.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

// Any errno not listed is returned unchanged, so callers may see a raw errno as the OS error.
int32_t MapOsError(int err, const char* path) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      // Without a path there is nothing to check, so ENOENT becomes "file not found".
      return (path == nullptr || ParentFolderExists(path)) ? kOsFileNotFound : kOsPathNotFound;
    case ENOTDIR:
      return kOsPathNotFound;
    case EMFILE:
    case ENFILE:
      return kOsTooManyOpenFiles;
    case EBADF:
      return kOsInvalidHandle;
    case EACCES:
    case EPERM:
    case EROFS:
      return kOsAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kOsDiskFull;
    // Produced by the flock of OpenLocked when another handle holds the lock.
    case EWOULDBLOCK:
      return kOsSharingViolation;
    case EEXIST:
      return kOsFileExists;
    case ENAMETOOLONG:
      return kOsNameTooLong;
    default:
      return err;
  }
}

void RecordOsFailure(uint16_t fn, int32_t osErr) {
  // Only the first failure since EngineOSError was last cleared is kept; later ones leave both
  // values untouched.
  if (EngineOSError != 0) return;
  EngineOSError = osErr;
  EngineOSFunction = fn;
}

bool FileIsOpen(const FileHandle& h) {
  return h.Fd >= 0;
}

bool FileOpen(FileHandle& h, std::string_view name, bool readOnly) {
  // A too-long name is recorded as OS error 206, but the engine error is plain kErrIo.
  if (!CopyName(name, h.Name)) return Fail(kFnOpen, kOsNameTooLong, kErrIo);
  // Without O_CREAT the mode argument is unused.
  const int fd = OpenLocked(h.Name, readOnly ? O_RDONLY : O_RDWR, 0);
  if (fd < 0) {
    const int32_t os = MapOsError(errno, h.Name);
    return Fail(kFnOpen, os, OpenErrorNumber(os));
  }
  h.Fd = fd;
  h.Pos = 0;
  h.Map = FileMapping{};
  // An existing file's name is already in its folder, so no folder sync is owed.
  h.FolderUnsynced = false;
  return true;
}

bool FileCreate(FileHandle& h, std::string_view name) {
  if (!CopyName(name, h.Name)) return Fail(kFnOpen, kOsNameTooLong, kErrIo);
  if (!FILE_EVENT(FileEventKind::kCreate, h.Name)) return Fail(kFnOpen, kOsDiskFull, kErrIo);
  // Truncate only once the lock is ours, so that a file held by someone else stays intact.
  const int fd = OpenLocked(h.Name, O_RDWR | O_CREAT, 0644);
  // MapOsError runs before close, so errno from open or ftruncate is the one reported.
  if (fd < 0 || ::ftruncate(fd, 0) != 0) {
    const int32_t os = MapOsError(errno, h.Name);
    if (fd >= 0) ::close(fd);
    return Fail(kFnOpen, os, CreateErrorNumber(os));
  }
  h.Fd = fd;
  h.Pos = 0;
  h.Map = FileMapping{};
  // The new name is durable only after the folder sync done by the first FileFlush.
  h.FolderUnsynced = true;
  return true;
}

bool FileClose(FileHandle& h) {
  // Closing an already closed handle fails with invalid handle rather than calling close(-1).
  if (h.Fd < 0) return Fail(kFnClose, kOsInvalidHandle, kErrInvalidHandle);
  const int fd = h.Fd;
  // Fd is cleared first, so the handle counts as closed even when close then fails.
  h.Fd = -1;
  UnmapFile(h.Map);
  if (::close(fd) != 0) return FailHandle(kFnClose, errno, h);
  return true;
}

// Reads from the mapping when the range lies inside the file, mapping the file on its first read
// and again when it has grown past the mapping. False: read the ordinary way.
static bool ReadMapped(FileHandle& h, int64_t offset, uint32_t length, void* buffer) {
  // Refused is set on borrowed handles, so they always read through pread.
  if (h.Map.Refused) return false;
  // Remapping happens only when the range lies within the recorded file size but past the mapping.
  // For example, a read of 50 bytes at offset 100 ends at 150, so with FileSize 4096 and a mapping
  // of 100 bytes, the file is mapped to 150.
  const int64_t end = offset + length;
  const bool beyondMapping = end <= h.Map.FileSize && end > h.Map.Length;
  if ((h.Map.Base == nullptr || beyondMapping) && !MapFile(h.Map, h.Fd, end)) return false;
  return CopyFromMapping(h.Map, offset, length, buffer);
}

// The copy shares the descriptor, so closing it would close the original's file as well.
FileHandle BorrowHandle(const FileHandle& h) {
  FileHandle copy = h;
  copy.Map = FileMapping{};
  copy.Map.Refused = true;
  return copy;
}

bool FileRead(FileHandle& h, int64_t offset, uint32_t length, void* buffer) {
  if (h.Fd < 0) return Fail(kFnSeek, kOsInvalidHandle, kErrInvalidHandle);
  // A negative offset is rejected before any I/O, with Pos left unchanged.
  if (offset < 0) return Fail(kFnSeek, 131, kErrIo);  // negative seek
  if (ReadMapped(h, offset, length, buffer)) {
    h.Pos = offset + length;
    return true;
  }
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < length) {
    // pread leaves the descriptor's offset alone, so Pos is the only position, and partial reads
    // continue until done.
    const ssize_t n = ::pread(h.Fd, p + done, length - done, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      h.Pos = offset + done;
      return FailHandle(kFnRead, errno, h);
    }
    // End of file ends the loop early. For example, reading 20 bytes at offset 90 of a 100-byte
    // file gives done 10 and Pos 100, then kErrShortRead.
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  h.Pos = offset + done;
  if (done < length) {
    // A short read sets only the engine error; no OS failure is recorded.
    SetEngineError(kErrShortRead);
    return false;
  }
  return true;
}

bool FileWrite(FileHandle& h, int64_t offset, uint32_t length, const void* buffer) {
  if (h.Fd < 0) return Fail(kFnSeek, kOsInvalidHandle, kErrInvalidHandle);
  if (offset < 0) return Fail(kFnSeek, 131, kErrIo);
  // A zero length truncates, or extends with zeros, to exactly `offset`.
  if (length == 0) {
    if (!FILE_EVENT(FileEventKind::kTruncate, h.Name, nullptr, offset)) {
      return Fail(kFnWrite, kOsDiskFull, kErrShortWrite);
    }
    if (::ftruncate(h.Fd, offset) != 0) return FailHandle(kFnWrite, errno, h);
    h.Pos = offset;
    // The mapping's size is kept in step only while it is non-negative.
    if (h.Map.FileSize >= 0) h.Map.FileSize = offset;
    return true;
  }
  // A vetoed write reports disk full with a short write, as a real full disk does below.
  if (!FILE_EVENT(FileEventKind::kWrite, h.Name, nullptr, offset, length, buffer)) {
    return Fail(kFnWrite, kOsDiskFull, kErrShortWrite);
  }
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < length) {
    const ssize_t n = ::pwrite(h.Fd, p + done, length - done, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      h.Pos = offset + done;
      // A full disk shows as fewer bytes written.
      if (errno == ENOSPC || errno == EDQUOT) return Fail(kFnWrite, kOsDiskFull, kErrShortWrite);
      return FailHandle(kFnWrite, errno, h);
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  h.Pos = offset + done;
  // Growing the recorded size lets ReadMapped remap once a read reaches the new bytes.
  if (h.Map.FileSize >= 0 && h.Pos > h.Map.FileSize) h.Map.FileSize = h.Pos;
  if (done < length) {
    SetEngineError(kErrShortWrite);
    return false;
  }
  return true;
}

bool FileReadNext(FileHandle& h, uint32_t length, void* buffer) {
  return FileRead(h, h.Pos, length, buffer);
}

bool FileWriteNext(FileHandle& h, uint32_t length, const void* buffer) {
  // FileWrite would take a zero length as truncation at Pos.
  if (length == 0) return true;  // an append of nothing must not truncate
  return FileWrite(h, h.Pos, length, buffer);
}

bool FileSeek(FileHandle& h, int64_t offset) {
  if (h.Fd < 0) return Fail(kFnSeek, kOsInvalidHandle, kErrInvalidHandle);
  if (offset < 0) return Fail(kFnSeek, 131, kErrIo);
  // Seeking past the end is allowed; the file is not touched until a write.
  h.Pos = offset;
  return true;
}

bool FileTell(FileHandle& h, int64_t& pos) {
  if (h.Fd < 0) return Fail(kFnTell, kOsInvalidHandle, kErrInvalidHandle);
  pos = h.Pos;
  return true;
}

bool FileSize(FileHandle& h, int64_t& size) {
  struct stat st;
  if (h.Fd < 0) return Fail(kFnSize, kOsInvalidHandle, kErrInvalidHandle);
  if (::fstat(h.Fd, &st) != 0) return FailHandle(kFnSize, errno, h);
  size = st.st_size;
  // Pos moves to the end, so a following FileWriteNext appends.
  h.Pos = size;
  if (h.Map.FileSize >= 0) h.Map.FileSize = size;
  return true;
}

// The folder's part of a flush: once after the file was created.
static bool FlushFolderOf(FileHandle& h) {
  // Only FileCreate sets FolderUnsynced.
  if (!h.FolderUnsynced) return true;
  if (!SyncFolderOf(h.Name)) {
    const int32_t os = MapOsError(errno, h.Name);
    return Fail(kFnFlush, os, HandleErrorNumber(os));
  }
  // The flag is cleared only after success, so a failed folder sync is tried again at the next
  // flush.
  h.FolderUnsynced = false;
  return true;
}

bool FileFlush(FileHandle& h) {
  if (h.Fd < 0) return Fail(kFnFlush, kOsInvalidHandle, kErrInvalidHandle);
  if (!FILE_EVENT(FileEventKind::kSync, h.Name)) return Fail(kFnFlush, kOsDiskFull, kErrIo);
  if (::fsync(h.Fd) == 0) return FlushFolderOf(h);
  const int err = errno;
  const int32_t os = MapOsError(err, h.Name);
  // Only EMFILE or ENFILE lead to the close-and-reopen path; every other fsync error fails at
  // once.
  if (os != kOsTooManyOpenFiles) return Fail(kFnFlush, os, HandleErrorNumber(os));
  // Closing and reopening the file forces its buffers out as well.
  char name[kMaxFileName + 1];
  // The name is copied because FileOpen writes into h.Name, which would otherwise be its own
  // source.
  std::memcpy(name, h.Name, sizeof(name));
  const int64_t pos = h.Pos;
  // FileOpen resets Pos and FolderUnsynced, so both are saved here and restored after the reopen,
  // which is always read-write.
  const bool folderUnsynced = h.FolderUnsynced;
  if (!FileClose(h)) return false;
  if (!FileOpen(h, name, false)) return false;
  h.Pos = pos;
  h.FolderUnsynced = folderUnsynced;
  return FlushFolderOf(h);
}

bool FileZeroFill(FileHandle& h, int64_t offset, int64_t length) {
  if (length <= 0) return true;
  // Above 1024 bytes and within uint32, one zeroed allocation and one write do the job. If the
  // allocation fails, 3000 bytes go out as 1024, 1024 and 952.
  if (length > 1024 && length <= UINT32_MAX) {
    void* big = EngineAllocZeroed(static_cast<size_t>(length));
    if (big != nullptr) {
      const bool ok = FileWrite(h, offset, static_cast<uint32_t>(length), big);
      EngineFree(big);
      return ok;
    }
  }
  static const uint8_t zeros[1024] = {};
  // The seek sets Pos, and each FileWriteNext moves it on by its piece.
  if (!FileSeek(h, offset)) return false;
  while (length > 0) {
    const uint32_t piece = length > 1024 ? 1024 : static_cast<uint32_t>(length);
    if (!FileWriteNext(h, piece, zeros)) return false;
    length -= piece;
  }
  return true;
}

bool FileDelete(std::string_view name) {
  char path[kMaxFileName + 1];
  if (!CopyName(name, path)) return Fail(kFnDelete, kOsNameTooLong, kErrIo);
  // A file locked by any open handle, including one of this process, is not deleted.
  if (const int32_t busy = ProbeNotShared(path); busy != 0) return Fail(kFnDelete, busy, kErrIo);
  // A veto is reported as access denied.
  if (!FILE_EVENT(FileEventKind::kDelete, path)) return Fail(kFnDelete, kOsAccessDenied, kErrIo);
  if (::unlink(path) != 0) {
    const int32_t os = MapOsError(errno, path);
    return Fail(kFnDelete, os, NameErrorNumber(os));
  }
  return true;
}

bool FileRename(std::string_view oldName, std::string_view newName) {
  char from[kMaxFileName + 1];
  char to[kMaxFileName + 1];
  if (!CopyName(oldName, from) || !CopyName(newName, to)) {
    return Fail(kFnRename, kOsNameTooLong, kErrIo);
  }
  // Checking first makes a missing source report "not found" before the lock probe, which would
  // pass a missing file.
  if (::access(from, F_OK) != 0) {
    const int32_t os = MapOsError(errno, from);
    return Fail(kFnRename, os, NameErrorNumber(os));
  }
  if (const int32_t busy = ProbeNotShared(from); busy != 0) return Fail(kFnRename, busy, kErrIo);
  // Renaming never replaces an existing file.
  if (::access(to, F_OK) == 0) return Fail(kFnRename, kOsAlreadyExists, kErrIo);
  if (!FILE_EVENT(FileEventKind::kRename, from, to))
    return Fail(kFnRename, kOsAccessDenied, kErrIo);
  if (::rename(from, to) != 0) {
    const int32_t os = MapOsError(errno, from);
    return Fail(kFnRename, os, NameErrorNumber(os));
  }
  // Whoever renames relies on the new name (a file put in place of another): it must be on disk.
  if (!SyncFolderOf(to)) {
    // The rename has already happened when this fails; the failure is reported as a flush.
    const int32_t os = MapOsError(errno, to);
    return Fail(kFnFlush, os, HandleErrorNumber(os));
  }
  return true;
}

// Copies through an unlocked source and an O_EXCL destination, so an existing destination fails.
// Every failure gives kErrShortWrite, and a failed copy removes the partial destination.
bool FileCopy(std::string_view source, std::string_view dest, bool move) {
  char from[kMaxFileName + 1];
  char to[kMaxFileName + 1];
  if (!CopyName(source, from) || !CopyName(dest, to))
    return Fail(kFnOpen, kOsNameTooLong, kErrShortWrite);
  if (!FILE_EVENT(FileEventKind::kCreate, to)) return Fail(kFnOpen, kOsDiskFull, kErrShortWrite);
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(kFnOpen, MapOsError(errno, from), kErrShortWrite);
  const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    const int32_t os = MapOsError(errno, to);
    ::close(in);
    return Fail(kFnOpen, os, kErrShortWrite);
  }
  // One 64 KiB buffer per thread keeps the copy off the stack and free of allocation.
  static thread_local uint8_t buf[65536];
  bool ok = true;
  int32_t os = 0;
  // Used only as the offset of trace events.
  [[maybe_unused]] int64_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      os = MapOsError(errno, from);
      break;
    }
    if (n == 0) break;
    if (!FILE_EVENT(FileEventKind::kWrite, to, nullptr, copied, static_cast<uint32_t>(n), buf)) {
      ok = false;
      os = kOsDiskFull;
      break;
    }
    copied += n;
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        // A write returning 0 is treated as a full disk.
        os = MapOsError(w < 0 ? errno : ENOSPC, to);
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // The copy must be on disk before anyone deletes its source (a move, or the caller).
  if (ok && (!FILE_EVENT(FileEventKind::kSync, to) || ::fsync(out) != 0 || !SyncFolderOf(to))) {
    ok = false;
    os = MapOsError(errno, to);
  }
  // A close error counts only when nothing failed before, so the first cause is kept.
  if (::close(out) != 0 && ok) {
    ok = false;
    os = MapOsError(errno, to);
  }
  if (!ok) {
    ::unlink(to);
    return Fail(kFnWrite, os, kErrShortWrite);
  }
  // The source is deleted only after the copy is synced. If the source is locked, the delete fails
  // and the copy remains.
  if (move) return FileDelete(source);
  return true;
}

bool FileExists(std::string_view name) {
  char path[kMaxFileName + 1];
  struct stat st;
  const bool fits = CopyName(name, path);
  if (fits && ::stat(path, &st) == 0) return true;
  // A missing file is an ordinary answer, so only the OS error is recorded and the engine error is
  // left alone.
  if (EngineOSError == 0) {
    EngineOSFunction = kFnExists;
    EngineOSError = fits ? MapOsError(errno, path) : kOsNameTooLong;
  }
  return false;
}

// ---- Names ------------------------------------------------------------------------------------

void SplitName(std::string_view name, std::string_view& first, std::string_view& rest) {
  // Only the first ';' splits: "A;B;C" gives "A" and "B;C".
  const size_t semi = name.find(';');
  if (semi == std::string_view::npos) {
    first = name;
    // With no ';', the rest is the whole name, so the index base defaults to the data base.
    rest = name;
    return;
  }
  first = name.substr(0, semi);
  rest = name.substr(semi + 1);
}

bool ForceExtension(std::string_view name, std::string_view ext, EngineName& out) {
  size_t baseLen = name.size();
  const size_t dot = name.rfind('.');
  // A dot followed by a '/' belongs to a folder, so the extension is appended. "dir.v2/f" gives
  // "dir.v2/f.IX", while "a/b.DAT" gives "a/b.IX".
  if (dot != std::string_view::npos && name.find('/', dot) == std::string_view::npos) {
    baseLen = dot;
  }
  // The result must fit in kMaxFileName, since Text has one extra byte for the terminator.
  if (baseLen + 1 + ext.size() > kMaxFileName) return false;
  std::memcpy(out.Text, name.data(), baseLen);
  out.Text[baseLen] = '.';
  std::memcpy(out.Text + baseLen + 1, ext.data(), ext.size());
  out.Text[baseLen + 1 + ext.size()] = '\0';
  return true;
}

// "CUST;CIDX;X" gives CUST.DAT, CIDX.IX and CUST.DIA, with Third "X", while a plain "CUST" gives
// CUST.DAT, CUST.IX and CUST.DIA, with Third "CUST". The base views point into `name`, which must
// outlive `out`.
bool ResolveEngineFileNames(std::string_view name, EngineFileNames& out, std::string_view dataExt) {
  std::string_view rest;
  SplitName(name, out.DataBase, rest);
  SplitName(rest, out.IndexBase, out.Third);
  return ForceExtension(out.DataBase, dataExt, out.Data) &&
         ForceExtension(out.IndexBase, "IX", out.Index) &&
         ForceExtension(out.DataBase, "DIA", out.Journal);
}
