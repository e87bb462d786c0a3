/*
 * Records the file events the engine reports for one folder and replays them to model a power
 * loss. The constructor snapshots the folder as the synced start and installs Observe, which logs
 * events under the folder with the folder stripped from names and can fail one chosen write.
 * WriteAheadBreach scans the log against the journal's syncs. CrashImage replays a prefix of the
 * log into per-file synced bytes and pending changes. ReadFolder, WriteFolder and AllSubsets let
 * tests take, restore and vary such images.
 */
#include "tests/support/filelog.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/testsupport.h"

namespace {

// A file's content apart from its name, so a rename moves content under a new name and a delete
// drops only the name. Pending points into the log's events or to a static empty truncation.
struct Inode {
  std::vector<uint8_t> Synced;
  std::vector<const LoggedEvent*> Pending;  // writes and truncations since the last sync
};

// A truncation sets the size to its offset. A write first grows the file with zeros up to its end:
// 4 bytes at offset 10 of a 6-byte file leave bytes 6-9 zero and a size of 14.
void Apply(std::vector<uint8_t>& bytes, const LoggedEvent& e) {
  if (e.Kind == FileEventKind::kTruncate) {
    bytes.resize(static_cast<size_t>(e.Offset));
    return;
  }
  const size_t end = static_cast<size_t>(e.Offset) + e.Bytes.size();
  if (bytes.size() < end) bytes.resize(end);
  std::copy(e.Bytes.begin(), e.Bytes.end(), bytes.begin() + e.Offset);
}

}  // namespace

// A folder that cannot be opened gives an empty image; every entry other than . and .. is read
// through ReadFileBytes.
FolderImage ReadFolder(const std::string& dir) {
  FolderImage image;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return image;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    image[name] = ReadFileBytes(dir + "/" + name);
  }
  closedir(d);
  return image;
}

// Files missing from the image are deleted first, then every file of the image is rewritten whole,
// replacing existing ones.
void WriteFolder(const std::string& dir, const FolderImage& image) {
  for (const auto& [name, bytes] : ReadFolder(dir)) {
    if (image.count(name) == 0) std::remove((dir + "/" + name).c_str());
  }
  for (const auto& [name, bytes] : image) WriteFileBytes(dir + "/" + name, bytes);
}

FileLog::FileLog(const std::string& dir) : dir_(dir), start_(ReadFolder(dir)) {
  SetFileObserver(&FileLog::Observe, this);
}

FileLog::~FileLog() {
  Stop();
}

void FileLog::Stop() {
  // Only the first Stop clears the observer, so a later Stop or the destructor leaves an observer
  // set afterwards untouched.
  if (active_) SetFileObserver(nullptr, nullptr);
  active_ = false;
}

// Events outside the folder pass and are not counted. Writes and truncations in the folder are
// numbered from 0, and the one equal to failWrite_ returns false and is not logged. Only writes
// keep their bytes.
bool FileLog::Observe(void* context, const FileEvent& event) {
  auto* log = static_cast<FileLog*>(context);
  const std::string prefix = log->dir_ + "/";
  const std::string name = event.Name;
  if (name.compare(0, prefix.size(), prefix) != 0) return true;
  if (event.Kind == FileEventKind::kWrite || event.Kind == FileEventKind::kTruncate) {
    if (log->writes_++ == log->failWrite_) return false;
  }
  LoggedEvent e{event.Kind, name.substr(prefix.size()), {}, event.Offset, {}};
  if (event.NewName != nullptr) e.NewName = std::string(event.NewName).substr(prefix.size());
  if (event.Kind == FileEventKind::kWrite) {
    const auto* p = static_cast<const uint8_t*>(event.Bytes);
    e.Bytes.assign(p, p + event.Length);
  }
  log->events_.push_back(std::move(e));
  return true;
}

std::set<std::string> FileLog::Touched() const {
  std::set<std::string> names;
  for (const LoggedEvent& e : events_) {
    names.insert(e.Name);
    if (!e.NewName.empty()) names.insert(e.NewName);
  }
  return names;
}

