// The standings of every award, made in steps: the awards to count are read from the award file
// first (number, name, points needed and the rule that counts), then each is counted on its own,
// so that a window can show the awards at once and fill in their figures as they come, and a
// worker thread can count while the window stays free. The figures are the counting's
// (userlog/counting.h); this file only arranges them, compares them and writes them as CSV.
//
// Invariants:
//   1. CountAward(a, log) gives the same line as AllStandings does for that award.
//   2. Sorting lines with CloserThan gives the order of SortByCloseness.
//   3. The CSV files are UTF-8, one header line, fields as RFC 4180 wants them, lines ended by
//      CR LF; the award names (Windows-1252 in the records) are converted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "userlog/counting.h"
#include "userlog/countingrules.h"

// An award that has something to count by, with the rule that counts for it.
struct AwardToCount {
  int32_t Number = 0;
  std::string Name;  // Windows-1252, as in the record
  int Needed = -1;   // PointsNeeded
  AwardRule Rule;
};

// Every award of the award file that has a rule or a prefix, in award number order. False when
// the award file cannot be read to its end (`out` then holds what was read).
bool AwardsToCount(const RuleSet& rules, std::vector<AwardToCount>& out);

// The line of one award (invariant 1).
AwardStanding CountAward(const AwardToCount& award, const LoadedLog& log);
// The line of an award with its figures counted already (LoadedLog::Answers).
AwardStanding CountedLine(const AwardToCount& award, const AwardAnswer& answer);
// The line of an award not yet counted: number, name, unit and points needed, figures zero.
AwardStanding UncountedLine(const AwardToCount& award);

// True when `a` is closer to its points needed than `b` (invariant 2).
bool CloserThan(const AwardStanding& a, const AwardStanding& b);
// The share of the points needed that counts, 0..1; -1 for an award without points needed.
double ShareOfGoal(const AwardStanding& s);
// What is still missing to the points needed; -1 for an award without points needed.
int StillNeeded(const AwardStanding& s);
// True when the award still lacks points: it has points needed and has not reached them, or it
// has none (nothing says it is done).
bool StillOpen(const AwardStanding& s);

// The standings as CSV (invariant 3): Nr, Name, Einheit, gearbeitet, bestaetigt, zaehlt, Ziel,
// fehlt (empty without points needed), in the order given.
std::string StandingsCsv(const std::vector<AwardStanding>& lines);

// The units worked but not confirmed of an award's explanation as CSV (invariant 3): the unit,
// then the first contact of it (call, date dd.mm.yyyy, time, band, mode): the QSL cards to ask
// for.
std::string UnconfirmedCsv(const LoadedLog& log, const Explanation& x);
