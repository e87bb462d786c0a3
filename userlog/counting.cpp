#include "userlog/counting.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "app/awardfiles.h"
#include "base/cp1252.h"
#include "base/textparse.h"
#include "base/utf8.h"
#include "userlog/modegroup.h"
#include "userlog/qsofile.h"
#include "userlog/qsoplace.h"

namespace {

std::vector<std::string_view> CallParts(std::string_view call) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = call.find('/');
    // Empty parts ("ON4ABC/", "A//B") say nothing about the call.
    if (at != 0 && !call.empty()) parts.push_back(call.substr(0, at));
    if (at == std::string_view::npos) return parts;
    call.remove_prefix(at + 1);
  }
}

// A part after the call that says how the station works, not where it is.
bool IsSuffix(std::string_view part) {
  static constexpr std::string_view kSuffixes[] = {"P", "M", "MM", "AM", "QRP", "A", "LH", "R"};
  if (part.size() == 1 && part[0] >= '0' && part[0] <= '9') return true;
  return std::find(std::begin(kSuffixes), std::end(kSuffixes), part) != std::end(kSuffixes);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool Listed(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool EveryCall(const AwardRule& rule) {
  return rule.Prefixes.empty() || Listed(rule.Prefixes, "*");
}

bool BeforeInLog(const Qso& a, const Qso& b) {
  return std::tie(a.Date, a.Time) < std::tie(b.Date, b.Time);
}

// A field's value as a unit: blanks around it dropped, upper case, its first `chars` characters.
std::string UnitValue(std::string_view v, int chars) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  std::string out;
  int n = 0;
  for (const char c : v) {
    if (!IsUtf8Continuation(c) && chars > 0 && n++ == chars) break;
    out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// Distinct keys of one walk: a mark per key in a reused array (a key is marked when it holds the
// walk's stamp), or a hash set for key spaces too large for an array.
class KeyMarks {
 public:
  void Begin(size_t space) {
    dense_ = space <= kDenseMost;
    if (!dense_) {
      sparse_.clear();
      return;
    }
    if (marks_.size() < space) marks_.resize(space, 0);
    if (++stamp_ == 0) {  // the stamps went round: no old mark may look like a new one
      std::fill(marks_.begin(), marks_.end(), 0);
      stamp_ = 1;
    }
  }
  // True when the key was not marked yet (it is now).
  bool Insert(uint64_t key) {
    if (!dense_) return sparse_.insert(key).second;
    if (marks_[key] == stamp_) return false;
    marks_[key] = stamp_;
    return true;
  }
  bool Has(uint64_t key) const { return dense_ ? marks_[key] == stamp_ : sparse_.count(key) != 0; }

 private:
  static constexpr size_t kDenseMost = size_t{1} << 22;
  bool dense_ = true;
  std::vector<uint32_t> marks_;
  uint32_t stamp_ = 0;
  std::unordered_set<uint64_t> sparse_;
};

// Marks of the keys of one rule for the counting's loops: always an array (the keys of a kind
// too many are numbered densely), a key marked when it holds the rule's stamp.
class StampMarks {
 public:
  void Begin(size_t space) {
    if (marks_.size() < space) marks_.resize(space, 0);
    if (++stamp_ == 0) {  // the stamps went round: no old mark may look like a new one
      std::fill(marks_.begin(), marks_.end(), 0);
      stamp_ = 1;
    }
  }
  uint32_t* Marks() { return marks_.data(); }
  uint32_t Stamp() const { return stamp_; }

 private:
  std::vector<uint32_t> marks_;
  uint32_t stamp_ = 0;
};

constexpr size_t kModeGroups = 5;
constexpr size_t kDxccMost = 1000;

}  // namespace

std::string PrefixPartOf(std::string_view call) {
  if (call.find('/') == std::string_view::npos) return std::string(call);  // most calls: no parts
  std::vector<std::string_view> parts = CallParts(call);
  while (parts.size() > 1 && IsSuffix(parts.back())) parts.pop_back();
  if (parts.empty()) return std::string(call);
  if (parts.size() == 1) return std::string(parts[0]);
  return std::string(parts[1].size() < parts[0].size() ? parts[1] : parts[0]);
}

std::string StationOf(std::string_view call) {
  if (call.find('/') == std::string_view::npos) return std::string(call);  // most calls: no parts
  std::string_view best;
  for (const std::string_view part : CallParts(call)) {
    if (part.size() > best.size()) best = part;
  }
  return std::string(best.empty() ? call : best);
}

LogResult RuleForAward(const RuleSet& rules, const DiplomRec& award, AwardRule& out) {
  const int32_t number = award.GetInt(diplom::DipNr);
  const std::string prefixField = award.Get(diplom::DPrefix);
  if (const AwardRule* own = rules.Find(number)) {
    out = *own;
    // An own rule without prefixes takes the award's; a prefix field that is none leaves the
    // rule nothing to count by (it must not fall back to every call).
    if (out.Prefixes.empty() && !TrimBlanks(prefixField).empty() &&
        !ParsePrefixList(prefixField, out.Prefixes).Ok()) {
      out.Prefixes.clear();
      return LogResult::Fail(LogError::kAwardPrefixUnusable, std::to_string(number),
                             AnsiToUtf8(TrimBlanks(prefixField)));
    }
    return {};
  }
  out = AwardRule();
  out.Number = number;
  if (ParsePrefixList(prefixField, out.Prefixes).Ok() && !out.Prefixes.empty()) return {};
  return LogResult::Fail(LogError::kAwardNothingToCount, std::to_string(number));
}

bool EffectiveRule(const RuleSet& rules, const DiplomRec& award, AwardRule& out) {
  return RuleForAward(rules, award, out).Ok();
}

std::string_view VerdictText(QsoVerdict v, LogLanguage language) {
  static constexpr std::string_view kTexts[][2] = {
      {"z\xC3\xA4hlt", "counts"},
      {"schon gez\xC3\xA4hlt", "unit already counted"},
      {"nicht best\xC3\xA4tigt", "not confirmed"},
      {"vor dem ersten Datum", "before the first date"},
      {"nach dem letzten Datum", "after the last date"},
      {"anderes Band", "other band"},
      {"andere Betriebsart", "other mode"},
      {"DXCC-Gebiet nicht in der Liste", "entity not in the list"},
      {"kein DXCC-Gebiet bekannt", "no entity"},
      {"Feld leer", "field empty"},
      {"gesperrt", "blocked"},
  };
  return kTexts[static_cast<size_t>(v)][language == LogLanguage::kGerman ? 0 : 1];
}

// ---- The columns ----------------------------------------------------------------------------

struct LoadedLog::Columns {
  struct ModeKey {
    std::string Mode, Submode, Parent;
    ModeGroup Group = ModeGroup::kNone;
  };
  struct Place {
    uint16_t Dxcc = 0;
    uint8_t Cont = 0, Cq = 0, Itu = 0;
  };
  // The columns a rule's filter and unit read, side by side: a contact is one read of memory.
  struct Row {
    int32_t Date = 0;
    uint16_t Band = 0, Mode = 0, Dxcc = 0;
    uint8_t Cont = 0, Cq = 0, Itu = 0, Qsl = 0;
    uint32_t Station = 0, Index = 0;
    uint32_t Tests = 0;  // its (band, mode, entity, confirmations) numbered, for the summaries
  };
  struct FieldColumn {
    std::vector<uint32_t> Value;      // per contact: 0 none, else an index + 1 into Values
    std::vector<std::string> Values;  // distinct values
  };

  std::vector<int32_t> Date;
  std::vector<uint16_t> Band;  // into Bands
  std::vector<std::string> Bands;
  std::vector<uint16_t> Mode;  // into Modes
  std::vector<ModeKey> Modes;
  std::vector<uint8_t> Qsl;  // the sources that confirm the contact (1 << QslSource)
  std::vector<Place> Places;
  std::unordered_map<int, std::string> EntityNames;
  // Stations: sorted names (a station's number is its place here), each one's contacts in log
  // order (StationQsos[StationStart[s] .. StationStart[s + 1]]), each contact's station.
  std::vector<std::string> StationNames;
  std::vector<uint32_t> StationStart, StationQsos, Station;
  std::vector<std::pair<std::string, uint32_t>> PrefixParts;  // sorted
  std::vector<Row> Rows;                                      // in log order
  std::vector<Row> PrefixRows;  // in the order of PrefixParts: a prefix's contacts side by side
  std::unordered_map<std::string, FieldColumn> Fields;  // by "NAME:N"
  // The (slot, unit) keys of a kind too many for marks of their own (stations or a field's values
  // per band or mode group), numbered densely: per contact 0 (none) or the key's number. Made when
  // a rule first asks for the kind, by "unit|slots".
  struct DenseKeys {
    std::vector<uint32_t> Key;
    size_t Count = 0;
  };
  std::unordered_map<std::string, DenseKeys> Dense;
  // Each prefix item's contacts: [first, second) of PrefixRows, found when first asked.
  std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> PrefixRanges;
  // For the question what a contact not logged would add: each contact's place in PrefixParts,
  // and the contacts grouped by their value of a unit (a counting sort), made when first asked.
  struct Groups {
    std::vector<uint32_t> Start, Rows;  // value v's contacts: Rows[Start[v] .. Start[v + 1]]
  };
  std::vector<uint32_t> PrefixPos;
  std::unordered_map<std::string, Groups> ByUnit;
  // A stretch's contacts summed up for many rules (LoadedLog::Answers): grouped by band, mode,
  // entity, confirmations and unit value, each group's dates sorted in Dates[First .. Last). Made
  // when first asked, by stretch and unit ("*|dxcc", "120-480|F:STATE:0").
  struct Group {
    uint16_t Band = 0, Mode = 0, Dxcc = 0;
    uint8_t Qsl = 0;
    uint32_t Unit = 0;  // the unit's value as UnitKey takes it (1 for every contact with "qso")
    uint32_t Rep = 0;   // one of its contacts (an index into the log), for its dense key
    uint32_t First = 0, Last = 0;
  };
  struct Summary {
    std::vector<Group> Groups;  // by band, then unit
    std::vector<int32_t> Dates;
    // Band b's groups: Groups[BandStart[b] .. BandStart[b + 1]), so that a rule for a few bands
    // walks only theirs.
    std::vector<uint32_t> BandStart;
  };
  std::unordered_map<std::string, Summary> Summaries;
  size_t TestsCount = 0;  // of Row::Tests
  KeyMarks Worked, Confirmed, Counted, Candidate;
  // The marks of the counting by stretches and by summaries (a second thread of Answers has its
  // own).
  struct FastMarks {
    StampMarks Worked, Confirmed;
  };
  FastMarks Fast;

  const FieldColumn& Field(const std::vector<Qso>& qsos, const AwardRule& rule) {
    const std::string key = rule.UnitField + ":" + std::to_string(rule.UnitChars);
    if (const auto found = Fields.find(key); found != Fields.end()) return found->second;
    auto [it, made] = Fields.try_emplace(key);
    if (!made) return it->second;
    FieldColumn& f = it->second;
    std::unordered_map<std::string, uint32_t> ids;
    f.Value.reserve(qsos.size());
    for (const Qso& q : qsos) {
      std::string v = UnitValue(q.Field(rule.UnitField), rule.UnitChars);
      if (v.empty()) {
        f.Value.push_back(0);
        continue;
      }
      auto [at, added] = ids.try_emplace(std::move(v), uint32_t(f.Values.size() + 1));
      if (added) f.Values.push_back(at->first);
      f.Value.push_back(at->second);
    }
    return f;
  }
};

namespace {

// The further fields of a contact that the columns read, each the first of its name (as
// Qso::Field finds it: none of them is a member of Qso), found in one pass over the fields.
struct ColumnFields {
  std::string_view Received[std::size(kQslSources)];  // by QslSource
  QsoPlaceFields Place;
};

ColumnFields ColumnFieldsOf(const Qso& q) {
  static const std::string_view kNames[] = {QslReceivedField(kQslSources[0]),
                                            QslReceivedField(kQslSources[1]),
                                            QslReceivedField(kQslSources[2]),
                                            QslReceivedField(kQslSources[3]),
                                            "CONT",
                                            "CQZ",
                                            "ITUZ"};
  static_assert(std::size(kQslSources) == 4);
  ColumnFields out;
  std::string_view* const into[] = {&out.Received[0],  &out.Received[1], &out.Received[2],
                                    &out.Received[3],  &out.Place.Cont,  &out.Place.CqZone,
                                    &out.Place.ItuZone};
  bool seen[std::size(kNames)] = {};
  for (const FieldView& f : q.Fields) {
    for (size_t k = 0; k < std::size(kNames); ++k) {
      if (!seen[k] && f.Name == kNames[k]) {
        seen[k] = true;
        *into[k] = f.Value;
        break;
      }
    }
  }
  return out;
}

// The confirmations of a contact (bits of 1 << QslSource), as Qso::Confirmed tells them.
uint8_t QslBits(const ColumnFields& f) {
  uint8_t bits = 0;
  for (const QslSource s : kQslSources) {
    const std::string_view r = f.Received[static_cast<size_t>(s)];
    if (r == "Y" || r == "y" || r == "V" || r == "v") bits |= uint8_t(1u << unsigned(s));
  }
  return bits;
}

// Sorts (name, contact) pairs as std::sort does, but compares the names' first eight bytes as one
// number first: calls are short, so most comparisons end there without a compare of the strings.
// Names equal in those bytes (or shorter, padded with zeros) are compared whole, then by contact.
void SortByName(std::vector<std::pair<std::string, uint32_t>>& v) {
  struct Item {
    uint64_t Head;
    uint32_t At;
  };
  std::vector<Item> items(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    uint64_t head = 0;
    const std::string& name = v[i].first;
    for (size_t b = 0; b < 8; ++b) {
      head = head << 8 | (b < name.size() ? uint8_t(name[b]) : 0u);
    }
    items[i] = {head, uint32_t(i)};
  }
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    return v[a.At] < v[b.At];
  });
  std::vector<std::pair<std::string, uint32_t>> sorted(v.size());
  for (size_t i = 0; i < items.size(); ++i) sorted[i] = std::move(v[items[i].At]);
  v = std::move(sorted);
}

// Calls `part(from, to)` for the two halves of [0, n): for a large n (or n == 2, two jobs each
// worth a thread) on this thread and a second one side by side, else both on this thread. `part`
// writes nothing the other half reads.
template <typename Part>
void OnTwoThreads(size_t n, Part part) {
  constexpr size_t kLeast = 2048;  // fewer: a thread costs more than it saves
  const size_t half = n / 2;
  if (n >= kLeast || n == 2) {
    std::thread second([&] { part(half, n); });
    part(0, half);
    second.join();
    return;
  }
  part(0, half);
  part(half, n);
}

template <typename T>
uint16_t Intern(std::vector<T>& table, std::unordered_map<std::string, uint16_t>& ids,
                const std::string& key, const T& value) {
  auto [it, added] = ids.try_emplace(key, uint16_t(table.size()));
  if (added) table.push_back(value);
  return it->second;
}

}  // namespace

