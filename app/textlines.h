// Line files of the application: 8-bit text (Windows-1252), every line ended by CR LF.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filetrace.h"

using TextLines = std::vector<std::string>;

// Reads a file as lines. A missing file gives no lines (and true); lines may end in CR LF, LF or CR
// (a file edited by hand). False when the file exists but cannot be read.
bool LoadLines(const std::string& path, TextLines& lines);

// Reads a file and hands its lines, split as LoadLines splits them, to `line` one at a time,
// without keeping them. A missing file has no lines; false when the file cannot be read.
bool ForEachLine(const std::string& path, const std::function<void(std::string_view)>& line);

// Hands the lines of `text` to `line`, split as LoadLines splits a file's bytes.
void ForEachLineOf(std::string_view text, const std::function<void(std::string_view)>& line);

// Writes the lines, each followed by CR LF. The file is replaced only once the new content is
// completely on disk, so a failure never leaves a half-written file behind.
bool SaveLines(const std::string& path, const TextLines& lines);

// Steps of a change made of several files (the import's swap), each shown to the file seam of test
// builds: a rename; the removal of a file (one that does not exist is not touched: true); a sync
// of the entries of the folder holding `path`.
bool RenameFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
bool SyncFolderOfFile(const std::string& path);

// Shows a step on a file to the file seam of test builds (engine/filetrace.h), under the file's
// full name: false when the seam refuses it. In other builds it does nothing and is true. For the
// program's other writers of whole files, so that every change to a file is seen the same way.
bool ShowFileEvent(FileEventKind kind, const std::string& path, const std::string& newPath = "",
                   std::string_view bytes = {});

// Splits a text with CR LF (or LF) line breaks into lines; an empty text gives one empty line.
TextLines SplitTextLines(std::string_view text);
