/*
 * Reads and writes the award counting rules of kRuleFile, one semicolon-separated line per award
 * number. ParseRuleLine turns a line into an AwardRule, checking the prefix, band and mode lists
 * character by character. RuleSet keeps its rules sorted by number so Find and Put can
 * binary-search them. Load fails at the first bad or repeated rule and leaves the set empty; Save
 * writes the fixed header, then one line per rule in number order.
 */
#include "app/awardrule.h"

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

// Always returns at least one part: an empty input gives one empty part, and "a;;b" gives "a", "",
// "b", so a line has one more field than separators.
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
bool ParseList(std::string_view text, bool upper, bool (*allowed)(char), const char* what,
               std::vector<std::string>& out, std::string& why) {
  out.clear();
  std::string item;
  // Empty items from repeated separators are skipped and repeated items kept once, in first-seen
  // order: bands "20m, 20M ,40m" give 20m, 40m.
  const auto flush = [&] {
    if (!item.empty() && std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    item.clear();
  };
  for (const char c : text) {
    if (c == ',' || c == ' ' || c == '\t') {
      flush();
      continue;
    }
    // The first disallowed character fails the whole list; `out` then keeps the items flushed
    // before it.
    if (!allowed(c)) {
      why = std::string("ungültiges Zeichen \"") + c + "\" in " + what;
      return false;
    }
    // Case is folded after the check, so `allowed` must accept both cases.
    item += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  flush();
  return true;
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

std::string Failed(const std::string& line, const std::string& why) {
  return "Zeile " + line + ": " + why;
}

}  // namespace

bool ParsePrefixList(std::string_view text, std::vector<std::string>& out, std::string& why) {
  return ParseList(text, true, PrefixChar, "den Prefixen", out, why);
}
bool ParseBandList(std::string_view text, std::vector<std::string>& out, std::string& why) {
  return ParseList(text, false, BandChar, "den Bändern", out, why);
}
bool ParseModeList(std::string_view text, std::vector<std::string>& out, std::string& why) {
  return ParseList(text, true, ModeChar, "den Betriebsarten", out, why);
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& i : items) out += (out.empty() ? "" : ",") + i;
  return out;
}

std::string FormatRuleLine(const AwardRule& r) {
  // A negative From is written as an empty date field, which ParseRuleLine reads back as no date.
  const std::string from = r.From < 0 ? std::string() : DayText(r.From);
  return std::to_string(r.Number) + ";" + JoinList(r.Prefixes) + ";" + JoinList(r.Bands) + ";" +
         JoinList(r.Modes) + ";" + from + ";" + (r.Once ? "J" : "N");
}

bool ParseRuleLine(std::string_view line, AwardRule& r, std::string& why) {
  // Reset first, so nothing of an earlier rule survives; after a failure r holds what was parsed
  // up to the bad field.
  r = AwardRule();
  const std::vector<std::string_view> f = Split(line, ';');
  if (f.size() != 6) {
    why = "eine Regel hat sechs Felder, getrennt durch \";\"";
    return false;
  }
  long number = 0;
  if (TrimBlanks(f[0]).empty() || !ParseWholeNumber(f[0], number)) {
    why = "keine Diplomnummer: \"" + std::string(f[0]) + "\"";
    return false;
  }
  r.Number = static_cast<int32_t>(number);
  if (!ParsePrefixList(f[1], r.Prefixes, why) || !ParseBandList(f[2], r.Bands, why) ||
      !ParseModeList(f[3], r.Modes, why)) {
    return false;
  }
  const std::string_view from = TrimBlanks(f[4]);
  if (!from.empty()) {
    // Only a ten-character field reaches the dd.mm.yyyy parser: "05.03.1998" is parsed, "5.3.1998"
    // is refused outright.
    r.From = from.size() == 10 ? ParseDatePicture(kDatePicture, from) : NoDate;
    if (r.From == NoDate) {
      why = "kein Datum (TT.MM.JJJJ): \"" + std::string(from) + "\"";
      return false;
    }
  }
  const std::string_view once = TrimBlanks(f[5]);
  // An empty field is accepted and counts as N.
  if (once != "J" && once != "j" && once != "N" && once != "n" && !once.empty()) {
    why = "einmal je Station ist J oder N, nicht \"" + std::string(once) + "\"";
    return false;
  }
  r.Once = once == "J" || once == "j";
  return true;
}

const AwardRule* RuleSet::Find(int32_t number) const {
  // Put keeps rules_ sorted by Number, which lower_bound needs here.
  const auto it = std::lower_bound(rules_.begin(), rules_.end(), number,
                                   [](const AwardRule& r, int32_t n) { return r.Number < n; });
  return it != rules_.end() && it->Number == number ? &*it : nullptr;
}

void RuleSet::Put(const AwardRule& rule) {
  const auto it = std::lower_bound(rules_.begin(), rules_.end(), rule.Number,
                                   [](const AwardRule& r, int32_t n) { return r.Number < n; });
  // A rule with an existing number replaces the old one; otherwise it is inserted at its sorted
  // place.
  if (it != rules_.end() && it->Number == rule.Number) {
    *it = rule;
  } else {
    rules_.insert(it, rule);
  }
}

bool RuleSet::Load(std::string& why) {
  rules_.clear();
  TextLines lines;
  if (!LoadLines(kRuleFile, lines)) {
    why = std::string(kRuleFile) + " kann nicht gelesen werden";
    return false;
  }
  // Message line numbers count from 1 and include blank and comment lines, so they match the file
  // as an editor shows it.
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = TrimBlanks(lines[i]);
    if (line.empty() || line.front() == '#') continue;
    AwardRule rule;
    std::string what;
    if (!ParseRuleLine(line, rule, what)) {
      why = std::string(kRuleFile) + ", " + Failed(std::to_string(i + 1), what);
      rules_.clear();
      return false;
    }
    // Put would silently replace a repeated number, so the repeat is caught here and fails the
    // whole load.
    if (Find(rule.Number) != nullptr) {
      why = std::string(kRuleFile) + ", " +
            Failed(std::to_string(i + 1),
                   "eine zweite Regel für Diplom " + std::to_string(rule.Number));
      rules_.clear();
      return false;
    }
    Put(rule);
  }
  return true;
}

bool RuleSet::Save() const {
  // Comment lines skipped by Load are not kept; Save always writes kHeader in their place.
  TextLines lines(std::begin(kHeader), std::end(kHeader));
  for (const AwardRule& r : rules_) lines.push_back(FormatRuleLine(r));
  return SaveLines(kRuleFile, lines);
}