LoadedLog::LoadedLog() : c_(std::make_unique<Columns>()) {}
LoadedLog::~LoadedLog() = default;

LogResult LoadedLog::Load() {
  std::vector<Qso> qsos;
  LogResult read = LoadLog(qsos);  // moved in below, never copied
  if (!read.Ok()) return read;
  cty_ = CountryFile();
  if (const std::string path = FindCountryFile(); !path.empty()) {
    if (LogResult loaded = cty_.LoadFile(path); !loaded.Ok()) return loaded.At(path);
  }
  qsos_ = std::move(qsos);
  BuildColumns(&cty_);
  FindMarks();
  return {};
}

void LoadedLog::Assign(std::vector<Qso> qsos, const CountryFile* cty) {
  qsos_ = std::move(qsos);
  BuildColumns(cty);
  FindMarks();
}

void LoadedLog::SetMarks(const AwardMarks& marks) {
  marks_ = marks.Marks();
  FindMarks();
}

// Each mark's contact is looked for among the contacts of its day (the log is in date order).
void LoadedLog::FindMarks() {
  found_.clear();
  for (const MarkedQso& m : marks_) {
    auto it = std::lower_bound(qsos_.begin(), qsos_.end(), m.Date,
                               [](const Qso& q, int32_t day) { return q.Date < day; });
    while (it != qsos_.end() && it->Date == m.Date && !m.Names(*it)) ++it;
    if (it == qsos_.end() || it->Date != m.Date) continue;
    FoundMarks& f = found_[m.Award];
    (m.Mark == QsoMark::kBlocked ? f.Blocked : f.Submitted).push_back(uint32_t(it - qsos_.begin()));
  }
  for (auto& [award, f] : found_) {
    std::sort(f.Blocked.begin(), f.Blocked.end());
    std::sort(f.Submitted.begin(), f.Submitted.end());
  }
}

namespace {
const std::vector<uint32_t> kNoContacts;
}  // namespace

const std::vector<uint32_t>& LoadedLog::MarkedFor(int32_t award, QsoMark mark) const {
  const auto it = found_.find(award);
  if (it == found_.end() || mark == QsoMark::kNone) return kNoContacts;
  return mark == QsoMark::kBlocked ? it->second.Blocked : it->second.Submitted;
}

std::vector<size_t> LoadedLog::MarkedQsos(int32_t award, QsoMark mark) const {
  const std::vector<uint32_t>& list = MarkedFor(award, mark);
  return {list.begin(), list.end()};
}

