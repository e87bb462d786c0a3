// A seam in the file primitives for tests: every change a primitive is about to make to a file
// (create, write, truncate, delete, rename) and every sync of a file or of its folder is shown to
// an observer first, which may refuse it; the primitive then fails as on a full disk without
// touching the file. Tests use it to log the order of writes and syncs and to make a chosen write
// fail.
//
// Only builds with tests compile the seam in (DIPLOME_FILE_TRACE, set by CMake); elsewhere the
// primitives carry no trace of it.
#pragma once

#include <cstdint>

// kSyncFolder: the entries of the folder that holds Name (the names created, deleted and renamed
// in it) are synced.
enum class FileEventKind : uint8_t {
  kCreate,
  kWrite,
  kTruncate,
  kSync,
  kDelete,
  kRename,
  kSyncFolder
};

struct FileEvent {
  FileEventKind Kind = FileEventKind::kWrite;
  const char* Name = nullptr;     // the file concerned
  const char* NewName = nullptr;  // kRename: the name it gets
  int64_t Offset = 0;             // kWrite: where; kTruncate: the new size
  uint32_t Length = 0;            // kWrite: how many bytes
  const void* Bytes = nullptr;    // kWrite: the bytes
};

// Returns false to make the primitive fail.
using FileObserver = bool (*)(void* context, const FileEvent& event);

// Installs the observer (nullptr: none).
void SetFileObserver(FileObserver observer, void* context);

// For file changes made outside the primitives (the application's text files): shows the event to
// the observer; false when it refuses, and the caller then fails as on a full disk.
bool TraceFileEvent(const FileEvent& event);
