/*
 * Loads the rules, then the log, then the marks if given, each step only while the result so far
 * is ok.
 */
#include "userlog/logloader.h"

LogResult LoadRulesAndLog(RuleSet& rules, LoadedLog& log) {
  LogResult result = rules.Load();
  if (result.Ok()) result = log.Load();
  return result;
}

LogResult LoadRulesAndLog(RuleSet& rules, LoadedLog& log, AwardMarks& marks) {
  LogResult result = LoadRulesAndLog(rules, log);
  if (result.Ok()) result = marks.Load();
  if (result.Ok()) log.SetMarks(marks);
  return result;
}
