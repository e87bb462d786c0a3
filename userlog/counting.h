// What counts toward an award: the contacts of the user's log that its counting rule takes, the
// distinct units they give (contacts, stations, entities, continents, zones, a field's values),
// worked and confirmed, and how far they go toward the points needed.
//
// A call's prefix is read from the part of the call that names the country: of "EA8/DL1ABC/P"
// the shorter of the two parts once the suffixes (P, M, MM, AM, QRP, a single digit …) are left
// out, so "EA8"; of "DL1ABC/P" "DL1ABC". A station is the longest part ("DL1ABC"). An item
// "=CALL" of the prefixes takes the station CALL (in every form: DL1ABC/P too), "=CALL/X"
// only that form. An award without a rule of its own counts by its prefix field; one with
// neither has nothing to count by.
//
// How a rule counts (invariants of LoadedLog's answers):
//   1. A contact passes when its call is taken, and its date, band, mode and entity pass.
//   2. A passing contact gives one unit in its slot (its band, its mode group, both, or the one
//      slot); a contact without the unit's value (no entity, no such field) gives none.
//   3. Worked is the number of distinct (slot, unit) of the passing contacts; confirmed the
//      number of those of passing contacts confirmed by an accepted source (by any source when
//      the rule accepts worked contacts). What counts toward the points needed is confirmed when
//      the rule asks for confirmations, else worked.
//   4. Of each counted unit exactly one contact counts: the first in date and time order (the
//      first confirmed one when the rule asks for confirmations).
//   5. With the unit "qso" every passing contact is a unit of its own; with "call" each station
//      is one: the rules of the six-field file count as they always did.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/diplomrec.h"
#include "userlog/awardmarks.h"
#include "userlog/countingrules.h"
#include "userlog/countryfile.h"
#include "userlog/logresult.h"
#include "userlog/qso.h"

// The part of a call that carries its prefix, and the station's own call.
std::string PrefixPartOf(std::string_view call);
std::string StationOf(std::string_view call);

// The rule that counts for an award: its own, else one made from its prefix field (every band,
// mode and date). Not ok when there is nothing to count by: no rule and no prefix
// (kAwardNothingToCount), or an own rule without prefixes beside a prefix field that is no list
// of prefixes (kAwardPrefixUnusable, "D-L").
LogResult RuleForAward(const RuleSet& rules, const DiplomRec& award, AwardRule& out);
bool EffectiveRule(const RuleSet& rules, const DiplomRec& award, AwardRule& out);

// Why a contact of the log counts toward an award or not.
enum class QsoVerdict : uint8_t {
  kCounts,           // the contact its unit counts by
  kUnitCounted,      // its unit counts by another contact
  kNotConfirmed,     // not confirmed by a source the rule accepts
  kBeforeFirstDate,  // before the rule's first date
  kAfterLastDate,    // after the rule's last date
  kOtherBand,        // on a band the rule does not take
  kOtherMode,        // in a mode the rule does not take
  kOtherEntity,      // in an entity the rule's DXCC list does not hold
  kNoEntity,         // no entity (continent, zone) known for it
  kNoValue,          // the field the rule counts by is empty
  kBlocked,          // marked blocked for the award: never counts (awardmarks.h)
};
// German for the window, English for diplomctl's JSON ("counts", "unit already counted" …).
std::string_view VerdictText(QsoVerdict verdict, LogLanguage language);

// A contact not in the log, as "what would a contact with this station be good for?" asks it:
// its call, its band and mode when known (empty: any the rule takes), its date (-1: no date
// test), its place (PlaceOfQso of the call) and the ADIF fields it is known to carry.
struct ProspectQso {
  std::string Call;
  std::string Band;           // lower case
  std::string Mode, Submode;  // as NormaliseMode leaves them
  int32_t Date = -1;
  int Dxcc = 0;         // 0: no entity
  std::string Country;  // the entity's name (UTF-8), "" when not known
  Continent Cont = Continent::kNone;
  int CqZone = 0, ItuZone = 0;
};

