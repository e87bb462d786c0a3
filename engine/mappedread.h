// Reading a file through a read-only shared memory mapping instead of one read call per piece.
// The mapping shows the same page cache as the file's read and write calls, so what it shows is
// what a read call would return, up to the file's end. Past the end, or when the storage fails
// under a page (the system then raises a bus error), a copy is refused and the caller reads the
// ordinary way, which reports the failure as before.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileMapping {
  const uint8_t* Base = nullptr;
  int64_t Length = 0;     // bytes mapped (may reach past the file's end)
  int64_t FileSize = -1;  // the file's size as far as this handle knows it; -1 = not mapped
  bool Refused = false;   // mapping failed once: this handle reads the ordinary way
};

// Maps file descriptor `fd` (again) so that at least `need` bytes are covered. False when the
// system refuses; the mapping then stays off for this handle.
bool MapFile(FileMapping& m, int fd, int64_t need);
void UnmapFile(FileMapping& m);

// Copies `length` bytes at `offset` from the mapping. False when the range lies beyond the known
// file size or beyond the mapping, or when touching the pages failed: nothing is then promised
// about `out`.
bool CopyFromMapping(const FileMapping& m, int64_t offset, uint32_t length, void* out);
