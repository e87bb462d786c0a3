/*
 * Reads, checks and writes the marks file and keeps its marks in memory. ParseMarkLine splits a
 * line into seven fields and validates each one; ParseMarkLines adds line numbers and refuses
 * repeats, and FormatMarkLine writes a mark back as a line. AwardMarks keeps marks_ sorted by
 * award, date, time, call, band and mode, and both Load and outside callers change it only through
 * Set. Set drops any mark of the same contact and award first, so marks_ holds at most one per
 * pair. Save writes the header lines, then marks_ in that order.
 */
#include "userlog/awardmarks.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "app/datetext.h"
#include "app/textlines.h"
#include "base/textparse.h"
#include "engine/dateconv.h"

namespace {

constexpr const char* kHeader[] = {
    "# Marken der QSOs je Diplom, eine Zeile je QSO und Diplom:",
    "# Diplomnummer;Rufzeichen;Datum (TT.MM.JJJJ);Zeit (HHMM);Band;Betriebsart;Marke",
    ("# Marke: eingereicht (mit einem Antrag eingereicht) oder gesperrt (z\xE4hlt f\xFCr dieses "
     "Diplom nie)")};
// The number of ";"-separated fields every mark line must have.
constexpr size_t kFields = 7;

struct MarkName {
  QsoMark Mark;
  const char* Word;
};
constexpr MarkName kMarkWords[] = {{QsoMark::kSubmitted, "eingereicht"},
                                   {QsoMark::kBlocked, "gesperrt"}};

// Empty parts are kept: "a;;b" gives three parts and a line without ";" gives one, so seven parts
// always means six separators.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Calls, bands and modes are plain printable characters in every log; anything else in the file
// is a line damaged or edited wrongly.
bool PlainText(std::string_view s) {
  // Space and ";" are excluded as well, so a value can never split a line when it is written back.
  // An empty value passes.
  return std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c <= '~' && c != ';'; });
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The identity leaves out Mark, so two lines for one contact and award count as a repeat even when
// their marks differ.
auto IdentityOf(const MarkedQso& m) {
  return std::tie(m.Award, m.Date, m.Time, m.Call, m.Band, m.Mode);
}

bool SameContact(const MarkedQso& a, const MarkedQso& b) {
  return IdentityOf(a) == IdentityOf(b);
}

}  // namespace

std::string_view MarkWord(QsoMark mark) {
  for (const MarkName& w : kMarkWords)
    if (w.Mark == mark) return w.Word;
  return {};
}

bool MarkedQso::Names(const Qso& q) const {
  // Only the first four characters of the log's time are compared, so a log time "123456" matches
  // a mark's "1234". The log's call is upper-cased first, so its case does not matter.
  return q.Date == Date && std::string_view(q.Time).substr(0, 4) == Time && Upper(q.Call) == Call &&
         q.Band == Band && q.Mode == Mode;
}

MarkedQso MarkOf(int32_t award, const Qso& q, QsoMark mark) {
  return {award, Upper(q.Call), q.Date, q.Time.substr(0, 4), q.Band, q.Mode, mark};
}

LogResult ParseMarkDate(std::string_view text, int32_t& day) {
  const std::string_view t = TrimBlanks(text);
  day = NoDate;
  // Only 10-character text is tried, and a "-" in the fifth place picks the picture: "2023-05-01"
  // reads as yyyy-mm-dd, "01.05.2023" as dd.mm.yyyy.
  if (t.size() == 10) day = ParseDatePicture(t[4] == '-' ? "yyyy-mm-dd" : "dd.mm.yyyy", t);
  if (day == NoDate) return LogResult::Fail(LogError::kMarkBadDate, std::string(t));
  return {};
}

LogResult ParseMarkTime(std::string_view text, std::string& time) {
  const std::string_view t = TrimBlanks(text);
  // Hours run 00 to 23 and minutes 00 to 59: "2359" passes, "2400" fails on the hour, and "1260"
  // fails on the first minute digit.
  const bool ok =
      t.size() == 4 && AllDigits(t) && (t[0] - '0') * 10 + (t[1] - '0') < 24 && (t[2] - '0') < 6;
  if (!ok) return LogResult::Fail(LogError::kMarkBadTime, std::string(t));
  time = std::string(t);
  return {};
}

std::string FormatMarkLine(const MarkedQso& m) {
  return std::to_string(m.Award) + ";" + m.Call + ";" + DayText(m.Date) + ";" + m.Time + ";" +
         m.Band + ";" + m.Mode + ";" + std::string(MarkWord(m.Mark));
}

