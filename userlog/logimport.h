// Reading a logger's file into the user's log: the file is read whole, and its contacts are added
// to the log or merged into those there (logmerge.h). A record that is no contact (a fault in the
// record, no call, no valid date or time) is skipped and named with its line; the rest is
// imported. A file adds nothing only when it cannot be read or nothing in it reads as a record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "userlog/logmerge.h"
#include "userlog/logresult.h"

// What an import did.
struct LogImportSummary {
  LogResult Result;     // ok, or why the file was refused or the log not completed
  bool Parsed = false;  // the file was read (perhaps with records skipped)
  int Records = 0;      // QSOs read from the file
  StoreCounts Stored;   // what became of them: added, merged, confirmed, already there
  // Every record skipped, with its line and reason, in file order; where the file was cut short
  // is among them.
  std::vector<LogResult> Skipped;
};

// Reads the log file at `path` whole and adds and merges its QSOs into the log; progress through
// the user interface. The result names the file by `path`.
LogImportSummary ImportLog(const std::string& path);
// As ImportLog, from the file's bytes (the result names no file).
LogImportSummary ImportLogBytes(std::string_view bytes);
