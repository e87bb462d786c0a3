/*
 * Reads, checks and writes the rules file, with one line per award in six to eleven fields split
 * at ';'. Each field is parsed into an AwardRule, and FormatRuleLine writes the rule back so that
 * a six-field rule stays six fields. The Parse functions reset their output first and return a
 * failed LogResult that carries the text refused. ParseRuleLines stops at the first failing line,
 * empties its result and records that line's number. RuleSet keeps its rules sorted by number for
 * the binary searches of Find and Put; Load sorts after parsing, and Save writes the header and
 * then the rules in that order.
 */
#include "userlog/countingrules.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "app/datetext.h"
#include "app/textlines.h"
#include "base/cp1252.h"
#include "base/textparse.h"
#include "engine/dateconv.h"

namespace {

// Only a text of exactly ten characters is tried against this picture (ParseRuleDate).
constexpr const char* kDatePicture = "dd.mm.yyyy";
// Save writes these lines above the rules and RuleFileHeader hands them out; they begin with '#',
// so ParseRuleLines skips them on reading.
constexpr const char* kHeader[] = {
    "# Z\xE4hlregeln der Diplome, eine Zeile je Diplom:",
    "# Diplomnummer;Prefixe;B\xE4nder;Betriebsarten;ab Datum (TT.MM.JJJJ);einmal je Station (J/N)",
    ("# leere Prefixe: das Prefix des Diploms, *: jedes Rufzeichen, =RUFZEICHEN: genau diese "
     "Station; leere B\xE4nder, Betriebsarten: alle"),
    ("# wahlweise weiter: ;bis Datum;Einheit (qso, call, dxcc, cont, cqz, ituz, FELD[:N]);"
     "je (band, mode);DXCC-Nummern;Best\xE4tigungen (-, any, card, lotw, eqsl, dcl)")};
// A line with fewer than kOldFields or more than kAllFields fields is refused; FormatRuleLine
// drops empty trailing fields only down to kOldFields.
constexpr size_t kOldFields = 6, kAllFields = 11;

struct UnitWord {
  CountUnit Unit;
  const char* Word;
};
// Both ParseUnit (word to unit, on lower-cased text, so "DXCC" is taken) and UnitText (unit to
// word) search this table; a field unit has no entry here.
constexpr UnitWord kUnitWords[] = {{CountUnit::kQso, "qso"},    {CountUnit::kCall, "call"},
                                   {CountUnit::kDxcc, "dxcc"},  {CountUnit::kCont, "cont"},
                                   {CountUnit::kCqZone, "cqz"}, {CountUnit::kItuZone, "ituz"}};
// A word's position is its bit: "card" is bit 0, "lotw" bit 1, "eqsl" bit 2, "dcl" bit 3, in both
// ParseQslSources and QslSourcesText.
constexpr const char* kQslWords[] = {"card", "lotw", "eqsl", "dcl"};  // by QslSource

// Empty parts are kept, so "1;;;" gives the four parts "1", "", "", "", and a text without `sep`
// gives one part; ParseRuleLine relies on this to count fields.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// The character at `text[at]` for a message (UTF-8): a whole UTF-8 sequence as the dialog hands
// it over, any other byte as Windows-1252, the rules file's code page. Never a lone byte, which
// would show as a broken character.
std::string CharForMessage(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // Lead bytes C2–DF begin a two-byte sequence, E0–EF three bytes and F0–F4 four; any other byte
  // has no following bytes.
  const size_t follow = lead >= 0xC2 && lead <= 0xDF   ? 1
                        : lead >= 0xE0 && lead <= 0xEF ? 2
                        : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                       : 0;
  // The following bytes must lie inside the text and each must have the form 10xxxxxx; otherwise
  // the single byte is read as Windows-1252.
  bool whole = follow > 0 && at + follow < text.size();
  for (size_t k = 1; whole && k <= follow; ++k) {
    whole = (static_cast<unsigned char>(text[at + k]) & 0xC0) == 0x80;
  }
  return whole ? std::string(text.substr(at, follow + 1)) : AnsiToUtf8(text.substr(at, 1));
}

// The items of a list; each character must pass `allowed`, and is upper- or lower-cased.
LogResult ParseList(std::string_view text, bool upper, bool (*allowed)(char), LogError refused,
                    std::vector<std::string>& out) {
  // Separators are ',', space and tab; runs of them give no empty items, and an item equal to an
  // earlier one after case folding is dropped, so "20M, 20m" read in lower case gives one "20m".
  out.clear();
  std::string item;
  const auto flush = [&] {
    if (!item.empty() && std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    item.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',' || c == ' ' || c == '\t') {
      flush();
      continue;
    }
    // The first character refused ends the parse; `out` still holds the items flushed before it.
    if (!allowed(c)) return LogResult::Fail(refused, CharForMessage(text, i));
    item += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  flush();
  return {};
}

// ASCII only, so the answer does not depend on the locale.
bool AlphaNumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool PrefixChar(char c) {
  return AlphaNumeric(c) || c == '/' || c == '*' || c == '=';
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool FieldNameChar(char c) {
  return AlphaNumeric(c) || c == '_';
}

// "J"/"N" and the unit of field 8 together: J is "call", and no other unit.
LogResult ParseOnceAndUnit(std::string_view once, std::string_view unit, AwardRule& r) {
  // An empty field counts as N. J sets the unit to kCall, and an explicit unit beside J must then
  // be "call".
  once = TrimBlanks(once);
  if (once != "J" && once != "j" && once != "N" && once != "n" && !once.empty()) {
    return LogResult::Fail(LogError::kRuleBadOnce, std::string(once));
  }
  const bool stations = once == "J" || once == "j";
  r.Unit = stations ? CountUnit::kCall : CountUnit::kQso;
  if (TrimBlanks(unit).empty()) return {};
  // ParseUnit overwrites the unit set just above. With N, the unit "call" gives the same rule as
  // J, and FormatRuleLine writes that rule back as J with field 8 empty.
  if (LogResult u = ParseUnit(unit, r); !u.Ok()) return u;
  if (stations && r.Unit != CountUnit::kCall) {
    return LogResult::Fail(LogError::kRuleOnceAndUnit, UnitText(r));
  }
  return {};
}
bool BandChar(char c) {
  return AlphaNumeric(c) || c == '.';
}
bool ModeChar(char c) {
  return AlphaNumeric(c) || c == '-' || c == '_' || c == '/';
}

}  // namespace

// The rules file keeps no date as an empty field.
std::string RuleDateText(int32_t day) {
  // -1 is the rule's "no date", as ParseRuleDate sets it.
  return day < 0 ? std::string() : DayText(day);
}

LogResult ParseRuleDate(std::string_view text, int32_t& day) {
  day = -1;
  const std::string_view t = TrimBlanks(text);
  if (t.empty()) return {};
  // "1.1.2020" is refused for its length; only "01.01.2020" reaches the date parse.
  day = t.size() == 10 ? ParseDatePicture(kDatePicture, t) : NoDate;
  if (day == NoDate) return LogResult::Fail(LogError::kRuleBadDate, std::string(t));
  return {};
}

LogResult ParsePrefixList(std::string_view text, std::vector<std::string>& out) {
  LogResult r = ParseList(text, true, PrefixChar, LogError::kRuleBadPrefix, out);
  for (const std::string& item : out) {
    // "=" begins an exact call and has no other place.
    if (r.Ok() && (item.find('=', 1) != std::string::npos || item == "=")) {
      r = LogResult::Fail(LogError::kRuleBadPrefix, "=");
    }
  }
  if (!r.Ok()) out.clear();
  return r;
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

// Field 8 stays empty for qso and call, because field 6 already carries them. A rule 5 with prefix
// DL and nothing else gives "5;DL;;;;N" once the trailing empty fields are dropped.
std::string FormatRuleLine(const AwardRule& r) {
  const bool stations = r.Unit == CountUnit::kCall;
  const bool ownUnit = r.Unit != CountUnit::kQso && !stations;
  std::vector<std::string> f = {std::to_string(r.Number),
                                JoinList(r.Prefixes),
                                JoinList(r.Bands),
                                JoinList(r.Modes),
                                RuleDateText(r.From),
                                stations ? "J" : "N",
                                RuleDateText(r.To),
                                ownUnit ? UnitText(r) : "",
                                SlotsText(r),
                                DxccListText(r.Dxcc),
                                r.Qsl == 0 ? "" : QslSourcesText(r.Qsl)};
  // The fields after the sixth only as far as one is used: a rule of the six-field form stays one.
  while (f.size() > kOldFields && f.back().empty()) f.pop_back();
  std::string line;
  for (const std::string& field : f) line += (line.empty() ? "" : ";") + field;
  return line;
}

LogResult ParseRuleLine(std::string_view line, AwardRule& r) {
  r = AwardRule();
  std::vector<std::string_view> f = Split(line, ';');
  if (f.size() < kOldFields || f.size() > kAllFields)
    return LogResult::Fail(LogError::kRuleFieldCount);
  // Padding to eleven fields lets the optional fields parse as empty text.
  f.resize(kAllFields);
  long number = 0;
  if (TrimBlanks(f[0]).empty() || !ParseWholeNumber(f[0], number)) {
    return LogResult::Fail(LogError::kRuleNoNumber, std::string(f[0]));
  }
  r.Number = static_cast<int32_t>(number);
  // All nine parses run before any result is looked at; each writes into `r`, and the first
  // failure in field order is returned.
  for (LogResult field :
       {ParsePrefixList(f[1], r.Prefixes), ParseBandList(f[2], r.Bands),
        ParseModeList(f[3], r.Modes), ParseRuleDate(f[4], r.From), ParseOnceAndUnit(f[5], f[7], r),
        ParseRuleDate(f[6], r.To), ParseSlots(f[8], r), ParseDxccList(f[9], r.Dxcc),
        ParseQslSources(f[10], r.Qsl)}) {
    if (!field.Ok()) return field;
  }
  // The order of the dates is checked only when both are set; an equal first and last date is
  // accepted.
  if (r.From >= 0 && r.To >= 0 && r.To < r.From) {
    return LogResult::Fail(LogError::kRuleDatesReversed, RuleDateText(r.From), RuleDateText(r.To));
  }
  return {};
}

std::string UnitText(const AwardRule& r) {
  if (r.Unit == CountUnit::kField) {
    // Example: the unit "GRIDSQUARE" with UnitChars 4 is written as "GRIDSQUARE:4".
    return r.UnitChars > 0 ? r.UnitField + ":" + std::to_string(r.UnitChars) : r.UnitField;
  }
  for (const UnitWord& w : kUnitWords)
    if (w.Unit == r.Unit) return w.Word;
  return {};
}

// The unit words are tried first. Anything else must be a field name of at most 64 letters, digits
// or underscores, optionally followed by ":N" with one or two digits and N of at least 1. For
// example, "gridsquare:4" gives kField, "GRIDSQUARE" and 4.
LogResult ParseUnit(std::string_view text, AwardRule& r) {
  const std::string_view t = TrimBlanks(text);
  // The failure is built once and returned by every refusing path below.
  const LogResult bad = LogResult::Fail(LogError::kRuleBadUnit, std::string(t));
  r.UnitField.clear();
  r.UnitChars = 0;
  for (const UnitWord& w : kUnitWords) {
    if (Lower(t) == w.Word) {
      r.Unit = w.Unit;
      return {};
    }
  }
  const size_t colon = t.find(':');
  const std::string_view name = t.substr(0, colon);
  if (name.empty() || name.size() > 64 || !std::all_of(name.begin(), name.end(), FieldNameChar)) {
    return bad;
  }
  // A unit's word with ":N" ("dxcc:4") is neither the unit nor a field.
  for (const UnitWord& w : kUnitWords)
    if (Lower(name) == w.Word) return bad;
  if (colon != std::string_view::npos) {
    long chars = 0;
    const std::string_view n = t.substr(colon + 1);
    if (n.empty() || n.size() > 2 || !ParseWholeNumber(n, chars) || chars < 1) return bad;
    r.UnitChars = static_cast<int>(chars);
  }
  r.Unit = CountUnit::kField;
  for (const char c : name)
    r.UnitField += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return {};
}

LogResult ParseSlots(std::string_view text, AwardRule& r) {
  // ParseList folds to lower case, so "Band" and "MODE" are taken; an empty field leaves both
  // flags false, which is one slot.
  r.PerBand = r.PerModeGroup = false;
  std::vector<std::string> words;
  if (LogResult w = ParseList(text, false, AlphaNumeric, LogError::kRuleBadSlots, words); !w.Ok()) {
    return LogResult::Fail(LogError::kRuleBadSlots, std::string(TrimBlanks(text)));
  }
  for (const std::string& w : words) {
    if (w == "band") {
      r.PerBand = true;
    } else if (w == "mode") {
      r.PerModeGroup = true;
    } else {
      return LogResult::Fail(LogError::kRuleBadSlots, w);
    }
  }
  return {};
}

std::string SlotsText(const AwardRule& r) {
  if (r.PerBand && r.PerModeGroup) return "band,mode";
  return r.PerBand ? "band" : r.PerModeGroup ? "mode" : "";
}

// Up to three digits and at least 1 per number, so 1 to 999; the result is sorted without
// duplicates, so "230, 5,230" gives {5, 230}.
LogResult ParseDxccList(std::string_view text, std::vector<int>& out) {
  out.clear();
  std::vector<std::string> items;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!ParseList(text, false, digit, LogError::kRuleBadDxcc, items).Ok()) {
    return LogResult::Fail(LogError::kRuleBadDxcc, std::string(TrimBlanks(text)));
  }
  for (const std::string& item : items) {
    long n = 0;
    if (item.size() > 3 || !ParseWholeNumber(item, n) || n < 1) {
      out.clear();
      return LogResult::Fail(LogError::kRuleBadDxcc, item);
    }
    out.push_back(static_cast<int>(n));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return {};
}

std::string DxccListText(const std::vector<int>& list) {
  std::string out;
  for (const int n : list) out += (out.empty() ? "" : ",") + std::to_string(n);
  return out;
}

LogResult ParseQslSources(std::string_view text, uint8_t& sources) {
  sources = 0;
  const std::string t = Lower(TrimBlanks(text));
  // An empty field and "-" both mean no sources. QslSourcesText writes 0 as "-", but
  // FormatRuleLine leaves field 11 empty for it.
  if (t.empty() || t == "-") return {};
  if (t == "any") {
    sources = kQslAnySource;
    return {};
  }
  std::vector<std::string> words;
  if (!ParseList(t, false, AlphaNumeric, LogError::kRuleBadQsl, words).Ok()) {
    return LogResult::Fail(LogError::kRuleBadQsl, t);
  }
  for (const std::string& w : words) {
    const auto at = std::find_if(std::begin(kQslWords), std::end(kQslWords),
                                 [&](const char* q) { return w == q; });
    // One unknown word refuses the whole field and resets `sources` to 0.
    if (at == std::end(kQslWords)) {
      sources = 0;
      return LogResult::Fail(LogError::kRuleBadQsl, w);
    }
    sources |= static_cast<uint8_t>(1u << (at - std::begin(kQslWords)));
  }
  return {};
}

std::string QslSourcesText(uint8_t sources) {
  if (sources == 0) return "-";
  if (sources == kQslAnySource) return "any";
  std::string out;
  for (size_t i = 0; i < std::size(kQslWords); ++i)
    if (sources & (1u << i)) out += (out.empty() ? "" : ",") + std::string(kQslWords[i]);
  return out;
}

// The binary search needs `rules_` sorted by number with each number once, which Put and Load
// keep.
const AwardRule* RuleSet::Find(int32_t number) const {
  const auto it = std::lower_bound(rules_.begin(), rules_.end(), number,
                                   [](const AwardRule& r, int32_t n) { return r.Number < n; });
  return it != rules_.end() && it->Number == number ? &*it : nullptr;
}

void RuleSet::Put(const AwardRule& rule) {
  const auto it = std::lower_bound(rules_.begin(), rules_.end(), rule.Number,
                                   [](const AwardRule& r, int32_t n) { return r.Number < n; });
  // A rule with a number already present replaces the old one; otherwise it is inserted at its
  // sorted place.
  if (it != rules_.end() && it->Number == rule.Number) {
    *it = rule;
  } else {
    rules_.insert(it, rule);
  }
}

LogResult ParseRuleLines(const std::vector<std::string>& lines, std::vector<AwardRule>& rules) {
  rules.clear();
  std::unordered_set<int32_t> numbers;  // a set: a file of thousands of rules is read at once
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = TrimBlanks(lines[i]);
    // Lines are trimmed first, so an indented '#' line is skipped too.
    if (line.empty() || line.front() == '#') continue;
    AwardRule rule;
    LogResult parsed = ParseRuleLine(line, rule);
    if (parsed.Ok() && !numbers.insert(rule.Number).second) {
      parsed = LogResult::Fail(LogError::kRuleTwice, std::to_string(rule.Number));
    }
    if (!parsed.Ok()) {
      rules.clear();
      // The number counts every line from 1, including the blank and comment lines skipped.
      parsed.Line = static_cast<int>(i + 1);
      return parsed;
    }
    rules.push_back(std::move(rule));
  }
  return {};
}

std::vector<std::string> RuleFileHeader() {
  return {std::begin(kHeader), std::end(kHeader)};
}

LogResult RuleSet::Load() {
  // Clearing first leaves an empty set when reading or parsing fails.
  rules_.clear();
  TextLines lines;
  if (!LoadLines(kRuleFile, lines)) return LogResult::Fail(LogError::kFileUnreadable).At(kRuleFile);
  std::vector<AwardRule> read;
  if (LogResult parsed = ParseRuleLines(lines, read); !parsed.Ok()) return parsed.At(kRuleFile);
  // Every number is there once (ParseRuleLines refuses a second): sorted, they are the set.
  std::sort(read.begin(), read.end(),
            [](const AwardRule& a, const AwardRule& b) { return a.Number < b.Number; });
  rules_ = std::move(read);
  return {};
}

LogResult RuleSet::Save() const {
  // The header comes first, then the rules in number order as `rules_` keeps them.
  TextLines lines(std::begin(kHeader), std::end(kHeader));
  for (const AwardRule& r : rules_) lines.push_back(FormatRuleLine(r));
  if (SaveLines(kRuleFile, lines)) return {};
  return LogResult::Fail(LogError::kFileNotWritten).At(kRuleFile);
}
