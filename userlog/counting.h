// What counts toward an award: the contacts of the user's log that its counting rule takes, and
// how far they go toward the points needed.
//
// A call's prefix is read from the part of the call that names the country: of "EA8/DL1ABC/P"
// the shorter of the two parts once the suffixes (P, M, MM, AM, QRP, a single digit …) are left
// out, so "EA8"; of "DL1ABC/P" "DL1ABC". A station is the longest part ("DL1ABC"): with "each
// station once" only its first contact (by date and time) counts. An award without a rule of its
// own counts by its prefix field; one with neither has nothing to count by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/diplomrec.h"
#include "userlog/countingrules.h"
#include "userlog/logresult.h"
#include "userlog/qso.h"

// The part of a call that carries its prefix, and the station's own call.
std::string PrefixPartOf(std::string_view call);
std::string StationOf(std::string_view call);

// The rule that counts for an award: its own, else one made from its prefix field (every band,
// mode and date). False when it has neither.
bool EffectiveRule(const RuleSet& rules, const DiplomRec& award, AwardRule& out);

// The user's log in memory, in date and time order, with its calls' prefix parts sorted for
// quick lookup by prefix.
class LoadedLog {
 public:
  // Reads the log file; not ok when it cannot be read to its end.
  LogResult Load();
  // For tests and benchmarks: a log given directly.
  void Assign(std::vector<Qso> qsos);

  const std::vector<Qso>& Qsos() const { return qsos_; }
  // The contacts that count toward the rule, in date and time order.
  std::vector<Qso> Counting(const AwardRule& rule) const;
  // Only their number (as many as Counting gives, found without ordering them).
  size_t CountingNumber(const AwardRule& rule) const;

 private:
  // Hands every contact whose call has one of the rule's prefixes (every contact for every call)
  // to `visit` once, in no particular order.
  template <typename Visit>
  void ForCandidates(const AwardRule& rule, Visit visit) const;

  std::vector<Qso> qsos_;
  std::vector<uint32_t> station_;                            // the station's number, per contact
  std::vector<std::pair<std::string, size_t>> prefixParts_;  // sorted
  // Marks of the walks: a contact or station is marked in a walk when it holds the walk's stamp.
  mutable std::vector<uint32_t> seenQso_, seenStation_;
  mutable uint32_t stamp_ = 0;
};

// The points an award needs (its Punktziel field as a whole number), -1 when it gives none.
int PointsNeeded(const DiplomRec& award);

// One line of the overview of every award with a rule or a prefix.
struct AwardStanding {
  int32_t Number = 0;
  std::string Name;  // Windows-1252, as in the record
  size_t Counting = 0;
  int Needed = -1;
};

// The standings sorted by how close each award is: share of the points needed, highest first
// (awards without points needed after the others, by number of contacts), then by award number.
void SortByCloseness(std::vector<AwardStanding>& standings);

// The standings of every award of the award file that has a rule or a prefix, sorted by how
// close each is. False when the award file cannot be read to its end.
bool AllStandings(const RuleSet& rules, const LoadedLog& log, std::vector<AwardStanding>& out);

// The contacts that count toward `award` by the rules and the log (none for an award without
// rule and prefix).
std::vector<Qso> CountingForAward(const RuleSet& rules, const LoadedLog& log,
                                  const DiplomRec& award);