void LoadedLog::BuildColumns(const CountryFile* cty) {
  // The log file is kept in this order: a sort would move every contact for nothing.
  if (!std::is_sorted(qsos_.begin(), qsos_.end(), BeforeInLog)) {
    std::stable_sort(qsos_.begin(), qsos_.end(), BeforeInLog);
  }
  c_ = std::make_unique<Columns>();
  Columns& c = *c_;
  const size_t n = qsos_.size();
  // What each contact says on its own (its confirmations, place, prefix part and station), for a
  // large log half of it on a second thread: each writes only its own contacts' places.
  c.Date.resize(n), c.Qsl.resize(n), c.Places.resize(n), c.PrefixParts.resize(n);
  std::vector<std::pair<std::string, uint32_t>> stations(n);
  OnTwoThreads(n, [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const Qso& q = qsos_[i];
      c.Date[i] = q.Date;
      const ColumnFields fields = ColumnFieldsOf(q);
      c.Qsl[i] = QslBits(fields);
      const QsoPlace p = PlaceOfQso(q, cty, fields.Place, false);
      const int dxcc = p.Dxcc > 0 && p.Dxcc < int(kDxccMost) ? p.Dxcc : 0;
      c.Places[i] = {uint16_t(dxcc), uint8_t(p.Cont), uint8_t(p.CqZone), uint8_t(p.ItuZone)};
      c.PrefixParts[i] = {PrefixPartOf(q.Call), uint32_t(i)};
      stations[i] = {StationOf(q.Call), uint32_t(i)};
    }
  });
  // Bands and modes numbered, and entities named, in log order.
  std::unordered_map<std::string, uint16_t> bandIds, modeIds;
  c.Band.reserve(n), c.Mode.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const Qso& q = qsos_[i];
    c.Band.push_back(Intern(c.Bands, bandIds, q.Band, q.Band));
    std::string modeKey = q.Mode;
    modeKey += '/';
    modeKey += q.Submode;
    const auto [mode, newMode] = modeIds.try_emplace(std::move(modeKey), uint16_t(c.Modes.size()));
    if (newMode) {
      c.Modes.push_back(
          {q.Mode, q.Submode, std::string(ParentMode(q.Mode)), GroupOfMode(q.Mode, q.Submode)});
    }
    c.Mode.push_back(mode->second);
    // The entity's name from its first contact that gives one (a copy made once per entity).
    const uint16_t dxcc = c.Places[i].Dxcc;
    if (dxcc > 0 && c.EntityNames.count(dxcc) == 0) {
      const QsoPlace named = PlaceOfQso(q, cty, ColumnFieldsOf(q).Place, true);
      if (!named.Name.empty()) c.EntityNames.try_emplace(dxcc, named.Name);
    }
  }
  OnTwoThreads(2, [&](size_t from, size_t) { SortByName(from == 0 ? c.PrefixParts : stations); });
  c.Station.assign(n, 0);
  c.StationQsos.reserve(n);
  for (size_t k = 0; k < stations.size(); ++k) {
    if (k == 0 || stations[k].first != stations[k - 1].first) {
      c.StationNames.push_back(stations[k].first);
      c.StationStart.push_back(uint32_t(k));
    }
    c.Station[stations[k].second] = uint32_t(c.StationNames.size() - 1);
    c.StationQsos.push_back(stations[k].second);
  }
  c.StationStart.push_back(uint32_t(stations.size()));
  c.Rows.resize(n);
  std::unordered_map<uint64_t, uint32_t> tests;
  for (size_t i = 0; i < n; ++i) {
    const Columns::Place& p = c.Places[i];
    const uint64_t t = uint64_t(c.Band[i]) | uint64_t(c.Mode[i]) << 16 | uint64_t(p.Dxcc) << 32 |
                       uint64_t(c.Qsl[i]) << 48;
    const uint32_t testsId = tests.try_emplace(t, uint32_t(tests.size())).first->second;
    c.Rows[i] = {c.Date[i], c.Band[i], c.Mode[i],    p.Dxcc,      p.Cont, p.Cq,
                 p.Itu,     c.Qsl[i],  c.Station[i], uint32_t(i), testsId};
  }
  c.TestsCount = tests.size();
  c.PrefixRows.reserve(n);
  for (const auto& part : c.PrefixParts) c.PrefixRows.push_back(c.Rows[part.second]);
}

int LoadedLog::DxccOf(size_t i) const {
  return c_->Places[i].Dxcc;
}
Continent LoadedLog::ContOf(size_t i) const {
  return static_cast<Continent>(c_->Places[i].Cont);
}
int LoadedLog::CqZoneOf(size_t i) const {
  return c_->Places[i].Cq;
}
int LoadedLog::ItuZoneOf(size_t i) const {
  return c_->Places[i].Itu;
}

std::string LoadedLog::EntityName(int dxcc) const {
  const auto it = c_->EntityNames.find(dxcc);
  return it == c_->EntityNames.end() ? std::string() : it->second;
}

// ---- Counting by a rule -----------------------------------------------------------------------