// Tracks each other file's size from the start snapshot on, with a file absent there starting at
// 0. A journal write or truncation sets pending, and a journal sync clears it. While pending, a
// change below the current size is a breach: on a 100-byte file, a write at 100 passes and grows
// the size, while one at 40 is reported. A truncation sets the size to its offset.
std::string FileLog::WriteAheadBreach(const std::string& journal) const {
  std::map<std::string, int64_t> sizes;
  for (const auto& [name, bytes] : start_) sizes[name] = static_cast<int64_t>(bytes.size());
  bool pending = false;
  for (size_t i = 0; i < events_.size(); ++i) {
    const LoggedEvent& e = events_[i];
    const bool changes = e.Kind == FileEventKind::kWrite || e.Kind == FileEventKind::kTruncate;
    if (e.Name == journal) {
      if (changes) pending = true;
      if (e.Kind == FileEventKind::kSync) pending = false;
      continue;
    }
    if (!changes) continue;
    int64_t& size = sizes[e.Name];
    if (pending && e.Offset < size) {
      return "event " + std::to_string(i) + " changes " + e.Name + " at " +
             std::to_string(e.Offset) + " before the journal is synced";
    }
    const int64_t end = e.Offset + static_cast<int64_t>(e.Bytes.size());
    size = e.Kind == FileEventKind::kTruncate ? e.Offset : std::max(size, end);
  }
  return "";
}

// Replays events before `at` on inodes seeded from the start snapshot. Writes and truncations wait
// in Pending until a sync of that file applies them in order. Creating an existing name queues an
// emptying truncation, and a new name gets an empty inode. Deletes and renames change only the
// name map, and events on unknown names are ignored. kSyncFolder copies the name map that the
// strict model reads. Files in `keep` get their pending changes on top of their synced bytes.
FolderImage FileLog::CrashImage(size_t at, const std::set<std::string>& keep, Names model) const {
  std::vector<Inode> inodes;
  std::map<std::string, size_t> names;
  for (const auto& [name, bytes] : start_) {
    names[name] = inodes.size();
    inodes.push_back(Inode{bytes, {}});
  }
  std::map<std::string, size_t> syncedNames = names;  // as of the folder's last sync
  for (size_t i = 0; i < at && i < events_.size(); ++i) {
    const LoggedEvent& e = events_[i];
    const auto it = names.find(e.Name);
    switch (e.Kind) {
      case FileEventKind::kCreate:
        if (it == names.end()) {
          names[e.Name] = inodes.size();
          inodes.push_back(Inode{});
        } else {
          static const LoggedEvent kEmpty{FileEventKind::kTruncate, "", "", 0, {}};
          inodes[it->second].Pending.push_back(&kEmpty);
        }
        break;
      case FileEventKind::kWrite:
      case FileEventKind::kTruncate:
        if (it != names.end()) inodes[it->second].Pending.push_back(&e);
        break;
      case FileEventKind::kSync:
        if (it != names.end()) {
          Inode& n = inodes[it->second];
          for (const LoggedEvent* w : n.Pending) Apply(n.Synced, *w);
          n.Pending.clear();
        }
        break;
      case FileEventKind::kDelete:
        if (it != names.end()) names.erase(it);
        break;
      case FileEventKind::kRename:
        if (it != names.end()) {
          const size_t inode = it->second;
          names.erase(it);
          names[e.NewName] = inode;
        }
        break;
      case FileEventKind::kSyncFolder:
        syncedNames = names;
        break;
    }
  }
  FolderImage image;
  for (const auto& [name, inode] : model == Names::kAtOnce ? names : syncedNames) {
    std::vector<uint8_t> bytes = inodes[inode].Synced;
    if (keep.count(name) != 0) {
      for (const LoggedEvent* w : inodes[inode].Pending) Apply(bytes, *w);
    }
    image[name] = std::move(bytes);
  }
  return image;
}

// Bit i of the mask picks the i-th name in sorted order, so n names give 2^n subsets, from the
// empty set to all of them; 3 names give 8. The shift is 32-bit, so there must be fewer than 32
// names.
std::vector<std::set<std::string>> AllSubsets(const std::set<std::string>& names) {
  const std::vector<std::string> list(names.begin(), names.end());
  std::vector<std::set<std::string>> out;
  for (uint32_t mask = 0; mask < (1u << list.size()); ++mask) {
    std::set<std::string> subset;
    for (size_t i = 0; i < list.size(); ++i) {
      if (mask & (1u << i)) subset.insert(list[i]);
    }
    out.push_back(std::move(subset));
  }
  return out;
}
