/*
 * Shares counting rules through a file. ExportRules writes the rules file's header, then a comment
 * line and a rule line for each rule. ImportRules reads such a file, merges it into a copy of the
 * caller's rules and saves that copy, so the caller's set changes only after the save succeeds.
 */
#include "userlog/rulesharing.h"

#include <sys/stat.h>

#include "app/textlines.h"

LogResult ExportRules(const std::string& path, const std::vector<NamedRule>& rules) {
  TextLines lines = RuleFileHeader();
  for (const NamedRule& r : rules) {
    lines.push_back("# " + std::to_string(r.Rule.Number) + " " + r.Name);
    lines.push_back(FormatRuleLine(r.Rule));
  }
  if (SaveLines(path, lines)) return {};
  return LogResult::Fail(LogError::kFileNotWritten).At(path);
}

LogResult ImportRules(const std::string& path, RuleSet& rules, RuleImport& report) {
  // Reset first, so that every failing return leaves an empty report.
  report = RuleImport();
  struct stat st {};
  TextLines lines;
  // A missing file is no empty one here: LoadLines would give it no lines.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !LoadLines(path, lines)) {
    return LogResult::Fail(LogError::kFileUnreadable).At(path);
  }
  std::vector<AwardRule> read;
  if (LogResult parsed = ParseRuleLines(lines, read); !parsed.Ok()) return parsed.At(path);
  if (read.empty()) return LogResult::Fail(LogError::kRuleFileNoRules).At(path);
  // Rules are compared and put into the copy, never into `rules`, so a failed save leaves the
  // caller's set as it was.
  RuleSet merged = rules;
  for (const AwardRule& r : read) {
    const AwardRule* own = merged.Find(r.Number);
    if (own == nullptr) {
      report.Added.push_back(r);
    } else if (*own == r) {
      report.Unchanged.push_back(r);
      continue;
    } else {
      report.Replaced.emplace_back(*own, r);
    }
    merged.Put(r);
  }
  if (LogResult saved = merged.Save(); !saved.Ok()) {
    // The report is cleared so it never lists changes that were not saved.
    report = RuleImport();
    return saved;
  }
  rules = merged;
  return {};
}
