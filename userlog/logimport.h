// Reading a logger's file into the user's log: the file is read whole, and when it is sound its
// contacts are added to the log or merged into those there (logmerge.h). A file with any fault
// adds nothing.
#pragma once

#include <string>
#include <string_view>

#include "userlog/logmerge.h"
#include "userlog/logresult.h"

// What an import did.
struct LogImportSummary {
  LogResult Result;     // ok, or why the file was refused or the log not completed
  bool Parsed = false;  // the file was read and is a sound log file
  int Records = 0;      // QSOs in the file
  StoreCounts Stored;   // what became of them: added, merged, confirmed, already there
};

// Reads the log file at `path` whole and, when it is sound, adds and merges its QSOs into the
// log; progress through the user interface. The result names the file by `path`.
LogImportSummary ImportLog(const std::string& path);
// As ImportLog, from the file's bytes (the result names no file).
LogImportSummary ImportLogBytes(std::string_view bytes);
