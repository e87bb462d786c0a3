// Counting rules exchanged between users: one user's rules for some awards written to a file,
// which another reads into the own rules file.
//
// The file has the rules file's form (Zaehlregeln.txt, userlog/countingrules.h): 8-bit text
// (Windows-1252), CR LF, comment lines beginning with "#", one rule a line in the same fields.
// The export begins with the rules file's comment header and puts before each rule a comment
// with the award's name, so that a reader sees which award a number is.
//
// Invariants of an import:
//   1. A file that cannot be read, holds a line that is no rule or two rules for one award
//      changes nothing (it is named with its line).
//   2. A rule of the file for an award with an own rule that differs replaces it, and the
//      import says so with both rules; an equal rule is left as it is; others are added.
//   3. The rules file is written once, whole, or not at all.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "userlog/countingrules.h"
#include "userlog/logresult.h"

// A rule with the award's name (Windows-1252) for its comment line.
struct NamedRule {
  AwardRule Rule;
  std::string Name;
};

// Writes the rules to `path`, replacing a file there whole; not ok when it cannot be written.
LogResult ExportRules(const std::string& path, const std::vector<NamedRule>& rules);

struct RuleImport {
  std::vector<AwardRule> Added;
  std::vector<std::pair<AwardRule, AwardRule>> Replaced;  // the rule before, the rule read
  std::vector<AwardRule> Unchanged;
};

// Reads the rules of `path` into `rules` (invariants 1, 2) and writes the rules file (3). Not ok,
// with nothing changed, when the file cannot be read, holds no rule or a line that is none, or
// the rules file cannot be written.
LogResult ImportRules(const std::string& path, RuleSet& rules, RuleImport& report);
