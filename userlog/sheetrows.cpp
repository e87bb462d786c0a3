#include "userlog/sheetrows.h"

#include "engine/dateconv.h"
#include "userlog/logloader.h"

namespace {

std::string DateText(int32_t day) {
  const int32_t d = ShownDate(day);
  return d < 0 ? "-" : std::string(FormatDatePicture("dd.mm.yyyy", d).View());
}

}  // namespace

SheetQsoRow SheetRowOf(const Qso& q) {
  const std::string mode = q.Submode.empty() ? q.Mode : q.Mode + " (" + q.Submode + ")";
  return {q.Call, DateText(q.Date), ShownTime(q), q.Band, mode, ShownReport(q)};
}

LogResult AwardSheetWithLog(const DiplomRec& award, std::string& html) {
  RuleSet rules;
  LoadedLog log;
  std::vector<SheetQsoRow> rows;
  AwardRule rule;
  // An award with nothing to count by needs neither the rules' contacts nor the log.
  LogResult loaded = rules.Load();
  if (!loaded.Ok()) return loaded;
  if (EffectiveRule(rules, award, rule)) {
    loaded = log.Load();
    if (!loaded.Ok()) return loaded;
    for (const Qso& q : log.Counting(rule)) rows.push_back(SheetRowOf(q));
  }
  const char* unreadable = nullptr;
  if (!AwardSheetHtmlWithTexts(award, rows, html, unreadable)) {
    return LogResult::Fail(LogError::kFileUnreadable).At(unreadable);
  }
  return {};
}
