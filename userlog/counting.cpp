#include "userlog/counting.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "app/awardfiles.h"
#include "base/textparse.h"
#include "userlog/qsofile.h"

namespace {

std::vector<std::string_view> CallParts(std::string_view call) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = call.find('/');
    if (at != 0) parts.push_back(call.substr(0, at));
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

bool Listed(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool EveryCall(const AwardRule& rule) {
  return rule.Prefixes.empty() || Listed(rule.Prefixes, "*");
}

bool BeforeInLog(const Qso& a, const Qso& b) {
  return std::tie(a.Date, a.Time) < std::tie(b.Date, b.Time);
}

}  // namespace

std::string PrefixPartOf(std::string_view call) {
  std::vector<std::string_view> parts = CallParts(call);
  while (parts.size() > 1 && IsSuffix(parts.back())) parts.pop_back();
  if (parts.empty()) return std::string(call);
  if (parts.size() == 1) return std::string(parts[0]);
  return std::string(parts[1].size() < parts[0].size() ? parts[1] : parts[0]);
}

std::string StationOf(std::string_view call) {
  std::string_view best;
  for (const std::string_view part : CallParts(call)) {
    if (part.size() > best.size()) best = part;
  }
  return std::string(best.empty() ? call : best);
}

bool EffectiveRule(const RuleSet& rules, const DiplomRec& award, AwardRule& out) {
  const int32_t number = award.GetInt(diplom::DipNr);
  if (const AwardRule* own = rules.Find(number)) {
    out = *own;
    if (out.Prefixes.empty()) {
      if (!ParsePrefixList(award.Get(diplom::DPrefix), out.Prefixes).Ok()) out.Prefixes.clear();
    }
    return true;
  }
  out = AwardRule();
  out.Number = number;
  return ParsePrefixList(award.Get(diplom::DPrefix), out.Prefixes).Ok() && !out.Prefixes.empty();
}

namespace {

bool PassesBandModeDate(const AwardRule& rule, const Qso& q) {
  if (rule.From >= 0 && q.Date < rule.From) return false;
  if (!rule.Bands.empty() && !Listed(rule.Bands, q.Band)) return false;
  return rule.Modes.empty() || Listed(rule.Modes, q.Mode) || Listed(rule.Modes, q.Submode);
}

}  // namespace

LogResult LoadedLog::Load() {
  std::vector<Qso> qsos;
  LogResult read = ForEachQso([&](const Qso& q) { qsos.push_back(q); });
  if (read.Ok()) Assign(std::move(qsos));
  return read;
}

void LoadedLog::Assign(std::vector<Qso> qsos) {
  qsos_ = std::move(qsos);
  std::stable_sort(qsos_.begin(), qsos_.end(), BeforeInLog);
  prefixParts_.clear();
  prefixParts_.reserve(qsos_.size());
  std::vector<std::pair<std::string, size_t>> stations;
  stations.reserve(qsos_.size());
  for (size_t i = 0; i < qsos_.size(); ++i) {
    prefixParts_.emplace_back(PrefixPartOf(qsos_[i].Call), i);
    stations.emplace_back(StationOf(qsos_[i].Call), i);
  }
  std::sort(prefixParts_.begin(), prefixParts_.end());
  std::sort(stations.begin(), stations.end());
  station_.assign(qsos_.size(), 0);
  uint32_t number = 0;
  for (size_t k = 0; k < stations.size(); ++k) {
    if (k > 0 && stations[k].first != stations[k - 1].first) ++number;
    station_[stations[k].second] = number;
  }
  seenQso_.assign(qsos_.size(), 0);
  seenStation_.assign(qsos_.size(), 0);
  stamp_ = 0;
}

template <typename Visit>
void LoadedLog::ForCandidates(const AwardRule& rule, Visit visit) const {
  if (EveryCall(rule)) {
    for (size_t i = 0; i < qsos_.size(); ++i) visit(i);
    return;
  }
  // Prefixes that overlap ("D" and "DL") find a contact twice: the mark keeps it to once.
  ++stamp_;
  for (const std::string& p : rule.Prefixes) {
    auto it =
        std::lower_bound(prefixParts_.begin(), prefixParts_.end(), std::make_pair(p, size_t{0}));
    for (; it != prefixParts_.end() && StartsWith(it->first, p); ++it) {
      if (seenQso_[it->second] == stamp_) continue;
      seenQso_[it->second] = stamp_;
      visit(it->second);
    }
  }
}

std::vector<Qso> LoadedLog::Counting(const AwardRule& rule) const {
  std::vector<size_t> passing;
  ForCandidates(rule, [&](size_t i) {
    if (PassesBandModeDate(rule, qsos_[i])) passing.push_back(i);
  });
  std::sort(passing.begin(), passing.end());  // log order: the first contact of a station counts
  std::vector<Qso> out;
  std::vector<bool> counted(qsos_.size(), false);
  for (const size_t i : passing) {
    if (rule.Once && counted[station_[i]]) continue;
    counted[station_[i]] = true;
    out.push_back(qsos_[i]);
  }
  return out;
}

size_t LoadedLog::CountingNumber(const AwardRule& rule) const {
  size_t n = 0;
  // Once per station, the number is that of the stations among the passing contacts.
  const uint32_t stations = ++stamp_;
  ForCandidates(rule, [&](size_t i) {
    if (!PassesBandModeDate(rule, qsos_[i])) return;
    if (rule.Once) {
      if (seenStation_[station_[i]] == stations) return;
      seenStation_[station_[i]] = stations;
    }
    ++n;
  });
  return n;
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
  const bool whole = Awards().ForEachAward(kKeyDipNr, [&](const AwardRecord& award) {
    AwardRule rule;
    if (EffectiveRule(rules, award, rule)) {
      out.push_back({award.GetInt(diplom::DipNr), award.Get(diplom::DName),
                     log.CountingNumber(rule), PointsNeeded(award)});
    }
    return true;
  });
  SortByCloseness(out);
  return whole;
}

std::vector<Qso> CountingForAward(const RuleSet& rules, const LoadedLog& log,
                                  const DiplomRec& award) {
  AwardRule rule;
  if (!EffectiveRule(rules, award, rule)) return {};
  return log.Counting(rule);
}