namespace {

using Columns = LoadedLog::Columns;

// A rule made ready for one log: its lists as marks over the log's bands, modes and entities,
// and the size of its key space (slots times units).
struct Compiled {
  const AwardRule* Rule = nullptr;
  bool EveryCall = false;
  std::vector<char> BandOk, ModeOk, DxccOk;  // empty: every one
  bool NeedsQsl = false;
  uint8_t Accepted = kQslAnySource;  // the sources a confirmation counts from
  const Columns::FieldColumn* Field = nullptr;
  size_t Slots = 1, UnitSpace = 1;
};

bool ModeMatches(std::string_view item, const Columns::ModeKey& m) {
  if (item == m.Mode || (!m.Submode.empty() && item == m.Submode)) return true;
  if (!m.Mode.empty() && item == m.Parent) return true;
  const ModeGroup group = ModeGroupFromName(item);
  return group != ModeGroup::kNone && group == m.Group;
}

Compiled Compile(const AwardRule& r, Columns& c, const std::vector<Qso>& qsos) {
  Compiled k;
  k.Rule = &r;
  k.EveryCall = EveryCall(r);
  if (!r.Bands.empty()) {
    k.BandOk.resize(c.Bands.size());
    for (size_t b = 0; b < c.Bands.size(); ++b) k.BandOk[b] = Listed(r.Bands, c.Bands[b]);
  }
  if (!r.Modes.empty()) {
    k.ModeOk.resize(c.Modes.size());
    for (size_t m = 0; m < c.Modes.size(); ++m)
      for (const std::string& item : r.Modes)
        k.ModeOk[m] = k.ModeOk[m] || ModeMatches(item, c.Modes[m]);
  }
  if (!r.Dxcc.empty()) {
    k.DxccOk.assign(kDxccMost, 0);
    for (const int d : r.Dxcc)
      if (d > 0 && d < int(kDxccMost)) k.DxccOk[size_t(d)] = 1;
  }
  k.NeedsQsl = r.Qsl != 0;
  k.Accepted = k.NeedsQsl ? r.Qsl : kQslAnySource;
  switch (r.Unit) {
    case CountUnit::kQso:
      k.UnitSpace = qsos.size() + 1;
      break;
    case CountUnit::kCall:
      k.UnitSpace = c.StationNames.size() + 1;
      break;
    case CountUnit::kDxcc:
      k.UnitSpace = kDxccMost;
      break;
    case CountUnit::kCont:
      k.UnitSpace = 8;
      break;
    case CountUnit::kCqZone:
      k.UnitSpace = 41;
      break;
    case CountUnit::kItuZone:
      k.UnitSpace = 91;
      break;
    case CountUnit::kField:
      k.Field = &c.Field(qsos, r);
      k.UnitSpace = k.Field->Values.size() + 1;
      break;
  }
  // Each contact is a unit of its own: slots would change nothing.
  if (r.Unit != CountUnit::kQso) {
    k.Slots = (r.PerBand ? c.Bands.size() : 1) * (r.PerModeGroup ? kModeGroups : 1);
  }
  return k;
}

// Whether contact i passes the rule's dates, band, mode and entities (kCounts), or why not.
QsoVerdict Filter(const Compiled& k, const Columns::Row& row) {
  const AwardRule& r = *k.Rule;
  if (r.From >= 0 && row.Date < r.From) return QsoVerdict::kBeforeFirstDate;
  if (r.To >= 0 && row.Date > r.To) return QsoVerdict::kAfterLastDate;
  if (!k.BandOk.empty() && !k.BandOk[row.Band]) return QsoVerdict::kOtherBand;
  if (!k.ModeOk.empty() && !k.ModeOk[row.Mode]) return QsoVerdict::kOtherMode;
  const uint16_t dxcc = row.Dxcc;
  if (!k.DxccOk.empty() && !k.DxccOk[dxcc]) {
    return dxcc == 0 ? QsoVerdict::kNoEntity : QsoVerdict::kOtherEntity;
  }
  return QsoVerdict::kCounts;
}

// The (slot, unit) key of contact i; false when it has no value of the unit.
bool UnitKey(const Compiled& k, const Columns& c, const Columns::Row& row, uint64_t& key) {
  const AwardRule& r = *k.Rule;
  uint64_t unit = 0;
  switch (r.Unit) {
    case CountUnit::kQso:
      unit = row.Index + 1;
      break;
    case CountUnit::kCall:
      unit = row.Station + 1;
      break;
    case CountUnit::kDxcc:
      unit = row.Dxcc;
      break;
    case CountUnit::kCont:
      unit = row.Cont;
      break;
    case CountUnit::kCqZone:
      unit = row.Cq;
      break;
    case CountUnit::kItuZone:
      unit = row.Itu;
      break;
    case CountUnit::kField:
      unit = k.Field->Value[row.Index];
      break;
  }
  if (unit == 0) return false;
  uint64_t slot = 0;
  if (k.Slots > 1) {
    slot = r.PerBand ? row.Band : 0;
    if (r.PerModeGroup) slot = slot * kModeGroups + uint64_t(c.Modes[row.Mode].Group);
  }
  key = slot * k.UnitSpace + unit;
  return true;
}

// Filter, then the unit (invariants 1, 2): kCounts with `key`, or why the contact gives none.
QsoVerdict Pass(const Compiled& k, const Columns& c, const Columns::Row& row, uint64_t& key) {
  const QsoVerdict v = Filter(k, row);
  if (v != QsoVerdict::kCounts || UnitKey(k, c, row, key)) return v;
  return k.Rule->Unit == CountUnit::kField ? QsoVerdict::kNoValue : QsoVerdict::kNoEntity;
}

// Hands every contact whose call the rule takes to `visit` once, in no particular order. With
// `datesOnly` a rule for every call hands only the contacts within its dates (the log is in date
// order, so they are one stretch of it).
template <typename Visit>
void ForCandidates(const Compiled& k, Columns& c, const std::vector<Qso>& qsos, bool datesOnly,
                   Visit visit) {
  const AwardRule& r = *k.Rule;
  if (k.EveryCall) {
    const auto before = [](const Columns::Row& row, int32_t day) { return row.Date < day; };
    const auto after = [](int32_t day, const Columns::Row& row) { return day < row.Date; };
    auto lo = c.Rows.cbegin(), hi = c.Rows.cend();
    if (datesOnly && r.From >= 0) lo = std::lower_bound(lo, hi, r.From, before);
    if (datesOnly && r.To >= 0) hi = std::upper_bound(lo, hi, r.To, after);
    for (auto it = lo; it != hi; ++it) visit(*it);
    return;
  }
  // Items that overlap ("D" and "DL", "=DL1ABC") find a contact twice: the mark keeps it to once.
  c.Candidate.Begin(qsos.size());
  const auto once = [&](const Columns::Row& row) {
    if (c.Candidate.Insert(row.Index)) visit(row);
  };
  for (const std::string& p : r.Prefixes) {
    if (p[0] == '=') {
      const std::string_view call = std::string_view(p).substr(1);
      const std::string station = StationOf(call);
      const auto s = std::lower_bound(c.StationNames.begin(), c.StationNames.end(), station);
      if (s == c.StationNames.end() || *s != station) continue;
      const size_t n = size_t(s - c.StationNames.begin());
      const bool wholeCall = call.find('/') != std::string_view::npos;
      for (uint32_t at = c.StationStart[n]; at < c.StationStart[n + 1]; ++at) {
        const uint32_t i = c.StationQsos[at];
        if (!wholeCall || qsos[i].Call == call) once(c.Rows[i]);
      }
      continue;
    }
    auto it = std::lower_bound(c.PrefixParts.begin(), c.PrefixParts.end(),
                               std::make_pair(p, uint32_t{0}));
    for (; it != c.PrefixParts.end() && StartsWith(it->first, p); ++it) {
      once(c.PrefixRows[size_t(it - c.PrefixParts.begin())]);
    }
  }
}

// The unit of a contact as the explanation shows it: its slot, then the unit.
std::string UnitLabel(const Compiled& k, const Columns& c, size_t i) {
  const AwardRule& r = *k.Rule;
  std::string slot;
  if (r.Unit != CountUnit::kQso && r.PerBand) slot += c.Bands[c.Band[i]] + " ";
  if (r.Unit != CountUnit::kQso && r.PerModeGroup) {
    slot += std::string(ModeGroupName(c.Modes[c.Mode[i]].Group)) + " ";
  }
  const Columns::Place& p = c.Places[i];
  std::string unit;
  switch (r.Unit) {
    case CountUnit::kQso:
      break;
    case CountUnit::kCall:
      unit = c.StationNames[c.Station[i]];
      break;
    case CountUnit::kDxcc:
      if (p.Dxcc > 0) {
        const auto name = c.EntityNames.find(p.Dxcc);
        unit = std::to_string(p.Dxcc) + (name == c.EntityNames.end() ? "" : " " + name->second);
      }
      break;
    case CountUnit::kCont:
      unit = std::string(ContinentCode(Continent(p.Cont)));
      break;
    case CountUnit::kCqZone:
      unit = p.Cq > 0 ? "CQ " + std::to_string(p.Cq) : "";
      break;
    case CountUnit::kItuZone:
      unit = p.Itu > 0 ? "ITU " + std::to_string(p.Itu) : "";
      break;
    case CountUnit::kField:
      if (const uint32_t v = k.Field->Value[i]) unit = k.Field->Values[v - 1];
      break;
  }
  return unit.empty() ? std::string() : slot + unit;
}

// ---- The figures of a rule --------------------------------------------------------------------
//
// Answer counts by stretches of contacts side by side, never contact by contact through marks:
//   1. A prefix item's contacts are one stretch of PrefixRows, found once per item; of a rule's
//      items' stretches the outer ones are read where two are nested ("D" holds "DL"), so each
//      contact is handed once. A rule for every call takes the stretch of the log within its dates.
//   2. The filter is one expression over tables that hold every band, mode and entity.
//   3. Keys of a kind too many for an array of marks (stations per band …) are numbered densely
//      once per kind (DenseKeysFor), so the marks are always an array.
// A rule with exact calls ("=CALL") is counted contact by contact, as Explain counts every rule;
// the two ways must give the same figures.

// The rule's filter as tables over every band, mode and entity (1: passes), its dates as bounds.
struct FastFilter {
  int32_t From = INT32_MIN, To = INT32_MAX;
  std::vector<uint8_t> BandOk, ModeOk, DxccOk;
  // A contact's slot is BandSlot[band] + ModeSlot[mode], as UnitKey makes it.
  std::vector<uint32_t> BandSlot, ModeSlot;
  const std::vector<uint32_t>* Dense = nullptr;  // keys by contact; null: made from the row
  size_t Space = 0;                              // of the keys
};

// Raw keys up to this many (or one per contact) are marked directly; beyond, they are numbered
// densely.
constexpr size_t kRawKeysMost = size_t{1} << 16;

// The kind's keys numbered densely: the contacts grouped by unit (a counting sort), then each
// unit's slots numbered in turn.
const Columns::DenseKeys& DenseKeysFor(const Compiled& k, Columns& c) {
  const AwardRule& r = *k.Rule;
  const std::string kind = UnitText(r) + "|" + SlotsText(r);
  if (const auto found = c.Dense.find(kind); found != c.Dense.end()) return found->second;
  auto [it, made] = c.Dense.try_emplace(kind);
  Columns::DenseKeys& d = it->second;
  if (!made) return d;
  const size_t n = c.Rows.size();
  std::vector<uint64_t> raw(n, 0);
  std::vector<uint32_t> start(k.UnitSpace + 1, 0), order(n);
  for (size_t i = 0; i < n; ++i) {
    if (UnitKey(k, c, c.Rows[i], raw[i])) ++start[raw[i] % k.UnitSpace];
  }
  for (size_t u = 1; u <= k.UnitSpace; ++u) start[u] += start[u - 1];
  for (size_t i = n; i-- > 0;) {
    if (raw[i] != 0) order[--start[raw[i] % k.UnitSpace]] = uint32_t(i);
  }
  d.Key.assign(n, 0);
  std::vector<uint64_t> seen(k.Slots, 0);  // the unit (raw % space) a slot was last numbered for
  std::vector<uint32_t> id(k.Slots, 0);
  for (uint32_t j = 0; j < start[k.UnitSpace]; ++j) {
    const uint32_t i = order[j];
    const uint64_t unit = raw[i] % k.UnitSpace, slot = raw[i] / k.UnitSpace;
    if (seen[slot] != unit) seen[slot] = unit, id[slot] = uint32_t(++d.Count);
    d.Key[i] = id[slot];
  }
  return d;
}

FastFilter FastFilterOf(const Compiled& k, Columns& c) {
  const AwardRule& r = *k.Rule;
  FastFilter f;
  if (r.From >= 0) f.From = r.From;
  if (r.To >= 0) f.To = r.To;
  f.BandOk.assign(c.Bands.size(), 1);
  for (size_t b = 0; b < k.BandOk.size(); ++b) f.BandOk[b] = k.BandOk[b] ? 1 : 0;
  f.ModeOk.assign(c.Modes.size(), 1);
  for (size_t m = 0; m < k.ModeOk.size(); ++m) f.ModeOk[m] = k.ModeOk[m] ? 1 : 0;
  f.DxccOk.assign(kDxccMost, 1);
  for (size_t d = 0; d < k.DxccOk.size(); ++d) f.DxccOk[d] = k.DxccOk[d] ? 1 : 0;
  f.BandSlot.assign(c.Bands.size(), 0);
  f.ModeSlot.assign(c.Modes.size(), 0);
  if (k.Slots > 1) {
    for (size_t b = 0; b < c.Bands.size() && r.PerBand; ++b)
      f.BandSlot[b] = uint32_t(b * (r.PerModeGroup ? kModeGroups : 1));
    for (size_t m = 0; m < c.Modes.size() && r.PerModeGroup; ++m)
      f.ModeSlot[m] = uint32_t(c.Modes[m].Group);
  }
  f.Space = k.Slots * k.UnitSpace;
  if (r.Unit != CountUnit::kQso && f.Space > std::max(kRawKeysMost, c.Rows.size() + 1)) {
    const Columns::DenseKeys& d = DenseKeysFor(k, c);
    f.Dense = &d.Key;
    f.Space = d.Count + 1;
  }
  return f;
}

// The unit of a row by the kind of unit (0: none), for the loop below to be made once per kind.
enum class UnitFrom : uint8_t { kDense, kStation, kDxcc, kCont, kCq, kItu, kField };

template <UnitFrom U>
uint64_t UnitOfRow(const FastFilter& f, const Compiled& k, const Columns::Row& row) {
  if constexpr (U == UnitFrom::kDense) return (*f.Dense)[row.Index];
  if constexpr (U == UnitFrom::kStation) return row.Station + 1;
  if constexpr (U == UnitFrom::kDxcc) return row.Dxcc;
  if constexpr (U == UnitFrom::kCont) return row.Cont;
  if constexpr (U == UnitFrom::kCq) return row.Cq;
  if constexpr (U == UnitFrom::kItu) return row.Itu;
  if constexpr (U == UnitFrom::kField) return k.Field->Value[row.Index];
}

// The filter's tables as plain pointers: the loops below read them once, not at every contact.
struct FilterTables {
  int32_t From, To;
  const uint8_t *BandOk, *ModeOk, *DxccOk;
  const uint32_t *BandSlot, *ModeSlot;

  explicit FilterTables(const FastFilter& f)
      : From(f.From),
        To(f.To),
        BandOk(f.BandOk.data()),
        ModeOk(f.ModeOk.data()),
        DxccOk(f.DxccOk.data()),
        BandSlot(f.BandSlot.data()),
        ModeSlot(f.ModeSlot.data()) {}

