/*
 * Turns the award file and the counting's answers into standing lines, orders them by how close
 * each award is to its goal, and writes them as CSV. CountAward and CountedLine both start from
 * UncountedLine, so a line filled in later keeps the same number, name, unit and goal it was first
 * shown with.
 */
#include "userlog/standings.h"

#include <algorithm>

#include "app/awardexport.h"
#include "app/awardfiles.h"
#include "app/datetext.h"
#include "base/cp1252.h"

bool AwardsToCount(const RuleSet& rules, std::vector<AwardToCount>& out) {
  out.clear();
  // The callback always returns true, so the walk goes through every record; an award whose rule
  // is not ok is skipped.
  return Awards().ForEachAward(kKeyDipNr, [&](const AwardRecord& award) {
    AwardToCount a;
    if (RuleForAward(rules, award, a.Rule).Ok()) {
      a.Number = award.GetInt(diplom::DipNr);
      a.Name = award.Get(diplom::DName);
      a.Needed = PointsNeeded(award);
      out.push_back(std::move(a));
    }
    return true;
  });
}

AwardStanding CountAward(const AwardToCount& award, const LoadedLog& log) {
  // Invariant 1 rests on this: a line is always the counting's answer passed through CountedLine.
  return CountedLine(award, log.Answer(award.Rule));
}

AwardStanding CountedLine(const AwardToCount& award, const AwardAnswer& answer) {
  AwardStanding line = UncountedLine(award);
  line.Answer = answer;
  line.Counting = answer.Counted();
  return line;
}

AwardStanding UncountedLine(const AwardToCount& award) {
  AwardStanding line;
  line.Number = award.Number;
  line.Name = award.Name;
  line.Needed = award.Needed;
  line.Unit = UnitText(award.Rule);
  // Set before counting, so an uncounted line already shows whether confirmations count.
  line.Answer.NeedsQsl = award.Rule.Qsl != 0;
  return line;
}

double ShareOfGoal(const AwardStanding& s) {
  // Example: 150 counting toward 100 gives 1.0, capped; a goal of 0 or -1 gives -1, which sorts
  // after every award with a goal.
  return s.Needed > 0 ? std::min(1.0, static_cast<double>(s.Counting) / s.Needed) : -1.0;
}

bool CloserThan(const AwardStanding& a, const AwardStanding& b) {
  const double sa = ShareOfGoal(a), sb = ShareOfGoal(b);
  if (sa != sb) return sa > sb;
  // Equal shares fall to the larger count, then to the lower number, so no two distinct awards
  // compare equal.
  if (a.Counting != b.Counting) return a.Counting > b.Counting;
  return a.Number < b.Number;
}

int StillNeeded(const AwardStanding& s) {
  if (s.Needed <= 0) return -1;
  // Needed is positive here, so its cast to size_t is exact; example: 37 counting toward 100 gives
  // 63.
  return s.Counting >= size_t(s.Needed) ? 0 : s.Needed - static_cast<int>(s.Counting);
}

bool StillOpen(const AwardStanding& s) {
  // The -1 of an award without a goal counts as open.
  return StillNeeded(s) != 0;
}

namespace {

std::string CsvLine(std::initializer_list<std::string> fields) {
  std::string line;
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) line += ',';
    first = false;
    line += CsvField(f);
  }
  return line + "\r\n";
}

// Turns the -1 for no goal into an empty field.
std::string NumberOrEmpty(int n) {
  return n < 0 ? std::string() : std::to_string(n);
}

std::string ModeOf(const Qso& q) {
  return q.Submode.empty() ? q.Mode : q.Mode + " (" + q.Submode + ")";
}

}  // namespace

std::string StandingsCsv(const std::vector<AwardStanding>& lines) {
  std::string out =
      CsvLine({"Nr", "Name", "Einheit", "gearbeitet", "bestaetigt", "zaehlt", "Ziel", "fehlt"});
  for (const AwardStanding& s : lines) {
    // Only the name is converted from Windows-1252; the other fields are passed as they stand.
    out += CsvLine({std::to_string(s.Number), AnsiToUtf8(s.Name), s.Unit,
                    std::to_string(s.Answer.Worked), std::to_string(s.Answer.Confirmed),
                    std::to_string(s.Counting), NumberOrEmpty(s.Needed),
                    NumberOrEmpty(StillNeeded(s))});
  }
  return out;
}

std::string UnconfirmedCsv(const LoadedLog& log, const Explanation& x) {
  std::string out = CsvLine({"Einheit", "Rufzeichen", "Datum", "Zeit", "Band", "Betriebsart"});
  for (const ExplainedQso& e : x.Unconfirmed) {
    const Qso& q = log.Qsos()[e.Index];
    // A unit left empty is shown as the call itself.
    out += CsvLine({e.Unit.empty() ? q.Call : e.Unit, q.Call, DayText(q.Date), ShownTime(q), q.Band,
                    ModeOf(q)});
  }
  return out;
}
