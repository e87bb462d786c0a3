#include "app/textlines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "engine/filetrace.h"

namespace {

// Test builds show every change to a text file to the file primitives' observer (filetrace.h),
// under the file's full name, and fail when it refuses; other builds carry no trace of this.
#ifdef DIPLOME_FILE_TRACE
std::string FullName(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".") + "/" + path;
}
bool TraceEvent(FileEventKind kind, const std::string& path, const std::string& newPath,
                std::string_view bytes) {
  const std::string name = FullName(path);
  const std::string newName = newPath.empty() ? "" : FullName(newPath);
  return TraceFileEvent(FileEvent{kind, name.c_str(), newName.empty() ? nullptr : newName.c_str(),
                                  0, static_cast<uint32_t>(bytes.size()), bytes.data()});
}
#else
bool TraceEvent(FileEventKind, const std::string&, const std::string&, std::string_view) {
  return true;
}
#endif

// Syncs the entries of the folder holding `path`, where the file's new name lives; a file system
// that cannot sync a folder (EINVAL) offers nothing more.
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

bool ShowFileEvent(FileEventKind kind, const std::string& path, const std::string& newPath,
                   std::string_view bytes) {
  return TraceEvent(kind, path, newPath, bytes);
}

bool ForEachLine(const std::string& path, const std::function<void(std::string_view)>& line) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return errno == ENOENT;  // missing: empty; anything else: unreadable
  std::string all;
  char buf[65536];
  size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) all.append(buf, got);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) return false;  // a read error is never taken for the end of the file
  ForEachLineOf(all, line);
  return true;
}

void ForEachLineOf(std::string_view text, const std::function<void(std::string_view)>& line) {
  // The next CR and the next LF are each looked for with one fast search of one character, and
  // searched again only once passed: one pass over the text, whatever its line ends.
  constexpr size_t kNone = std::string_view::npos;
  size_t cr = text.find('\r');
  size_t lf = text.find('\n');
  size_t start = 0;
  while (start < text.size()) {
    if (cr != kNone && cr < start) cr = text.find('\r', start);
    if (lf != kNone && lf < start) lf = text.find('\n', start);
    const size_t end = std::min(cr, lf);
    if (end == kNone) {
      line(text.substr(start));  // a last line without an end
      break;
    }
    line(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

bool LoadLines(const std::string& path, TextLines& lines) {
  lines.clear();
  return ForEachLine(path, [&lines](std::string_view l) { lines.emplace_back(l); });
}

bool SaveLines(const std::string& path, const TextLines& lines) {
  const std::string temp = path + ".new";
  size_t size = 0;
  for (const std::string& l : lines) size += l.size() + 2;
  std::string all;
  all.reserve(size);
  for (const std::string& l : lines) all.append(l).append("\r\n");
  if (!ShowFileEvent(FileEventKind::kCreate, temp)) return false;
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = ShowFileEvent(FileEventKind::kWrite, temp, "", all) &&
            std::fwrite(all.data(), 1, all.size(), f) == all.size();
  ok = std::fflush(f) == 0 && ok;
  ok = ok && ShowFileEvent(FileEventKind::kSync, temp) && fsync(fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (ok)
    ok = ShowFileEvent(FileEventKind::kRename, temp, path) &&
         std::rename(temp.c_str(), path.c_str()) == 0;
  // The file counts as written only once its new name is on disk too.
  if (ok) ok = ShowFileEvent(FileEventKind::kSyncFolder, path) && SyncFolderOf(path);
  if (!ok && ShowFileEvent(FileEventKind::kDelete, temp)) std::remove(temp.c_str());
  return ok;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return ShowFileEvent(FileEventKind::kRename, from, to) &&
         std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
  if (access(path.c_str(), F_OK) != 0) return errno == ENOENT;
  return ShowFileEvent(FileEventKind::kDelete, path) &&
         (std::remove(path.c_str()) == 0 || errno == ENOENT);
}

bool SyncFolderOfFile(const std::string& path) {
  return ShowFileEvent(FileEventKind::kSyncFolder, path) && SyncFolderOf(path);
}

TextLines SplitTextLines(std::string_view text) {
  TextLines out;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  out.push_back(line);
  return out;
}