  bool Passes(const Columns::Row& row) const {
    return (row.Date >= From) & (row.Date <= To) & BandOk[row.Band] & ModeOk[row.Mode] &
           DxccOk[row.Dxcc];
  }
};

// Counts the contacts of one stretch into `a`, each passing contact's key marked (worked in
// `worked`, confirmed in `confirmed`, both begun for the rule): (slot, unit) as UnitKey makes it,
// or the dense key.
template <UnitFrom U>
void CountUnits(const Compiled& k, const FastFilter& f, StampMarks& worked, StampMarks& confirmed,
                const Columns::Row* it, const Columns::Row* end, AwardAnswer& a) {
  const FilterTables t(f);
  uint32_t* const w = worked.Marks();
  uint32_t* const q = confirmed.Marks();
  const uint32_t ws = worked.Stamp(), qs = confirmed.Stamp();
  const uint64_t space = k.UnitSpace;
  const uint8_t accepted = k.Accepted;
  size_t nw = 0, nq = 0;
  for (; it != end; ++it) {
    const Columns::Row& row = *it;
    if (!t.Passes(row)) continue;
    const uint64_t unit = UnitOfRow<U>(f, k, row);
    if (unit == 0) continue;
    const uint64_t key =
        U == UnitFrom::kDense ? unit : (t.BandSlot[row.Band] + t.ModeSlot[row.Mode]) * space + unit;
    if (w[key] != ws) w[key] = ws, ++nw;
    if ((row.Qsl & accepted) != 0 && q[key] != qs) q[key] = qs, ++nq;
  }
  a.Worked += nw;
  a.Confirmed += nq;
}

// Counts the contacts of one stretch into `a`.
void CountStretch(const Compiled& k, const FastFilter& f, Columns::FastMarks& m,
                  const Columns::Row* it, const Columns::Row* end, AwardAnswer& a) {
  StampMarks &w = m.Worked, &q = m.Confirmed;
  if (f.Dense != nullptr) return CountUnits<UnitFrom::kDense>(k, f, w, q, it, end, a);
  switch (k.Rule->Unit) {
    case CountUnit::kQso: {  // every passing contact is a unit of its own (invariant 5)
      const FilterTables t(f);
      size_t nw = 0, nq = 0;
      for (; it != end; ++it) {
        const bool pass = t.Passes(*it);
        nw += pass;
        nq += pass & ((it->Qsl & k.Accepted) != 0);
      }
      a.Worked += nw;
      a.Confirmed += nq;
      return;
    }
    case CountUnit::kCall:
      return CountUnits<UnitFrom::kStation>(k, f, w, q, it, end, a);
    case CountUnit::kDxcc:
      return CountUnits<UnitFrom::kDxcc>(k, f, w, q, it, end, a);
    case CountUnit::kCont:
      return CountUnits<UnitFrom::kCont>(k, f, w, q, it, end, a);
    case CountUnit::kCqZone:
      return CountUnits<UnitFrom::kCq>(k, f, w, q, it, end, a);
    case CountUnit::kItuZone:
      return CountUnits<UnitFrom::kItu>(k, f, w, q, it, end, a);
    case CountUnit::kField:
      return CountUnits<UnitFrom::kField>(k, f, w, q, it, end, a);
  }
}

// A prefix item's stretch of PrefixRows: the prefix parts that begin with it.
std::pair<uint32_t, uint32_t> PrefixRange(Columns& c, const std::string& p) {
  if (const auto found = c.PrefixRanges.find(p); found != c.PrefixRanges.end())
    return found->second;
  auto [it, made] = c.PrefixRanges.try_emplace(p);
  if (!made) return it->second;
  const auto begin = c.PrefixParts.begin();
  const auto lo = std::lower_bound(begin, c.PrefixParts.end(), p,
                                   [](const auto& e, const std::string& v) { return e.first < v; });
  const auto hi = std::partition_point(lo, c.PrefixParts.end(),
                                       [&](const auto& e) { return StartsWith(e.first, p); });
  it->second = {uint32_t(lo - begin), uint32_t(hi - begin)};
  return it->second;
}

bool HasExactCalls(const AwardRule& r) {
  return std::any_of(r.Prefixes.begin(), r.Prefixes.end(),
                     [](const std::string& p) { return p[0] == '='; });
}

// Whether the sorted list of contacts holds the contact.
bool Holds(const std::vector<uint32_t>& list, uint32_t index) {
  return !list.empty() && std::binary_search(list.begin(), list.end(), index);
}

// Whether the rule is counted contact by contact (AnswerByContact) rather than by stretches.
bool CountedByContact(const Compiled& k, const std::vector<uint32_t>& blocked) {
  return !blocked.empty() || (!k.EveryCall && HasExactCalls(*k.Rule));
}

// The figures contact by contact, for a rule with exact calls (a call's contacts are not one
// stretch of PrefixRows) or an award with blocked contacts (the stretches cannot leave one out).
AwardAnswer AnswerByContact(const Compiled& k, Columns& c, const std::vector<Qso>& qsos,
                            const std::vector<uint32_t>& blocked) {
  AwardAnswer a;
  a.NeedsQsl = k.NeedsQsl;
  c.Worked.Begin(k.Slots * k.UnitSpace);
  c.Confirmed.Begin(k.Slots * k.UnitSpace);
  ForCandidates(k, c, qsos, true, [&](const Columns::Row& row) {
    uint64_t key = 0;
    if (Holds(blocked, row.Index) || Pass(k, c, row, key) != QsoVerdict::kCounts) return;
    if (k.Rule->Unit == CountUnit::kQso || c.Worked.Insert(key)) ++a.Worked;
    const bool confirmed = (row.Qsl & k.Accepted) != 0;
    if (confirmed && (k.Rule->Unit == CountUnit::kQso || c.Confirmed.Insert(key))) ++a.Confirmed;
  });
  return a;
}

// ---- Many rules at once -----------------------------------------------------------------------
//
// Of many rules, those that read the same stretch of contacts by the same kind of unit share a
// summary of it (Columns::Summary): the stretch's contacts grouped by everything the filter and
// the key read except the date. A rule then walks the groups instead of the contacts: a group
// passes the band, mode and entity tables as its contacts do, gives its unit (one key: its slot
// and unit are the same for all its contacts) when one of its dates is within the rule's, and
// with "qso" as many units as it has dates within them. The figures are those of the walk of the
// contacts themselves:
//   1. A contact is in exactly one group of each summary of a stretch that holds it; one without
//      a value of the unit is in none (it gives no unit, invariant 2).
//   2. A rule's stretches never overlap: a rule for every call reads the whole log, one with
//      prefix items the stretch of each item that no other of its items holds (two items'
//      stretches are nested, "D" and "DL", or apart).
//   3. The marks of keys are begun once per rule, across its stretches, as for the walk.

// A stretch of contacts: the whole log (in date order), or [Lo, Hi) of PrefixRows.
struct Stretch {
  bool Whole = false;
  uint32_t Lo = 0, Hi = 0;
};

// The stretches of a rule (invariant 2 above).
std::vector<Stretch> StretchesOf(const AwardRule& r, const Compiled& k, Columns& c) {
  if (k.EveryCall) return {{true, 0, uint32_t(c.Rows.size())}};
  std::vector<std::pair<uint32_t, uint32_t>> all;
  for (const std::string& p : r.Prefixes) {
    const auto range = PrefixRange(c, p);
    if (range.first < range.second) all.push_back(range);
  }
  // The outer stretch first where two begin together.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  std::vector<Stretch> out;
  for (const auto& [lo, hi] : all) {
    if (!out.empty() && lo < out.back().Hi) {
      out.back().Hi = std::max(out.back().Hi, hi);  // held by the one before
    } else {
      out.push_back({false, lo, hi});
    }
  }
  return out;
}

// The name of a stretch's summary by the rule's kind of unit.
std::string SummaryKey(const Stretch& s, const AwardRule& r) {
  std::string key = s.Whole ? "*" : std::to_string(s.Lo) + "-" + std::to_string(s.Hi);
  key += "|" + std::to_string(int(r.Unit));
  if (r.Unit == CountUnit::kField) key += ":" + r.UnitField + ":" + std::to_string(r.UnitChars);
  return key;
}

// How many of the rules at hand read each summary; a summary costs a few walks of its stretch to
// make, so it is made only for this many rules or more.
using SummaryUses = std::unordered_map<std::string, size_t>;
constexpr size_t kSummaryRulesLeast = 4;

// The groups of one stretch: its contacts that have a value of the unit put in order of (band,
// unit, tests, place in the stretch) by three counting sorts, each run of equal unit and tests a
// group. The groups of a band come in order of their unit, so that a rule's marks are read in
// order too. Every unit is below `unitSpace`; every Row::Tests below `testsCount`; every band
// below `bands`.
template <typename UnitOf>
void Summarise(const Columns::Row* lo, const Columns::Row* hi, bool inDateOrder, size_t unitSpace,
               size_t testsCount, size_t bands, UnitOf unitOf, Columns::Summary& s) {
  const size_t n = size_t(hi - lo);
  std::vector<uint32_t> unit(n), byTests, byUnit, order;
  std::vector<uint32_t> start(std::max({testsCount, unitSpace, bands}) + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    unit[i] = unitOf(lo[i]);
    if (unit[i] != 0) ++start[lo[i].Tests + 1];
  }
  for (size_t t = 1; t <= testsCount; ++t) start[t] += start[t - 1];
  byTests.resize(start[testsCount]);
  for (size_t i = 0; i < n; ++i) {
    if (unit[i] != 0) byTests[start[lo[i].Tests]++] = uint32_t(i);
  }
  std::fill(start.begin(), start.end(), 0);
  for (const uint32_t i : byTests) ++start[unit[i] + 1];
  for (size_t u = 1; u <= unitSpace; ++u) start[u] += start[u - 1];
  byUnit.resize(byTests.size());
  for (const uint32_t i : byTests) byUnit[start[unit[i]]++] = i;
  std::fill(start.begin(), start.end(), 0);
  for (const uint32_t i : byUnit) ++start[lo[i].Band + 1];
  for (size_t b = 1; b <= bands; ++b) start[b] += start[b - 1];
  order.resize(byUnit.size());
  for (const uint32_t i : byUnit) order[start[lo[i].Band]++] = i;
  s.Dates.resize(order.size());
  for (uint32_t j = 0; j < order.size(); ++j) {
    const uint32_t i = order[j];
    const Columns::Row& row = lo[i];
    if (j == 0 || unit[i] != unit[order[j - 1]] || row.Tests != lo[order[j - 1]].Tests) {
      s.Groups.push_back({row.Band, row.Mode, row.Dxcc, row.Qsl, unit[i], row.Index, j, j});
    }
    s.Dates[j] = row.Date;
    ++s.Groups.back().Last;
  }
  s.BandStart.assign(bands + 1, 0);
  for (const Columns::Group& g : s.Groups) ++s.BandStart[g.Band + 1];
  for (size_t b = 1; b <= bands; ++b) s.BandStart[b] += s.BandStart[b - 1];
  if (inDateOrder) return;
  for (const Columns::Group& g : s.Groups) {
    std::sort(s.Dates.begin() + g.First, s.Dates.begin() + g.Last);
  }
}

// Makes the summary of a stretch by the rule's kind of unit. Reads only the columns (and the
// field's values, made before), writes only `s`: two summaries may be made at the same time.
void MakeSummary(const Compiled& k, const Columns& c, const Stretch& st, Columns::Summary& s) {
  const Columns::Row* base = st.Whole ? c.Rows.data() : c.PrefixRows.data();
  const Columns::Row *lo = base + st.Lo, *hi = base + st.Hi;
  const auto by = [&](size_t space, auto unitOf) {
    Summarise(lo, hi, st.Whole, space, c.TestsCount, c.Bands.size(), unitOf, s);
  };
  using Row = Columns::Row;
  switch (k.Rule->Unit) {
    case CountUnit::kQso:
      by(2, [](const Row&) { return uint32_t{1}; });
      break;
    case CountUnit::kCall:
      by(c.StationNames.size() + 1, [](const Row& row) { return row.Station + 1; });
      break;
    case CountUnit::kDxcc:
      by(kDxccMost, [](const Row& row) { return uint32_t{row.Dxcc}; });
      break;
    case CountUnit::kCont:
      by(256, [](const Row& row) { return uint32_t{row.Cont}; });
      break;
    case CountUnit::kCqZone:
      by(256, [](const Row& row) { return uint32_t{row.Cq}; });
      break;
    case CountUnit::kItuZone:
      by(256, [](const Row& row) { return uint32_t{row.Itu}; });
      break;
    case CountUnit::kField: {
      const uint32_t* value = k.Field->Value.data();
      by(k.Field->Values.size() + 1, [value](const Row& row) { return value[row.Index]; });
      break;
    }
  }
}

const Columns::Summary& SummaryFor(const Compiled& k, Columns& c, const Stretch& st,
                                   const std::string& key) {
  if (const auto found = c.Summaries.find(key); found != c.Summaries.end()) return found->second;
  auto [it, made] = c.Summaries.try_emplace(key);
  if (made) MakeSummary(k, c, st, it->second);
  return it->second;
}

// A summary to be made: what it is made by, and where it goes (a place in Columns::Summaries,
// which no later insertion moves).
struct SummaryJob {
  Compiled K;
  Stretch St;
  Columns::Summary* Into = nullptr;
};

// Makes the summaries on this thread and a second one, the largest first, each taken by
// whichever thread is free.
void MakeSummaries(const Columns& c, std::vector<SummaryJob>& jobs) {
  const auto size = [&](const SummaryJob& j) { return j.St.Hi - j.St.Lo; };
  std::sort(jobs.begin(), jobs.end(),
            [&](const SummaryJob& a, const SummaryJob& b) { return size(a) > size(b); });
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t j = next++; j < jobs.size(); j = next++) {
      MakeSummary(jobs[j].K, c, jobs[j].St, *jobs[j].Into);
    }
  };
  std::thread helper;
  if (jobs.size() > 1) helper = std::thread(work);
  work();
  if (helper.joinable()) helper.join();
}

