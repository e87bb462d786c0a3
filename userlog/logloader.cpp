#include "userlog/logloader.h"

LogResult LoadRulesAndLog(RuleSet& rules, LoadedLog& log) {
  LogResult result = rules.Load();
  if (result.Ok()) result = log.Load();
  return result;
}
