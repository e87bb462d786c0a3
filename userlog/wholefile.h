// A file of the user's log replaced whole: the new content is written to NAME.new, synced, renamed
// over NAME and the folder synced, so that a program killed at any point leaves the old file or
// the new one, never a part of either. The content is handed over in pieces and written in
// blocks, so that a large log is never held twice in memory.
//
// Invariants:
//   1. NAME is touched by the rename alone, and only once NAME.new is whole on disk.
//   2. Commit() is true only once the new name is on disk as well (the folder synced).
//   3. A writer that is not committed removes NAME.new; a NAME.new left by a kill is overwritten by
//      the next writer and never read.
#pragma once

#include <string>
#include <string_view>

// The bytes of a regular file, read whole. False, with errno telling why (EISDIR for a folder,
// EINVAL for another kind of file), when it is none or cannot be read to its end.
bool ReadWholeFile(const std::string& path, std::string& bytes);

class WholeFileWriter {
 public:
  explicit WholeFileWriter(std::string path);
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // Adds bytes to the new content; a failure is kept and told by Commit().
  void Append(std::string_view bytes);
  // Writes the rest, syncs, renames and syncs the folder; false when any step failed (NAME is then
  // the old file, or the new one when only the folder's sync failed).
  bool Commit();
  // The errno of the step that failed (0 when none, or when the file seam refused it).
  int Error() const { return error_; }

 private:
  void Flush();
  void Keep();  // keeps errno as the error when a step failed

  std::string path_, temp_;
  std::string block_;
  int fd_ = -1;
  bool ok_ = true;
  bool committed_ = false;
  int error_ = 0;
};