// Counts a summary's groups into `a` (see above); `kQso`: each date within the rule's is a unit.
template <bool kQso, bool kDense>
void CountGroups(const Compiled& k, const FastFilter& f, Columns::FastMarks& m,
                 const Columns::Summary& s, AwardAnswer& a) {
  const FilterTables t(f);
  uint32_t* const w = m.Worked.Marks();
  uint32_t* const q = m.Confirmed.Marks();
  const uint32_t ws = m.Worked.Stamp(), qs = m.Confirmed.Stamp();
  const uint64_t space = k.UnitSpace;
  const uint8_t accepted = k.Accepted;
  const int32_t* const d = s.Dates.data();
  size_t nw = 0, nq = 0;
  const Columns::Group* const groups = s.Groups.data();
  for (size_t b = 0; b + 1 < s.BandStart.size(); ++b) {
    if (t.BandOk[b] == 0) continue;
    for (uint32_t gi = s.BandStart[b]; gi < s.BandStart[b + 1]; ++gi) {
      const Columns::Group& g = groups[gi];
      const int32_t *first = d + g.First, *last = d + g.Last;
      // Most groups are of one contact (a station, a square): for them the bounds decide, and the
      // marks are set without a branch.
      bool pass = (t.BandOk[g.Band] & t.ModeOk[g.Mode] & t.DxccOk[g.Dxcc]) != 0 && *first <= t.To &&
                  last[-1] >= t.From;
      const bool every = pass && *first >= t.From && last[-1] <= t.To;
      const bool confirmed = (g.Qsl & accepted) != 0;
      if constexpr (kQso) {
        if (!pass) continue;
        // From the first date within on: a rule whose last date is before its first takes none.
        const int32_t* from = every ? first : std::lower_bound(first, last, t.From);
        const size_t within = size_t((every ? last : std::upper_bound(from, last, t.To)) - from);
        nw += within;
        nq += confirmed ? within : 0;
      } else {
        if (pass && !every) {
          const int32_t* at = std::lower_bound(first, last, t.From);
          pass = at != last && *at <= t.To;
        }
        const uint64_t key =
            kDense ? (*f.Dense)[g.Rep] : (t.BandSlot[g.Band] + t.ModeSlot[g.Mode]) * space + g.Unit;
        const uint32_t wasWorked = w[key], wasConfirmed = q[key];
        nw += pass & (wasWorked != ws);
        w[key] = pass ? ws : wasWorked;
        const bool passConfirmed = pass & confirmed;
        nq += passConfirmed & (wasConfirmed != qs);
        q[key] = passConfirmed ? qs : wasConfirmed;
      }
    }
  }
  a.Worked += nw;
  a.Confirmed += nq;
}

// Counts one of a rule's stretches into `a`: by its summary when there is one or enough rules
// read it, else contact by contact (a rule for every call only within its dates).
void CountStretchOf(const Compiled& k, const FastFilter& f, Columns& c, Columns::FastMarks& m,
                    const Stretch& st, const SummaryUses* uses, AwardAnswer& a) {
  if (uses != nullptr) {
    const std::string key = SummaryKey(st, *k.Rule);
    const auto used = uses->find(key);
    if (c.Summaries.count(key) != 0 ||
        (used != uses->end() && used->second >= kSummaryRulesLeast)) {
      const Columns::Summary& s = SummaryFor(k, c, st, key);
      if (k.Rule->Unit == CountUnit::kQso) return CountGroups<true, false>(k, f, m, s, a);
      if (f.Dense != nullptr) return CountGroups<false, true>(k, f, m, s, a);
      return CountGroups<false, false>(k, f, m, s, a);
    }
  }
  if (!st.Whole) {
    const Columns::Row* rows = c.PrefixRows.data();
    return CountStretch(k, f, m, rows + st.Lo, rows + st.Hi, a);
  }
  const auto before = [](const Columns::Row& row, int32_t day) { return row.Date < day; };
  const auto after = [](int32_t day, const Columns::Row& row) { return day < row.Date; };
  const Columns::Row* lo = c.Rows.data();
  const Columns::Row* hi = lo + c.Rows.size();
  lo = std::lower_bound(lo, hi, f.From, before);
  hi = std::upper_bound(lo, hi, f.To, after);
  CountStretch(k, f, m, lo, hi, a);
}

// The figures of a rule (Submitted left to the caller), with the summaries `uses` allows (none:
// contact by contact), its keys marked in `m`.
AwardAnswer Figures(const AwardRule& rule, Columns& c, Columns::FastMarks& m,
                    const std::vector<Qso>& qsos, const std::vector<uint32_t>& blocked,
                    const SummaryUses* uses) {
  const Compiled k = Compile(rule, c, qsos);
  if (CountedByContact(k, blocked)) return AnswerByContact(k, c, qsos, blocked);
  const FastFilter f = FastFilterOf(k, c);
  AwardAnswer a;
  a.NeedsQsl = k.NeedsQsl;
  if (rule.Unit != CountUnit::kQso) m.Worked.Begin(f.Space), m.Confirmed.Begin(f.Space);
  for (const Stretch& st : StretchesOf(rule, k, c)) CountStretchOf(k, f, c, m, st, uses, a);
  return a;
}

}  // namespace

AwardAnswer LoadedLog::Answer(const AwardRule& rule) const {
  AwardAnswer a =
      Figures(rule, *c_, c_->Fast, qsos_, MarkedFor(rule.Number, QsoMark::kBlocked), nullptr);
  a.Submitted = MarkedFor(rule.Number, QsoMark::kSubmitted).size();
  return a;
}