// What such a contact would add to a rule's figures.
enum class ProspectGain : uint8_t {
  kNone,         // the rule does not take it (ProspectAnswer::Verdict says why)
  kNewUnit,      // a unit worked in no slot yet (a new country, state, square …)
  kNewSlot,      // a unit worked, but not in this contact's slot (band, mode group)
  kUnconfirmed,  // its unit is worked but not confirmed by a source the rule accepts
  kWorked,       // its unit counts already: the contact adds nothing
  kUnitUnknown,  // it counts, but its unit (a field's value) shows only once it is logged
};

struct ProspectAnswer {
  ProspectGain Gain = ProspectGain::kNone;
  QsoVerdict Verdict = QsoVerdict::kCounts;  // why not, for kNone
  std::string Unit;                          // as Explain shows it; "" when it has none
};

// The figures of one award.
struct AwardAnswer {
  size_t Worked = 0;
  size_t Confirmed = 0;
  bool NeedsQsl = false;  // the rule asks for confirmations
  size_t Submitted = 0;   // contacts of the log marked submitted for the award
  // What counts toward the points needed (invariant 3).
  size_t Counted() const { return NeedsQsl ? Confirmed : Worked; }
};

// One contact that the rule's calls take, with its unit and why it counts or not.
struct ExplainedQso {
  size_t Index = 0;  // into LoadedLog::Qsos()
  QsoVerdict Verdict = QsoVerdict::kCounts;
  std::string Unit;               // "20m 230 Germany", "" when it has none
  uint8_t QslBy = 0;              // the accepted sources that confirm it (bits of 1 << QslSource)
  QsoMark Mark = QsoMark::kNone;  // the user's mark of the contact for the award
};

struct Explanation {
  AwardAnswer Answer;
  std::vector<ExplainedQso> Qsos;  // in date and time order
  // The units worked but not confirmed (the confirmations to ask for), with the first contact
  // of each, in the order the units were first worked.
  std::vector<ExplainedQso> Unconfirmed;
};

// The user's log in memory, in date and time order, with what the rules count by in columns:
// each contact's station, band, mode, place (resolved once, at load) and confirmations, the
// calls' prefix parts sorted for quick lookup by prefix, and the values of each field a rule
// counts by (made when a rule first asks for the field).
//
// Threads: the const methods that count (Answer, Answers, AnswerEach, Explain, Counting,
// CountingNumber, Prospect) fill caches kept with the columns (a field's values, densely numbered
// keys, prefix stretches, summaries, the marks of a walk), so no two of them may run at the same
// time on one log; one thread at a time (the standings job's, then the window's once the job is
// done) is what they are made for. Answers and AnswerEach count many rules with a second thread
// of their own: it starts once everything the rules read is made, only looks things up, has marks
// of its own, and is waited for before they return (also when `each` stops them). The summaries
// are made before by two threads too, each writing only the summary it makes and reading only the
// columns, and both are done before the counting starts.
class LoadedLog {
 public:
  LoadedLog();
  ~LoadedLog();
  LoadedLog(const LoadedLog&) = delete;
  LoadedLog& operator=(const LoadedLog&) = delete;

  // Reads the log file and the country file (FindCountryFile; none found: places only from the
  // contacts' fields). Not ok, naming the file, when either cannot be read to its end.
  LogResult Load();
  // For tests and benchmarks: a log given directly, places resolved with `cty` (may be null).
  void Assign(std::vector<Qso> qsos, const CountryFile* cty = nullptr);

  const std::vector<Qso>& Qsos() const { return qsos_; }
  // The country file loaded by Load (empty when none was found or for Assign).
  const CountryFile& Cty() const { return cty_; }