LogResult ParseMarkLine(std::string_view line, MarkedQso& m) {
  const std::vector<std::string_view> f = Split(line, ';');
  if (f.size() != kFields) return LogResult::Fail(LogError::kMarkFieldCount);
  m = MarkedQso();
  long number = 0;
  // The award must be a whole number from 1 to INT32_MAX; anything else is reported as having no
  // number.
  if (!ParseWholeNumber(f[0], number) || number <= 0 || number > INT32_MAX) {
    return LogResult::Fail(LogError::kRuleNoNumber, std::string(f[0]));
  }
  m.Award = static_cast<int32_t>(number);
  m.Call = Upper(TrimBlanks(f[1]));
  if (m.Call.empty() || m.Call.size() > qsofield::kCall || !PlainText(m.Call)) {
    return LogResult::Fail(LogError::kMarkBadText, std::string(f[1]));
  }
  if (LogResult r = ParseMarkDate(f[2], m.Date); !r.Ok()) return r;
  if (LogResult r = ParseMarkTime(f[3], m.Time); !r.Ok()) return r;
  m.Band = std::string(TrimBlanks(f[4]));
  m.Mode = std::string(TrimBlanks(f[5]));
  if (!PlainText(m.Band) || !PlainText(m.Mode)) {
    return LogResult::Fail(LogError::kMarkBadText, m.Band + ";" + m.Mode);
  }
  const std::string_view word = TrimBlanks(f[6]);
  // The word must match exactly, case included, so "Gesperrt" fails.
  for (const MarkName& w : kMarkWords)
    if (word == w.Word) m.Mark = w.Mark;
  if (m.Mark == QsoMark::kNone) return LogResult::Fail(LogError::kMarkBadWord, std::string(word));
  return {};
}

LogResult ParseMarkLines(const std::vector<std::string>& lines, std::vector<MarkedQso>& marks) {
  marks.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = TrimBlanks(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    MarkedQso m;
    LogResult r = ParseMarkLine(line, m);
    if (r.Ok() && std::any_of(marks.begin(), marks.end(),
                              [&](const MarkedQso& o) { return SameContact(o, m); })) {
      r = LogResult::Fail(LogError::kMarkTwice, m.Call, std::to_string(m.Award));
    }
    // The line number counts from 1 over every line, comments and blank lines included, so it
    // matches the line in the file.
    if (!r.Ok()) return r.At("", int(i + 1));
    marks.push_back(std::move(m));
  }
  return {};
}

std::vector<std::string> MarkFileHeader() {
  return {std::begin(kHeader), std::end(kHeader)};
}

QsoMark AwardMarks::Find(int32_t award, const Qso& qso) const {
  for (const MarkedQso& m : marks_)
    if (m.Award == award && m.Names(qso)) return m.Mark;
  return QsoMark::kNone;
}

void AwardMarks::Set(const MarkedQso& mark) {
  const auto same = std::find_if(marks_.begin(), marks_.end(),
                                 [&](const MarkedQso& o) { return SameContact(o, mark); });
  if (same != marks_.end()) marks_.erase(same);
  // The old mark is removed before this check, so setting kNone deletes the mark and stores
  // nothing.
  if (mark.Mark == QsoMark::kNone) return;
  // upper_bound keeps marks_ sorted by the identity tuple: award first, then date, time, call,
  // band and mode.
  const auto at =
      std::upper_bound(marks_.begin(), marks_.end(), mark,
                       [](const auto& a, const auto& b) { return IdentityOf(a) < IdentityOf(b); });
  marks_.insert(at, mark);
}

LogResult AwardMarks::Load() {
  // Cleared first, so a failed load leaves no marks rather than a mix of old and new.
  marks_.clear();
  TextLines lines;
  if (!LoadLines(kMarkFile, lines)) return LogResult::Fail(LogError::kFileUnreadable).At(kMarkFile);
  std::vector<MarkedQso> read;
  if (LogResult parsed = ParseMarkLines(lines, read); !parsed.Ok()) return parsed.At(kMarkFile);
  // Passing the marks through Set puts them in sorted order; ParseMarkLines has already refused
  // any repeats.
  for (const MarkedQso& m : read) Set(m);
  return {};
}

LogResult AwardMarks::Save() const {
  TextLines lines = MarkFileHeader();
  for (const MarkedQso& m : marks_) lines.push_back(FormatMarkLine(m));
  if (SaveLines(kMarkFile, lines)) return {};
  return LogResult::Fail(LogError::kFileNotWritten).At(kMarkFile);
}