// Rules are counted in chunks: this thread counts the even ones, a second thread the odd ones
// (with marks of its own), and this thread hands every answer on in order. Before the second
// thread starts, everything the rules read is made here (a field's values, dense keys, prefix
// stretches, the summaries: these by two threads), so that both only look things up; a rule
// counted contact by contact (exact calls, blocked contacts) uses marks kept with the columns and
// is counted here.
void LoadedLog::AnswerEach(const std::vector<const AwardRule*>& rules,
                           const AnswerSink& each) const {
  Columns& c = *c_;
  const size_t n = rules.size();
  std::vector<char> byContact(n, 0);
  SummaryUses uses;
  for (size_t i = 0; i < n; ++i) {
    const AwardRule& rule = *rules[i];
    const Compiled k = Compile(rule, c, qsos_);
    byContact[i] = CountedByContact(k, MarkedFor(rule.Number, QsoMark::kBlocked));
    if (byContact[i]) continue;
    FastFilterOf(k, c);
    for (const Stretch& st : StretchesOf(rule, k, c)) ++uses[SummaryKey(st, rule)];
  }
  std::vector<SummaryJob> jobs;
  for (size_t i = 0; i < n; ++i) {
    if (byContact[i]) continue;
    Compiled k;  // only what a summary is made by
    k.Rule = rules[i];
    k.EveryCall = EveryCall(*rules[i]);
    if (rules[i]->Unit == CountUnit::kField) k.Field = &c.Field(qsos_, *rules[i]);
    for (const Stretch& st : StretchesOf(*rules[i], k, c)) {
      const std::string key = SummaryKey(st, *rules[i]);
      if (uses[key] < kSummaryRulesLeast) continue;
      const auto [it, made] = c.Summaries.try_emplace(key);
      if (made) jobs.push_back({k, st, &it->second});
    }
  }
  MakeSummaries(c, jobs);
  const auto figures = [&](size_t i, Columns::FastMarks& m) {
    const int32_t award = rules[i]->Number;
    AwardAnswer a = Figures(*rules[i], c, m, qsos_, MarkedFor(award, QsoMark::kBlocked), &uses);
    a.Submitted = MarkedFor(award, QsoMark::kSubmitted).size();
    return a;
  };
  constexpr size_t kChunk = 32;
  const size_t chunks = (n + kChunk - 1) / kChunk;
  std::vector<AwardAnswer> out(n);
  std::vector<char> done(chunks, 0);  // guarded by `mutex`
  std::mutex mutex;
  std::condition_variable counted;
  std::atomic<bool> stop{false};
  Columns::FastMarks second;
  std::thread helper;
  // The second thread is stopped and waited for however this function is left.
  struct Joiner {
    std::atomic<bool>& Stop;
    std::thread& Thread;
    ~Joiner() {
      Stop.store(true);
      if (Thread.joinable()) Thread.join();
    }
  } joiner{stop, helper};
  if (chunks >= 4) {
    helper = std::thread([&] {
      for (size_t j = 1; j < chunks && !stop.load(); j += 2) {
        for (size_t i = j * kChunk; i < std::min(n, (j + 1) * kChunk); ++i)
          if (!byContact[i]) out[i] = figures(i, second);
        std::lock_guard<std::mutex> lock(mutex);
        done[j] = 1;
        counted.notify_one();
      }
    });
  }
  for (size_t j = 0; j < chunks && !stop.load(); ++j) {
    const bool theirs = helper.joinable() && j % 2 == 1;
    if (theirs) {
      std::unique_lock<std::mutex> lock(mutex);
      counted.wait(lock, [&] { return done[j] != 0; });
    }
    for (size_t i = j * kChunk; i < std::min(n, (j + 1) * kChunk); ++i) {
      if (!theirs || byContact[i]) out[i] = figures(i, c.Fast);
      if (!each(i, out[i])) {
        stop.store(true);
        break;
      }
    }
  }
}

std::vector<AwardAnswer> LoadedLog::Answers(const std::vector<AwardRule>& rules) const {
  std::vector<const AwardRule*> list;
  list.reserve(rules.size());
  for (const AwardRule& r : rules) list.push_back(&r);
  std::vector<AwardAnswer> out(rules.size());
  AnswerEach(list, [&](size_t i, const AwardAnswer& a) {
    out[i] = a;
    return true;
  });
  return out;
}

Explanation LoadedLog::Explain(const AwardRule& rule) const {
  Columns& c = *c_;
  const Compiled k = Compile(rule, c, qsos_);
  std::vector<uint32_t> order;
  ForCandidates(k, c, qsos_, false, [&](const Columns::Row& row) { order.push_back(row.Index); });
  std::sort(order.begin(), order.end());  // log order: the first contact of a unit counts
  Explanation x;
  x.Answer.NeedsQsl = k.NeedsQsl;
  const std::vector<uint32_t>& blocked = MarkedFor(rule.Number, QsoMark::kBlocked);
  const std::vector<uint32_t>& submitted = MarkedFor(rule.Number, QsoMark::kSubmitted);
  x.Answer.Submitted = submitted.size();
  for (KeyMarks* m : {&c.Worked, &c.Confirmed, &c.Counted}) m->Begin(k.Slots * k.UnitSpace);
  std::vector<std::pair<uint64_t, uint32_t>> firstWorked;
  x.Qsos.reserve(order.size());
  for (const uint32_t i : order) {
    ExplainedQso e{i, QsoVerdict::kCounts, UnitLabel(k, c, i), 0};
    if (Holds(submitted, i)) e.Mark = QsoMark::kSubmitted;
    uint64_t key = 0;
    if (Holds(blocked, i)) {
      e.Verdict = QsoVerdict::kBlocked, e.Mark = QsoMark::kBlocked;
      x.Qsos.push_back(std::move(e));
      continue;
    }
    e.Verdict = Pass(k, c, c.Rows[i], key);
    if (e.Verdict == QsoVerdict::kCounts) {
      e.QslBy = c.Qsl[i] & k.Accepted;
      if (c.Worked.Insert(key)) ++x.Answer.Worked, firstWorked.emplace_back(key, i);
      if (e.QslBy != 0 && c.Confirmed.Insert(key)) ++x.Answer.Confirmed;
      if (k.NeedsQsl && e.QslBy == 0) {
        e.Verdict = c.Counted.Has(key) ? QsoVerdict::kUnitCounted : QsoVerdict::kNotConfirmed;
      } else if (!c.Counted.Insert(key)) {
        e.Verdict = QsoVerdict::kUnitCounted;
      }
    }
    x.Qsos.push_back(std::move(e));
  }
  for (const auto& [key, i] : firstWorked) {
    if (!c.Confirmed.Has(key)) {
      x.Unconfirmed.push_back({i, QsoVerdict::kNotConfirmed, UnitLabel(k, c, i), 0});
    }
  }
  return x;
}

std::vector<Qso> LoadedLog::Counting(const AwardRule& rule) const {
  std::vector<Qso> out;
  for (const ExplainedQso& e : Explain(rule).Qsos)
    if (e.Verdict == QsoVerdict::kCounts) out.push_back(qsos_[e.Index]);
  return out;
}

size_t LoadedLog::CountingNumber(const AwardRule& rule) const {
  return Answer(rule).Counted();
}

int PointsNeeded(const DiplomRec& award) {
  const std::string text = award.Get(diplom::Punktziel);
  long n = 0;
  if (TrimBlanks(text).empty() || !ParseWholeNumber(text, n) || n <= 0) return -1;
  return static_cast<int>(n);
}

void SortByCloseness(std::vector<AwardStanding>& s) {
  const auto share = [](const AwardStanding& a) {
    return a.Needed > 0 ? std::min(1.0, static_cast<double>(a.Counting) / a.Needed) : -1.0;
  };
  std::stable_sort(s.begin(), s.end(), [&](const AwardStanding& a, const AwardStanding& b) {
    const double sa = share(a), sb = share(b);
    if (sa != sb) return sa > sb;
    if (a.Counting != b.Counting) return a.Counting > b.Counting;
    return a.Number < b.Number;
  });
}

bool AllStandings(const RuleSet& rules, const LoadedLog& log, std::vector<AwardStanding>& out) {
  out.clear();
  std::vector<AwardRule> counted;
  const bool whole = Awards().ForEachAward(kKeyDipNr, [&](const AwardRecord& award) {
    AwardRule rule;
    if (RuleForAward(rules, award, rule).Ok()) {
      out.push_back({award.GetInt(diplom::DipNr),
                     award.Get(diplom::DName),
                     0,
                     PointsNeeded(award),
                     UnitText(rule),
                     {}});
      counted.push_back(std::move(rule));
    }
    return true;
  });
  const std::vector<AwardAnswer> answers = log.Answers(counted);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i].Answer = answers[i];
    out[i].Counting = answers[i].Counted();
  }
  SortByCloseness(out);
  return whole;
}

// ---- A contact not in the log -----------------------------------------------------------------
//
// Prospect answers for one rule without a walk of the log: the rule's filter is asked of the
// contact itself, and only the logged contacts of its unit (its station, entity, zone, a field's
// value) are looked at, the walk ending at the first that settles the answer.

