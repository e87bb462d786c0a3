// A log of the writes and syncs that the engine makes to the files of one folder (through the
// seam of filetrace.h), and the files as a power loss at any point of it would leave them.
//
// The model of a power loss: what was synced is on disk; of what was written since a file's last
// sync, the disk holds either nothing or everything, file by file (a file named in `keep` keeps its
// unsynced changes, every other file loses them). Creating, deleting and renaming files reach the
// disk at once, or (strict) only once their folder is synced: until then the folder holds the
// names it held at its last sync.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/filetrace.h"

using FolderImage = std::map<std::string, std::vector<uint8_t>>;  // file name -> bytes

// The files of a folder (names without the folder).
FolderImage ReadFolder(const std::string& dir);
// Makes the folder hold exactly the files of the image.
void WriteFolder(const std::string& dir, const FolderImage& image);

struct LoggedEvent {
  FileEventKind Kind;
  std::string Name;  // without the folder
  std::string NewName;
  int64_t Offset = 0;
  std::vector<uint8_t> Bytes;
};

class FileLog {
 public:
  // Starts logging the events of files in `dir`, whose present files count as synced.
  explicit FileLog(const std::string& dir);
  ~FileLog();
  FileLog(const FileLog&) = delete;
  FileLog& operator=(const FileLog&) = delete;

  void Stop();
  size_t Count() const { return events_.size(); }
  const std::vector<LoggedEvent>& Events() const { return events_; }
  // The names of every file that an event touched.
  std::set<std::string> Touched() const;

  // The write-ahead rule: while entries written to `journal` are not synced, no other file of the
  // folder is overwritten (appending is allowed: what lies beyond a file's old end holds nothing
  // that an undo needs). Returns a description of the first write that breaks it, or "".
  std::string WriteAheadBreach(const std::string& journal) const;

  // The folder after a power loss just before event `at` (Count(): after the last one).
  enum class Names { kAtOnce, kWhenFolderSynced };
  FolderImage CrashImage(size_t at, const std::set<std::string>& keep,
                         Names names = Names::kAtOnce) const;

  // The write with this number (counting writes and truncations from 0, from now on) fails as on
  // a full disk; -1: none.
  void FailWrite(int64_t number) { failWrite_ = number; }

 private:
  static bool Observe(void* context, const FileEvent& event);

  std::string dir_;
  FolderImage start_;
  std::vector<LoggedEvent> events_;
  int64_t writes_ = 0;
  int64_t failWrite_ = -1;
  bool active_ = true;
};

// Every subset of `names`.
std::vector<std::set<std::string>> AllSubsets(const std::set<std::string>& names);
