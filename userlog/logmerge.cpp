#include "userlog/logmerge.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <numeric>
#include <string>
#include <tuple>

#include "base/userio.h"
#include "userlog/qsofile.h"

namespace {

// ---- The file's source --------------------------------------------------------------------------

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

// Where `what` (upper case) begins in `s`, case-insensitively; npos when nowhere.
size_t FindUpper(std::string_view s, std::string_view what) {
  const auto it = std::search(s.begin(), s.end(), what.begin(), what.end(),
                              [](char x, char y) { return Upper(x) == y; });
  return it == s.end() ? std::string_view::npos : static_cast<size_t>(it - s.begin());
}

// The value of PROGRAMID in the header of the tag form ("" when there is none).
std::string_view ProgramOf(std::string_view bytes) {
  const size_t eoh = FindUpper(bytes, "<EOH>");
  if (eoh == std::string_view::npos) return {};
  const std::string_view header = bytes.substr(0, eoh);
  const size_t tag = FindUpper(header, "<PROGRAMID:");
  if (tag == std::string_view::npos) return {};
  const size_t digits = tag + 11;
  const size_t close = header.find('>', digits);
  if (close == std::string_view::npos) return {};
  size_t len = 0;
  std::from_chars(header.data() + digits, header.data() + close, len);
  return header.substr(close + 1, std::min(len, header.size() - close - 1));
}

bool HasLotwField(const Qso& q) {
  return std::any_of(q.Fields.begin(), q.Fields.end(),
                     [](const FieldView& f) { return f.Name.starts_with("APP_LOTW_"); });
}

// ---- Fields of a contact ----------------------------------------------------------------------

bool IsYes(std::string_view v) {
  return v == "Y" || v == "y" || v == "V" || v == "v";
}

void SetField(Qso& q, std::string_view name, std::string_view value) {
  q.Fields.Set(name, value);
}

void RemoveField(Qso& q, std::string_view name) {
  q.Fields.Remove(name);
}

// A LoTW download's confirmation written as a card's becomes the service's.
void CardToLotw(Qso& q) {
  const std::string card(q.Field("QSL_RCVD")), date(q.Field("QSLRDATE"));
  RemoveField(q, "QSL_RCVD");
  RemoveField(q, "QSLRDATE");
  if (!card.empty() && q.Field("LOTW_QSL_RCVD").empty()) SetField(q, "LOTW_QSL_RCVD", card);
  if (!date.empty() && q.Field("LOTW_QSLRDATE").empty()) SetField(q, "LOTW_QSLRDATE", date);
}

// What one merge changed.
struct Gain {
  bool Confirmation = false;
  bool Field = false;
  int Differing = 0;
};

// Rules 2 and 3 for a value of the file: whether the log's value takes it (its own is empty);
// a value that differs from one the log has is counted, never taken.
bool TakesValue(std::string_view into, std::string_view from, Gain& gain) {
  if (from.empty() || into == from) return false;
  if (into.empty()) {
    gain.Field = true;
    return true;
  }
  ++gain.Differing;
  return false;
}

void MergeValue(std::string& into, std::string_view from, Gain& gain) {
  if (TakesValue(into, from, gain)) into = from;
}

bool IsConfirmationField(std::string_view name) {
  static constexpr std::string_view kNames[] = {"QSL_RCVD",      "QSLRDATE",      "LOTW_QSL_RCVD",
                                                "LOTW_QSLRDATE", "EQSL_QSL_RCVD", "EQSL_QSLRDATE",
                                                "DCL_QSL_RCVD",  "DCL_QSLRDATE"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Rule 1: each source's confirmation with its date.
void MergeConfirmations(Qso& into, const Qso& from, Gain& gain) {
  for (const QslSource s : kQslSources) {
    const std::string_view received = from.Field(QslReceivedField(s));
    const std::string_view date = from.Field(QslDateField(s));
    if (IsYes(received) && !into.Confirmed(s)) {
      SetField(into, QslReceivedField(s), received);
      if (!date.empty()) SetField(into, QslDateField(s), date);
      gain.Confirmation = true;
      continue;
    }
    // Otherwise only what the log lacks: a confirmation stays as it is.
    for (const auto& [name, value] :
         {std::pair{QslReceivedField(s), received}, std::pair{QslDateField(s), date}}) {
      if (!value.empty() && into.Field(name).empty()) {
        SetField(into, name, value);
        gain.Field = true;
      }
    }
  }
}

Gain Merge(Qso& into, const Qso& from) {
  Gain gain;
  const auto named = [](const FieldView& f) { return IsConfirmationField(f.Name); };
  if (std::any_of(from.Fields.begin(), from.Fields.end(), named)) {
    MergeConfirmations(into, from, gain);
  }
  for (std::string Qso::*m :
       {&Qso::Submode, &Qso::Freq, &Qso::RstSent, &Qso::RstRcvd, &Qso::Dxcc, &Qso::Country}) {
    MergeValue(into.*m, from.*m, gain);
  }
  size_t i = 0;
  for (auto it = from.Fields.begin(); it != from.Fields.end(); ++it, ++i) {
    const FieldView& f = *it;
    if (IsConfirmationField(f.Name) || f.Value.empty()) continue;
    const size_t mine = into.Fields.IndexOf(f.Name, i);
    if (mine == std::string_view::npos) {
      into.Fields.Add(f.Name, f.Value);
      gain.Field = true;
      continue;
    }
    if (TakesValue(into.Fields.ValueAt(mine), f.Value, gain)) into.Fields.SetAt(mine, f.Value);
  }
  return gain;
}

void Count(const Gain& gain, StoreCounts& c) {
  if (gain.Confirmation) {
    ++c.Confirmed;
  } else if (gain.Field) {
    ++c.Merged;
  } else {
    ++c.AlreadyThere;
  }
  c.Differing += gain.Differing;
}

// ---- Finding a contact in the log -------------------------------------------------------------

// A contact's identity: call, date, time to the minute, band and mode (views into the contact).
struct Identity {
  int64_t When;  // date and minute
  std::string_view Call, Band, Mode;

  auto operator<=>(const Identity&) const = default;
};

Identity IdentityOf(const Qso& q) {
  const std::string_view minute = std::string_view(q.Time).substr(0, 4);
  int64_t m = 0;
  for (const char c : minute) m = m * 16 + (c - '0' + 1);  // "" and "0" differ from "0000"
  return {int64_t{q.Date} << 20 | m, q.Call, q.Band, q.Mode};
}

std::vector<Identity> IdentitiesOf(const std::vector<Qso>& qsos) {
  std::vector<Identity> keys;
  keys.reserve(qsos.size());
  for (const Qso& q : qsos) keys.push_back(IdentityOf(q));
  return keys;
}

// Seconds since day 0 of the contact's start (a contact without a time: its day's start).
int64_t SecondsOf(const Qso& q) {
  const auto two = [&](size_t at) {
    return q.Time.size() >= at + 2 ? (q.Time[at] - '0') * 10 + (q.Time[at + 1] - '0') : 0;
  };
  return int64_t{q.Date} * 86400 + two(0) * 3600 + two(2) * 60 + two(4);
}

ModeGroup GroupOf(const Qso& q) {
  // The download names the group it matched by; the mode decides where it does not.
  std::string given(q.Field("APP_LOTW_MODEGROUP"));
  for (char& c : given) c = Upper(c);
  const ModeGroup named = ModeGroupFromName(given);
  return named != ModeGroup::kNone ? named : GroupOfMode(q.Mode, q.Submode);
}

// The log's contacts in an order of their identity, and (for a LoTW download) of call, band,
// mode group and time.
class LogIndex {
 public:
  LogIndex(const std::vector<Qso>& log, bool lotw) : log_(log), keys_(IdentitiesOf(log)) {
    byIdentity_.resize(log.size());
    std::iota(byIdentity_.begin(), byIdentity_.end(), 0u);
    std::sort(byIdentity_.begin(), byIdentity_.end(),
              [&](uint32_t a, uint32_t b) { return keys_[a] < keys_[b]; });
    if (!lotw) return;
    for (uint32_t i = 0; i < log.size(); ++i) byStation_.push_back(StationOf(log[i], i));
    std::sort(byStation_.begin(), byStation_.end());
  }

  // The contact of that identity; -1 when there is none.
  int64_t Find(const Identity& key) const {
    const auto it = std::lower_bound(byIdentity_.begin(), byIdentity_.end(), key,
                                     [&](uint32_t i, const Identity& k) { return keys_[i] < k; });
    if (it == byIdentity_.end() || keys_[*it] != key) return -1;
    return static_cast<int64_t>(*it);
  }

  // The contact a LoTW confirmation is of: the nearest in time not yet confirmed by LoTW, else
  // the nearest; -1 when there is none.
  int64_t FindLotw(const Qso& q) const {
    Station low = StationOf(q, 0);
    const int64_t at = low.Seconds;
    low.Seconds -= 1800;
    int64_t best = -1, bestDistance = 0;
    bool bestOpen = false;
    for (auto it = std::lower_bound(byStation_.begin(), byStation_.end(), low);
         it != byStation_.end() && it->SameStation(low) && it->Seconds <= at + 1800; ++it) {
      const int64_t distance = std::llabs(it->Seconds - at);
      const bool open = !log_[it->Index].Confirmed(QslSource::kLotw);
      if (best < 0 || (open && !bestOpen) || (open == bestOpen && distance < bestDistance)) {
        best = it->Index;
        bestDistance = distance;
        bestOpen = open;
      }
    }
    return best;
  }

 private:
  struct Station {
    std::string_view Call, Band;
    ModeGroup Group;
    int64_t Seconds;
    uint32_t Index;
    bool operator<(const Station& o) const {
      return std::tie(Call, Band, Group, Seconds, Index) <
             std::tie(o.Call, o.Band, o.Group, o.Seconds, o.Index);
    }
    bool SameStation(const Station& o) const {
      return Call == o.Call && Band == o.Band && Group == o.Group;
    }
  };
  static Station StationOf(const Qso& q, uint32_t index) {
    return {q.Call, q.Band, GroupOf(q), SecondsOf(q), index};
  }

  const std::vector<Qso>& log_;
  std::vector<Identity> keys_;
  std::vector<uint32_t> byIdentity_;
  std::vector<Station> byStation_;
};

// The file's contacts in the order of their identity, so that one the file names twice comes
// twice, side by side (file order among them).
std::vector<uint32_t> IdentityOrder(const std::vector<Identity>& keys) {
  std::vector<uint32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  return order;
}

// The file's contacts at `added` (their indices, in the order they were added) kept in log order
// at the front of `qsos`, the rest dropped; in place, so that the file's contacts are never held
// twice. Contacts added are never equal in log order (they would share an identity and have been
// merged), so the order is that of LogOrderLess alone.
void KeepAdded(std::vector<Qso>& qsos, const std::vector<uint32_t>& added) {
  std::vector<uint32_t> ordered(added);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [&](uint32_t a, uint32_t b) { return LogOrderLess(qsos[a], qsos[b]); });
  // First the added ones to the front in file order (each moves only towards the front)...
  std::vector<uint32_t> kept(added);
  std::sort(kept.begin(), kept.end());
  std::vector<uint32_t> at(qsos.size());  // where a contact of the file now is
  for (uint32_t k = 0; k < kept.size(); ++k) {
    if (kept[k] != k) qsos[k] = std::move(qsos[kept[k]]);
    at[kept[k]] = k;
  }
  qsos.resize(kept.size());
  // ... then put in log order by following each cycle of the permutation once.
  std::vector<uint32_t> from(ordered.size());
  for (size_t k = 0; k < ordered.size(); ++k) from[k] = at[ordered[k]];
  for (uint32_t start = 0; start < from.size(); ++start) {
    if (from[start] == start) continue;
    Qso held = std::move(qsos[start]);
    uint32_t j = start;
    for (uint32_t next = from[j]; next != start; j = next, next = from[j]) {
      qsos[j] = std::move(qsos[next]);
      from[j] = j;
    }
    qsos[j] = std::move(held);
    from[j] = j;
  }
}

// Merges or adds the file's contacts into `log`; true when the log changed. The contacts added
// stay where they are in `qsos` until the end, where they become the log (an empty one) or are
// merged into it in log order.
bool Combine(std::vector<Qso>& log, std::vector<Qso>& qsos, LogSource source, StoreCounts& c) {
  const bool lotw = source == LogSource::kLotw;
  if (lotw) std::for_each(qsos.begin(), qsos.end(), CardToLotw);
  const size_t before = log.size();
  std::vector<uint32_t> added;  // indices into qsos, in the order they were added
  bool changed = false;
  {
    const LogIndex index(log, lotw);
    const std::vector<Identity> keys = IdentitiesOf(qsos);
    const std::vector<uint32_t> order = IdentityOrder(keys);
    int64_t inLog = -1, inAdded = -1;  // where the one before went
    User().ProgressShow("Logbuch einlesen", 0, static_cast<int>(qsos.size()));
    for (size_t i = 0; i < order.size(); ++i) {
      Qso& q = qsos[order[i]];
      // The same identity as the one before goes where that one went.
      if (i == 0 || keys[order[i - 1]] != keys[order[i]]) {
        inLog = index.Find(keys[order[i]]);
        if (inLog < 0 && lotw) inLog = index.FindLotw(q);
        inAdded = -1;
      }
      if (inLog < 0 && inAdded < 0) {
        inAdded = order[i];
        added.push_back(order[i]);
        ++c.Added;
        changed = true;
      } else {
        const Gain gain = Merge(inLog >= 0 ? log[inLog] : qsos[inAdded], q);
        Count(gain, c);
        changed = changed || gain.Confirmation || gain.Field;
      }
      if (i % 4096 == 0) User().ProgressPosition(static_cast<int>(i));
    }
    User().ProgressPosition(static_cast<int>(qsos.size()));
    User().ProgressHide();
  }
  KeepAdded(qsos, added);
  if (before == 0) {
    log = std::move(qsos);
    return changed;
  }
  log.reserve(before + qsos.size());
  log.insert(log.end(), std::make_move_iterator(qsos.begin()), std::make_move_iterator(qsos.end()));
  qsos = std::vector<Qso>();
  std::inplace_merge(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                     LogOrderLess);
  return changed;
}

}  // namespace

LogSource SourceOfFile(std::string_view bytes) {
  return SameText(ProgramOf(bytes), "LoTW") ? LogSource::kLotw : LogSource::kLogger;
}

bool SameLotwContact(const Qso& logged, const Qso& confirmation) {
  return logged.Call == confirmation.Call && logged.Band == confirmation.Band &&
         GroupOf(logged) == GroupOf(confirmation) &&
         std::llabs(SecondsOf(logged) - SecondsOf(confirmation)) <= 1800;
}

void MergeQso(Qso& into, const Qso& from, StoreCounts& counts) {
  Count(Merge(into, from), counts);
}

LogResult StoreQsos(std::vector<Qso> qsos, LogSource source, StoreCounts& counts) {
  if (std::any_of(qsos.begin(), qsos.end(), HasLotwField)) source = LogSource::kLotw;
  std::vector<Qso> log;
  if (const LogResult loaded = LoadLog(log); !loaded.Ok()) return loaded;
  counts = {};
  if (!Combine(log, qsos, source, counts)) return {};
  return SaveLog(log);
}