  // The figures of the rule.
  AwardAnswer Answer(const AwardRule& rule) const;
  // The figures of many rules, each as Answer gives it, in the order given. Rules that read the
  // same contacts by the same unit share one summary of them: the contacts grouped by everything
  // a rule tests except the date (band, mode, entity, confirmations, unit value), each group with
  // its dates sorted; a rule then looks at groups instead of contacts. A summary is made when
  // enough of the rules read it, and kept with the columns.
  std::vector<AwardAnswer> Answers(const std::vector<AwardRule>& rules) const;
  // The same, each answer handed to `each` (its index into `rules`) as soon as it is counted;
  // the counting stops when `each` returns false.
  using AnswerSink = std::function<bool(size_t index, const AwardAnswer& answer)>;
  void AnswerEach(const std::vector<const AwardRule*>& rules, const AnswerSink& each) const;
  // Every contact the rule's calls take, with why it counts or not.
  Explanation Explain(const AwardRule& rule) const;
  // The contacts that count toward the rule (one per counted unit), in date and time order.
  std::vector<Qso> Counting(const AwardRule& rule) const;
  // Only what counts toward the points needed (Answer(rule).Counted()).
  size_t CountingNumber(const AwardRule& rule) const;

  // Whether the rule takes a contact not in the log, and what it would add (invariants 1–3 as
  // for a logged contact). Without a band (or mode) where the rule counts per band (mode group),
  // the unit is judged over every slot: new when worked in none. A field's value is taken from
  // the station's latest contact that carries it; none: kUnitUnknown.
  ProspectAnswer Prospect(const AwardRule& rule, const ProspectQso& qso) const;

  // The contact's entity number (0: none), continent and zones as counted.
  int DxccOf(size_t index) const;
  Continent ContOf(size_t index) const;
  int CqZoneOf(size_t index) const;
  int ItuZoneOf(size_t index) const;
  // The name of an entity as the country file (or a contact's COUNTRY field) gives it.
  std::string EntityName(int dxcc) const;

  // The user's marks of contacts per award, kept until the next call and found again in the log
  // after Load or Assign. A contact marked blocked never counts for its award: Answer leaves it
  // out, Explain gives it kBlocked; the contacts marked submitted are counted in Submitted. A mark
  // whose contact is not in the log counts for nothing.
  void SetMarks(const AwardMarks& marks);
  // The contacts of the log with that mark for the award (indexes into Qsos(), in log order).
  std::vector<size_t> MarkedQsos(int32_t award, QsoMark mark) const;

  struct Columns;  // counting.cpp

 private:
  void BuildColumns(const CountryFile* cty);
  std::vector<Qso> qsos_;
  CountryFile cty_;
  std::unique_ptr<Columns> c_;
  // The marks as set, and each award's marked contacts found in the log (sorted indexes).
  struct FoundMarks {
    std::vector<uint32_t> Blocked, Submitted;
  };
  void FindMarks();
  // The contacts of the log marked so for the award (sorted indexes; none for kNone).
  const std::vector<uint32_t>& MarkedFor(int32_t award, QsoMark mark) const;
  std::vector<MarkedQso> marks_;
  std::unordered_map<int32_t, FoundMarks> found_;
};

// The points an award needs (its Punktziel field as a whole number), -1 when it gives none.
int PointsNeeded(const DiplomRec& award);

// One line of the overview of every award with a rule or a prefix.
struct AwardStanding {
  int32_t Number = 0;
  std::string Name;     // Windows-1252, as in the record
  size_t Counting = 0;  // what counts toward the points needed
  int Needed = -1;
  std::string Unit;  // as the rules file writes it ("qso", "dxcc" …)
  AwardAnswer Answer;
};

// The standings sorted by how close each award is: share of the points needed, highest first
// (awards without points needed after the others, by number of contacts), then by award number.
void SortByCloseness(std::vector<AwardStanding>& standings);

// The standings of every award of the award file that has a rule or a prefix, sorted by how
// close each is. False when the award file cannot be read to its end.
bool AllStandings(const RuleSet& rules, const LoadedLog& log, std::vector<AwardStanding>& out);
