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
  return {q.Call, DateText(q.Date), ShownTime(q), q.Band, mode, ShownReport(q), "", ""};
}

std::string QslSourceNames(uint8_t sources) {
  static constexpr const char* kNames[] = {"QSL-Karte", "LoTW", "eQSL", "DCL"};  // by QslSource
  std::string out;
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (sources & (1u << i)) out += (out.empty() ? "" : ", ") + std::string(kNames[i]);
  return out;
}

std::vector<SheetQsoRow> SheetRowsOf(const LoadedLog& log, const AwardRule& rule) {
  std::vector<SheetQsoRow> rows;
  if (rule.Qsl == 0) {
    for (const Qso& q : log.Counting(rule)) rows.push_back(SheetRowOf(q));
    return rows;
  }
  // An award of confirmed units: the contact each unit counts by, with the unit and its sources.
  for (const ExplainedQso& e : log.Explain(rule).Qsos) {
    if (e.Verdict != QsoVerdict::kCounts) continue;
    SheetQsoRow row = SheetRowOf(log.Qsos()[e.Index]);
    row.Unit = e.Unit.empty() ? row.Call : e.Unit;
    row.Qsl = QslSourceNames(e.QslBy);
    rows.push_back(std::move(row));
  }
  return rows;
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
    rows = SheetRowsOf(log, rule);
  }
  const char* unreadable = nullptr;
  if (!AwardSheetHtmlWithTexts(award, rows, html, unreadable)) {
    return LogResult::Fail(LogError::kFileUnreadable).At(unreadable);
  }
  return {};
}
