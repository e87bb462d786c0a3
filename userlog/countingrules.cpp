#include "userlog/countingrules.h"

#include <algorithm>
#include <cctype>

#include "app/datetext.h"
#include "app/textlines.h"
#include "base/textparse.h"
#include "engine/dateconv.h"

namespace {

constexpr const char* kDatePicture = "dd.mm.yyyy";
constexpr const char* kHeader[] = {
    "# Z\xE4hlregeln der Diplome, eine Zeile je Diplom:",
    "# Diplomnummer;Prefixe;B\xE4nder;Betriebsarten;ab Datum (TT.MM.JJJJ);einmal je Station (J/N)",
    ("# leere Prefixe: das Prefix des Diploms, *: jedes Rufzeichen; leere B\xE4nder, "
     "Betriebsarten: alle")};

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// The items of a list; each character must pass `allowed`, and is upper- or lower-cased.
LogResult ParseList(std::string_view text, bool upper, bool (*allowed)(char), LogError refused,
                    std::vector<std::string>& out) {
  out.clear();
  std::string item;
  const auto flush = [&] {
    if (!item.empty() && std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    item.clear();
  };
  for (const char c : text) {
    if (c == ',' || c == ' ' || c == '\t') {
      flush();
      continue;
    }
    if (!allowed(c)) return LogResult::Fail(refused, std::string(1, c));
    item += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  flush();
  return {};
}

bool AlphaNumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool PrefixChar(char c) {
  return AlphaNumeric(c) || c == '/' || c == '*';
}
bool BandChar(char c) {
  return AlphaNumeric(c) || c == '.';
}
bool ModeChar(char c) {
  return AlphaNumeric(c) || c == '-' || c == '_' || c == '/';
}

}  // namespace

LogResult ParsePrefixList(std::string_view text, std::vector<std::string>& out) {
  return ParseList(text, true, PrefixChar, LogError::kRuleBadPrefix, out);
}
LogResult ParseBandList(std::string_view text, std::vector<std::string>& out) {
  return ParseList(text, false, BandChar, LogError::kRuleBadBand, out);
}
LogResult ParseModeList(std::string_view text, std::vector<std::string>& out) {
  return ParseList(text, true, ModeChar, LogError::kRuleBadMode, out);
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& i : items) out += (out.empty() ? "" : ",") + i;
  return out;
}

std::string FormatRuleLine(const AwardRule& r) {
  const std::string from = r.From < 0 ? std::string() : DayText(r.From);
  return std::to_string(r.Number) + ";" + JoinList(r.Prefixes) + ";" + JoinList(r.Bands) + ";" +
         JoinList(r.Modes) + ";" + from + ";" + (r.Once ? "J" : "N");
}

LogResult ParseRuleLine(std::string_view line, AwardRule& r) {
  r = AwardRule();
  const std::vector<std::string_view> f = Split(line, ';');
  if (f.size() != 6) return LogResult::Fail(LogError::kRuleFieldCount);
  long number = 0;
  if (TrimBlanks(f[0]).empty() || !ParseWholeNumber(f[0], number)) {
    return LogResult::Fail(LogError::kRuleNoNumber, std::string(f[0]));
  }
  r.Number = static_cast<int32_t>(number);
  for (LogResult list : {ParsePrefixList(f[1], r.Prefixes), ParseBandList(f[2], r.Bands),
                         ParseModeList(f[3], r.Modes)}) {
    if (!list.Ok()) return list;
  }
  const std::string_view from = TrimBlanks(f[4]);
  if (!from.empty()) {
    r.From = from.size() == 10 ? ParseDatePicture(kDatePicture, from) : NoDate;
    if (r.From == NoDate) return LogResult::Fail(LogError::kRuleBadDate, std::string(from));
  }
  const std::string_view once = TrimBlanks(f[5]);
  if (once != "J" && once != "j" && once != "N" && once != "n" && !once.empty()) {
    return LogResult::Fail(LogError::kRuleBadOnce, std::string(once));
  }
  r.Once = once == "J" || once == "j";
  return {};
}

const AwardRule* RuleSet::Find(int32_t number) const {
  const auto it = std::lower_bound(rules_.begin(), rules_.end(), number,
                                   [](const AwardRule& r, int32_t n) { return r.Number < n; });
  return it != rules_.end() && it->Number == number ? &*it : nullptr;
}

void RuleSet::Put(const AwardRule& rule) {
  const auto it = std::lower_bound(rules_.begin(), rules_.end(), rule.Number,
                                   [](const AwardRule& r, int32_t n) { return r.Number < n; });
  if (it != rules_.end() && it->Number == rule.Number) {
    *it = rule;
  } else {
    rules_.insert(it, rule);
  }
}

LogResult RuleSet::Load() {
  rules_.clear();
  TextLines lines;
  if (!LoadLines(kRuleFile, lines)) return LogResult::Fail(LogError::kFileUnreadable).At(kRuleFile);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = TrimBlanks(lines[i]);
    if (line.empty() || line.front() == '#') continue;
    AwardRule rule;
    LogResult parsed = ParseRuleLine(line, rule);
    if (parsed.Ok() && Find(rule.Number) != nullptr) {
      parsed = LogResult::Fail(LogError::kRuleTwice, std::to_string(rule.Number));
    }
    if (!parsed.Ok()) {
      rules_.clear();
      return parsed.At(kRuleFile, static_cast<int>(i + 1));
    }
    Put(rule);
  }
  return {};
}

LogResult RuleSet::Save() const {
  TextLines lines(std::begin(kHeader), std::end(kHeader));
  for (const AwardRule& r : rules_) lines.push_back(FormatRuleLine(r));
  if (SaveLines(kRuleFile, lines)) return {};
  return LogResult::Fail(LogError::kFileNotWritten).At(kRuleFile);
}