namespace {

// Whether an item "=CALL" takes `call`: the station in every form, or that one form.
bool ExactTakes(std::string_view item, std::string_view call) {
  const std::string_view exact = item.substr(1);
  return exact.find('/') != std::string_view::npos ? exact == call
                                                   : StationOf(exact) == StationOf(call);
}

// Whether the rule's calls take `call` (as ForCandidates does for a logged one).
bool TakesCall(const AwardRule& r, std::string_view call) {
  if (EveryCall(r)) return true;
  const std::string part = PrefixPartOf(call);
  for (const std::string& p : r.Prefixes) {
    if (p[0] == '=' ? ExactTakes(p, call) : StartsWith(part, p)) return true;
  }
  return false;
}

// Whether the rule's calls take logged contact i: its prefix part within an item's stretch, or
// its station an exact item's.
bool TakesLogged(const AwardRule& r, Columns& c, const std::vector<Qso>& qsos, uint32_t i) {
  if (EveryCall(r)) return true;
  for (const std::string& p : r.Prefixes) {
    if (p[0] != '=') {
      const auto [lo, hi] = PrefixRange(c, p);
      if (c.PrefixPos[i] >= lo && c.PrefixPos[i] < hi) return true;
    } else if (ExactTakes(p, qsos[i].Call)) {
      return true;
    }
  }
  return false;
}

// The contacts grouped by a value of theirs (0 none, else below `space`).
template <typename ValueOf>
const Columns::Groups& GroupsFor(Columns& c, const std::string& kind, size_t space,
                                 ValueOf valueOf) {
  auto [it, made] = c.ByUnit.try_emplace(kind);
  Columns::Groups& g = it->second;
  if (!made) return g;
  const size_t n = c.Rows.size();
  g.Start.assign(space + 1, 0);
  for (size_t i = 0; i < n; ++i) ++g.Start[valueOf(i)];
  for (size_t v = 1; v <= space; ++v) g.Start[v] += g.Start[v - 1];
  g.Rows.resize(n);
  for (size_t i = n; i-- > 0;) g.Rows[--g.Start[valueOf(i)]] = uint32_t(i);
  return g;
}

// The logged contacts that share the prospect's unit value `v` (of kind `r.Unit`).
std::pair<const uint32_t*, const uint32_t*> SameUnit(const Compiled& k, Columns& c, uint64_t v) {
  const AwardRule& r = *k.Rule;
  const Columns::Groups* g = nullptr;
  switch (r.Unit) {
    case CountUnit::kQso:
      return {nullptr, nullptr};
    case CountUnit::kCall: {
      const uint32_t* q = c.StationQsos.data();
      return {q + c.StationStart[v - 1], q + c.StationStart[v]};
    }
    case CountUnit::kDxcc:
      g = &GroupsFor(c, "dxcc", kDxccMost, [&](size_t i) { return c.Places[i].Dxcc; });
      break;
    case CountUnit::kCont:
      g = &GroupsFor(c, "cont", 8, [&](size_t i) { return c.Places[i].Cont; });
      break;
    case CountUnit::kCqZone:
      g = &GroupsFor(c, "cqz", 41, [&](size_t i) { return c.Places[i].Cq; });
      break;
    case CountUnit::kItuZone:
      g = &GroupsFor(c, "ituz", 91, [&](size_t i) { return c.Places[i].Itu; });
      break;
    case CountUnit::kField:
      g = &GroupsFor(c, "field " + r.UnitField + ":" + std::to_string(r.UnitChars), k.UnitSpace,
                     [&](size_t i) { return k.Field->Value[i]; });
      break;
  }
  return {g->Rows.data() + g->Start[v], g->Rows.data() + g->Start[v + 1]};
}

// The prospect's filter (invariant 1 without the call): kCounts, or why not.
QsoVerdict ProspectFilter(const AwardRule& r, const ProspectQso& q) {
  if (q.Date >= 0 && r.From >= 0 && q.Date < r.From) return QsoVerdict::kBeforeFirstDate;
  if (q.Date >= 0 && r.To >= 0 && q.Date > r.To) return QsoVerdict::kAfterLastDate;
  if (!q.Band.empty() && !r.Bands.empty() && !Listed(r.Bands, q.Band))
    return QsoVerdict::kOtherBand;
  if (!q.Mode.empty() && !r.Modes.empty()) {
    const Columns::ModeKey m{q.Mode, q.Submode, std::string(ParentMode(q.Mode)),
                             GroupOfMode(q.Mode, q.Submode)};
    if (std::none_of(r.Modes.begin(), r.Modes.end(),
                     [&](const std::string& item) { return ModeMatches(item, m); })) {
      return QsoVerdict::kOtherMode;
    }
  }
  if (!r.Dxcc.empty() && std::find(r.Dxcc.begin(), r.Dxcc.end(), q.Dxcc) == r.Dxcc.end()) {
    return q.Dxcc == 0 ? QsoVerdict::kNoEntity : QsoVerdict::kOtherEntity;
  }
  return QsoVerdict::kCounts;
}

// The station's number in StationNames + 1, 0 when it is not in the log.
uint64_t StationNumber(const Columns& c, const std::string& station) {
  const auto s = std::lower_bound(c.StationNames.begin(), c.StationNames.end(), station);
  return s == c.StationNames.end() || *s != station ? 0 : uint64_t(s - c.StationNames.begin()) + 1;
}

// The prospect's unit value as UnitKey numbers it (0: none) and as Explain shows it.
uint64_t ProspectUnit(const Compiled& k, const Columns& c, const ProspectQso& q,
                      std::string& label) {
  const AwardRule& r = *k.Rule;
  switch (r.Unit) {
    case CountUnit::kQso:
      return 1;
    case CountUnit::kCall:
      label = StationOf(q.Call);
      return StationNumber(c, label);
    case CountUnit::kDxcc:
      if (q.Dxcc <= 0 || q.Dxcc >= int(kDxccMost)) return 0;
      label = std::to_string(q.Dxcc) + (q.Country.empty() ? "" : " " + q.Country);
      return uint64_t(q.Dxcc);
    case CountUnit::kCont:
      label = std::string(ContinentCode(q.Cont));
      return uint64_t(q.Cont);
    case CountUnit::kCqZone:
      label = q.CqZone > 0 ? "CQ " + std::to_string(q.CqZone) : "";
      return q.CqZone > 0 && q.CqZone < 41 ? uint64_t(q.CqZone) : 0;
    case CountUnit::kItuZone:
      label = q.ItuZone > 0 ? "ITU " + std::to_string(q.ItuZone) : "";
      return q.ItuZone > 0 && q.ItuZone < 91 ? uint64_t(q.ItuZone) : 0;
    case CountUnit::kField: {
      // The station's latest contact that carries the field.
      const uint64_t s = StationNumber(c, StationOf(q.Call));
      uint32_t best = 0, value = 0;
      for (uint32_t at = s == 0 ? 0 : c.StationStart[s - 1]; s != 0 && at < c.StationStart[s];
           ++at) {
        const uint32_t i = c.StationQsos[at];
        if (k.Field->Value[i] != 0 && (value == 0 || i > best)) best = i, value = k.Field->Value[i];
      }
      if (value != 0) label = k.Field->Values[value - 1];
      return value;
    }
  }
  return 0;
}

}  // namespace

ProspectAnswer LoadedLog::Prospect(const AwardRule& rule, const ProspectQso& q) const {
  ProspectAnswer out;
  if (!TakesCall(rule, q.Call)) return out;  // kNone, kCounts: not a call of the award
  out.Verdict = ProspectFilter(rule, q);
  if (out.Verdict != QsoVerdict::kCounts) return out;
  Columns& c = *c_;
  const Compiled k = Compile(rule, c, qsos_);
  if (rule.Unit == CountUnit::kQso) return {ProspectGain::kNewUnit, QsoVerdict::kCounts, ""};
  const uint64_t unit = ProspectUnit(k, c, q, out.Unit);
  if (unit == 0 && rule.Unit == CountUnit::kField) {  // a station not logged with the field
    out.Gain = ProspectGain::kUnitUnknown;
    return out;
  }
  if (out.Unit.empty()) {
    out.Verdict = QsoVerdict::kNoEntity;
    return out;
  }
  // The slot: a dimension not known (no band given) matches every slot.
  const bool byBand = rule.PerBand && !q.Band.empty();
  const bool byMode = rule.PerModeGroup && !q.Mode.empty();
  const ModeGroup group = GroupOfMode(q.Mode, q.Submode);
  std::string slot;
  if (byBand) slot += q.Band + " ";
  if (byMode) slot += std::string(ModeGroupName(group)) + " ";
  out.Unit = slot + out.Unit;
  // A contact the user blocked for this award never counts for it, here as in its figures.
  const std::vector<uint32_t>& blocked = MarkedFor(rule.Number, QsoMark::kBlocked);
  bool anyWorked = false, worked = false, confirmed = false;
  if (unit != 0) {
    if (c.PrefixPos.empty() && !c.PrefixParts.empty()) {
      c.PrefixPos.resize(c.PrefixParts.size());
      for (size_t p = 0; p < c.PrefixParts.size(); ++p)
        c.PrefixPos[c.PrefixParts[p].second] = uint32_t(p);
    }
    const auto [from, to] = SameUnit(k, c, unit);
    for (const uint32_t* it = from; it != to; ++it) {
      const Columns::Row& row = c.Rows[*it];
      if (Holds(blocked, *it) || Filter(k, row) != QsoVerdict::kCounts ||
          !TakesLogged(rule, c, qsos_, *it)) {
        continue;
      }
      anyWorked = true;
      if (byBand && c.Bands[row.Band] != q.Band) continue;
      if (byMode && c.Modes[row.Mode].Group != group) continue;
      worked = true;
      confirmed = confirmed || (row.Qsl & k.Accepted) != 0;
      if (confirmed || !k.NeedsQsl) break;  // the unit counts already
    }
  }
  out.Gain = !worked ? (anyWorked ? ProspectGain::kNewSlot : ProspectGain::kNewUnit)
             : k.NeedsQsl && !confirmed ? ProspectGain::kUnconfirmed
                                        : ProspectGain::kWorked;
  return out;
}
