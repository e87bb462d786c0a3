#include "userlog/sheetrows.h"

#include "app/datetext.h"
#include "userlog/logloader.h"

namespace {

// The sheet writes "-" for a contact without a date, as for its other empty fields.
std::string DateText(int32_t day) {
  return day < 0 ? "-" : DayText(day);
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
