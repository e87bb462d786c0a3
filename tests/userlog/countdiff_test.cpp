// The counting's fast figures, one rule at a time and many at once (LoadedLog::Answers, which
// groups the contacts for rules that share them), against the contact-by-contact walk of the
// explanation, on generated logs and rules: overlapping prefix items ("D" and "DL", "EA" and
// "EA8"), exact calls, portable and maritime calls, every unit kind, per band and mode group (with
// more keys than an array of marks holds, so that they are numbered densely), dates, bands, modes,
// entities, confirmations, the user's marks (blocked and submitted contacts) and calls alike in
// their first eight characters (sorted by more than those). A faster way of
// counting that counts one contact differently fails here.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/dateconv.h"
#include "userlog/awardmarks.h"
#include "userlog/counting.h"
#include "userlog/countryfile.h"
#include "userlog/qsoplace.h"

namespace countdiff_test {

constexpr std::string_view kCty =
    "DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DA DK DL =DL0XX(15);\n"
    "OE,Austria,206,EU,15,28,47.33,-13.33,-1.0,OE;\n"
    "EA,Spain,281,EU,14,37,40.32,3.43,-1.0,EA;\n"
    "EA8,Canary Islands,29,AF,33,36,28.32,15.85,0.0,EA8;\n"
    "ON,Belgium,209,EU,14,27,50.70,-4.85,-1.0,ON;\n"
    "K,United States,291,NA,5,8,37.60,91.87,5.0,K N W;\n";

const char* const kPrefixes[] = {"DL",  "DA", "DK", "D", "OE", "EA",
                                 "EA8", "ON", "W",  "K", "N",  "XX"};
const char* const kBands[] = {"160m", "80m", "40m", "20m", "15m", "10m", ""};
const char* const kModes[][2] = {{"SSB", "USB"},  {"SSB", "LSB"}, {"CW", ""},  {"FT8", ""},
                                 {"MFSK", "FT4"}, {"FM", ""},     {"USB", ""}, {"", ""}};
const char* const kUnits[] = {"qso",  "call",  "dxcc",       "cont",        "cqz",
                              "ituz", "STATE", "GRIDSQUARE", "GRIDSQUARE:4"};

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(int(N))];
  }

  // A station: a prefix, a digit and a suffix from a small set, so stations repeat; now and then
  // a long one, so that stations (and prefix parts) share their first eight characters.
  std::string Station() {
    std::string s = std::string(Pick(kPrefixes)) + std::to_string(Below(10)) +
                    char('A' + Below(26)) + char('A' + Below(26)) +
                    (Below(3) == 0 ? "" : std::string(1, char('A' + Below(4))));
    if (Below(6) == 0) return std::string(Pick(kPrefixes)) + "1LONGXY" + char('A' + Below(4));
    return s;
  }

  std::string Call() {
    const std::string station = Station();
    switch (Below(12)) {
      case 0:
        return station + "/P";
      case 1:
        return "EA8/" + station;
      case 2:
        return station + "/MM";
      case 3:
        return station + "/" + std::to_string(Below(10));
      case 4:
        return station + "/";
      default:
        return station;
    }
  }

  Qso Contact() {
    Qso q;
    q.Call = Call();
    q.Date = DayNumberOf(1 + Below(28), 1 + Below(12), 2018 + Below(7));
    q.Time = std::to_string(1000 + Below(1300));
    q.Band = Pick(kBands);
    const auto& mode = Pick(kModes);
    q.Mode = mode[0];
    q.Submode = mode[1];
    if (Below(6) == 0) q.Dxcc = std::to_string(Pick({230, 206, 291, 0, 999}));
    if (Below(3) == 0) q.Fields.push_back({"STATE", Pick({"NY", "ny", " CA", "VA", ""})});
    if (Below(2) == 0) {
      q.Fields.push_back({"GRIDSQUARE", std::string("JO") + char('0' + Below(10)) +
                                            char('0' + Below(10)) + char('a' + Below(24)) +
                                            char('a' + Below(24))});
    }
    if (Below(4) == 0) q.Fields.push_back({"CQZ", std::to_string(Below(45))});
    if (Below(3) == 0) q.Fields.push_back({"LOTW_QSL_RCVD", Pick({"Y", "N", "V"})});
    if (Below(5) == 0) q.Fields.push_back({"QSL_RCVD", Pick({"Y", "y", "R"})});
    if (Below(9) == 0) q.Fields.push_back({"EQSL_QSL_RCVD", "Y"});
    // A field twice: the first one is the contact's (as Qso::Field finds it).
    if (Below(10) == 0) q.Fields.push_back({"LOTW_QSL_RCVD", Pick({"Y", "N"})});
    if (Below(10) == 0) q.Fields.push_back({"CQZ", std::to_string(Below(45))});
    if (Below(10) == 0) q.Fields.push_back({Pick({"CONT", "ITUZ"}), Pick({"EU", "af", "28", "x"})});
    return q;
  }

  AwardRule Rule(const std::vector<Qso>& log) {
    AwardRule r;
    r.Number = 1 + Below(99999);
    const int items = Below(5);
    for (int i = 0; i < items; ++i) {
      if (Below(5) == 0) {
        const std::string& call = log[size_t(Below(int(log.size())))].Call;
        r.Prefixes.push_back("=" + (Below(2) == 0 ? call : call.substr(0, call.find('/'))));
      } else {
        r.Prefixes.push_back(Pick(kPrefixes));
      }
    }
    if (Below(6) == 0) r.Prefixes.push_back("*");
    for (int i = Below(4) == 0 ? 1 + Below(3) : 0; i > 0; --i) r.Bands.push_back(Pick(kBands));
    if (Below(4) == 0) r.Modes = {Pick({"PHONE", "CW", "DATA", "SSB", "USB", "MFSK", "FT4"})};
    if (Below(3) == 0) r.From = DayNumberOf(1, 1 + Below(12), 2018 + Below(7));
    if (Below(3) == 0) r.To = DayNumberOf(28, 1 + Below(12), 2019 + Below(6));
    EXPECT_TRUE(ParseUnit(Pick(kUnits), r).Ok());
    r.PerBand = Below(3) == 0;
    r.PerModeGroup = Below(3) == 0;
    if (Below(5) == 0) r.Dxcc = {Pick({230, 206, 29, 291}), Pick({281, 209, 0})};
    if (Below(3) == 0) r.Qsl = uint8_t(1 + Below(15));
    return r;
  }

 private:
  std::mt19937 rng_;
};

void ExpectSameFigures(const LoadedLog& log, const AwardRule& rule) {
  SCOPED_TRACE(FormatRuleLine(rule));
  const AwardAnswer fast = log.Answer(rule);
  const AwardAnswer walked = log.Explain(rule).Answer;
  EXPECT_EQ(fast.Worked, walked.Worked);
  EXPECT_EQ(fast.Confirmed, walked.Confirmed);
  EXPECT_EQ(fast.NeedsQsl, walked.NeedsQsl);
}

TEST(CountDiff, FastFiguresEqualTheContactByContactWalk) {
  CountryFile cty;
  ASSERT_TRUE(cty.Load(kCty).Ok());
  for (const uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Generator g(seed);
    std::vector<Qso> qsos;
    for (int i = 0; i < 6000; ++i) qsos.push_back(g.Contact());
    LoadedLog log;
    log.Assign(qsos, seed == 3 ? nullptr : &cty);
    for (int i = 0; i < 400; ++i) ExpectSameFigures(log, g.Rule(log.Qsos()));
  }
}

// The columns the counting reads against the contacts themselves: each contact's place as
// PlaceOfQso gives it, its confirmations as Qso::Confirmed tells them (a field given twice counts
// by its first), and the entity's name of the country file.
TEST(CountDiff, ColumnsHoldWhatEachContactSays) {
  CountryFile cty;
  ASSERT_TRUE(cty.Load(kCty).Ok());
  Generator g(21);
  std::vector<Qso> qsos;
  for (int i = 0; i < 3000; ++i) qsos.push_back(g.Contact());
  const CountryFile* const files[] = {&cty, nullptr};
  for (const CountryFile* file : files) {
    LoadedLog log;
    log.Assign(qsos, file);
    AwardRule every;
    ASSERT_TRUE(ParseRuleLine("1;*;;;;N;;qso;;;any", every).Ok());
    const Explanation x = log.Explain(every);
    ASSERT_EQ(x.Qsos.size(), qsos.size());
    for (const ExplainedQso& e : x.Qsos) {
      const Qso& q = log.Qsos()[e.Index];
      SCOPED_TRACE(q.Call);
      uint8_t qsl = 0;
      for (const QslSource s : kQslSources)
        if (q.Confirmed(s)) qsl |= uint8_t(1u << unsigned(s));
      EXPECT_EQ(e.QslBy, qsl);
      const QsoPlace p = PlaceOfQso(q, file);
      EXPECT_EQ(log.DxccOf(e.Index), p.Dxcc > 0 && p.Dxcc < 1000 ? p.Dxcc : 0);
      EXPECT_EQ(log.ContOf(e.Index), p.Cont);
      EXPECT_EQ(log.CqZoneOf(e.Index), p.CqZone);
      EXPECT_EQ(log.ItuZoneOf(e.Index), p.ItuZone);
      if (file != nullptr && p.Dxcc > 0) {
        EXPECT_EQ(log.EntityName(p.Dxcc), p.Name);
      }
    }
  }
}

// The columns' stations and prefix parts, sorted for lookup, against the calls themselves: every
// station counted once, and a long station (alike in its first eight characters to others) found
// as an exact item and as a prefix item.
TEST(CountDiff, StationsAndPrefixPartsFoundAsTheCallsSay) {
  Generator g(5);
  std::vector<Qso> qsos;
  for (int i = 0; i < 3000; ++i) qsos.push_back(g.Contact());
  LoadedLog log;
  log.Assign(qsos);
  AwardRule byCall;
  ASSERT_TRUE(ParseRuleLine("1;*;;;;N;;call;;;any", byCall).Ok());
  std::set<std::string> stations;
  for (const Qso& q : qsos) stations.insert(StationOf(q.Call));
  EXPECT_EQ(log.Answer(byCall).Worked, stations.size());
  size_t tried = 0;
  for (const std::string& station : stations) {
    if (station.size() <= 8 || ++tried > 40) continue;
    SCOPED_TRACE(station);
    size_t same = 0, starting = 0;
    for (const Qso& q : qsos) {
      same += StationOf(q.Call) == station;
      starting += PrefixPartOf(q.Call).compare(0, station.size(), station) == 0;
    }
    AwardRule exact, prefix;
    ASSERT_TRUE(ParseRuleLine("1;=" + station + ";;;;N;;qso;;;any", exact).Ok());
    ASSERT_TRUE(ParseRuleLine("1;" + station + ";;;;N;;qso;;;any", prefix).Ok());
    EXPECT_EQ(log.Answer(exact).Worked, same);
    EXPECT_EQ(log.Answer(prefix).Worked, starting);
  }
  EXPECT_GT(tried, 10u);
}

// Stations and a field's values per band and mode group: more keys than are marked directly.
TEST(CountDiff, DenselyNumberedKeysCountAsTheWalk) {
  CountryFile cty;
  ASSERT_TRUE(cty.Load(kCty).Ok());
  Generator g(7);
  std::vector<Qso> qsos;
  for (int i = 0; i < 8000; ++i) qsos.push_back(g.Contact());
  LoadedLog log;
  log.Assign(qsos, &cty);
  for (const char* line :
       {"1;*;;;;N;;call;band,mode", "1;*;;;;N;;GRIDSQUARE;band,mode;;lotw",
        "1;D,EA;;;01.06.2019;N;;call;band,mode;;any", "1;*;20m,40m;;;N;;GRIDSQUARE;band,mode"}) {
    AwardRule rule;
    ASSERT_TRUE(ParseRuleLine(line, rule).Ok()) << line;
    ExpectSameFigures(log, rule);
  }
}

// Many rules at once: every rule four times over (other dates, other bands), so that their
// stretches are summed up, and some awards with marks. A second batch of new rules reads the
// summaries the first one made, then each rule alone must still count as the walk does.
TEST(CountDiff, ManyRulesAtOnceCountAsEachAlone) {
  CountryFile cty;
  ASSERT_TRUE(cty.Load(kCty).Ok());
  for (const uint32_t seed : {11u, 12u}) {
    SCOPED_TRACE(seed);
    Generator g(seed);
    std::vector<Qso> qsos;
    for (int i = 0; i < 6000; ++i) qsos.push_back(g.Contact());
    LoadedLog log;
    log.Assign(qsos, seed == 12 ? nullptr : &cty);
    AwardMarks marks;
    for (int i = 0; i < 300; ++i) {
      const Qso& q = log.Qsos()[size_t(g.Below(int(qsos.size())))];
      marks.Set(
          MarkOf(1 + g.Below(6), q, g.Below(2) == 0 ? QsoMark::kBlocked : QsoMark::kSubmitted));
    }
    log.SetMarks(marks);
    for (int batch = 0; batch < 2; ++batch) {
      std::vector<AwardRule> rules;
      for (int i = 0; i < 150; ++i) {
        AwardRule r = g.Rule(log.Qsos());
        r.Number = 1 + g.Below(40);  // awards 1 to 6 have marks
        for (int copy = 0; copy < 4; ++copy) {
          if (copy == 1) r.From = DayNumberOf(1, 1 + g.Below(12), 2018 + g.Below(7)), r.To = -1;
          if (copy == 2) r.To = DayNumberOf(15, 1 + g.Below(12), 2018 + g.Below(7));
          if (copy == 3) r.Bands = {g.Pick(kBands)};
          rules.push_back(r);
        }
      }
      const std::vector<AwardAnswer> many = log.Answers(rules);
      ASSERT_EQ(many.size(), rules.size());
      for (size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(FormatRuleLine(rules[i]));
        const Explanation walked = log.Explain(rules[i]);
        EXPECT_EQ(many[i].Worked, walked.Answer.Worked);
        EXPECT_EQ(many[i].Confirmed, walked.Answer.Confirmed);
        EXPECT_EQ(many[i].NeedsQsl, walked.Answer.NeedsQsl);
        EXPECT_EQ(many[i].Submitted, walked.Answer.Submitted);
        EXPECT_EQ(many[i].Submitted, log.Answer(rules[i]).Submitted);
      }
    }
    for (int i = 0; i < 100; ++i) ExpectSameFigures(log, g.Rule(log.Qsos()));
  }
}

// The answers are handed on in the order given, each once, and the counting stops when told: for
// a few rules (one thread) and for many (counted by two threads).
TEST(CountDiff, AnswerEachHandsOnInOrderAndStopsWhenTold) {
  Generator g(5);
  std::vector<Qso> qsos;
  for (int i = 0; i < 500; ++i) qsos.push_back(g.Contact());
  LoadedLog log;
  log.Assign(qsos);
  for (const size_t count : {size_t{20}, size_t{400}}) {
    for (const size_t stopAt : {size_t{7}, count}) {
      SCOPED_TRACE(std::to_string(count) + " rules, stop after " + std::to_string(stopAt));
      std::vector<AwardRule> rules;
      for (size_t i = 0; i < count; ++i) rules.push_back(g.Rule(log.Qsos()));
      std::vector<const AwardRule*> list;
      for (const AwardRule& r : rules) list.push_back(&r);
      std::vector<size_t> seen, expected;
      std::vector<AwardAnswer> answers;
      log.AnswerEach(list, [&](size_t i, const AwardAnswer& a) {
        seen.push_back(i);
        answers.push_back(a);
        return seen.size() < stopAt;
      });
      for (size_t i = 0; i < stopAt; ++i) expected.push_back(i);
      EXPECT_EQ(seen, expected);
      for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].Worked, log.Answer(rules[i]).Worked) << FormatRuleLine(rules[i]);
      }
    }
  }
}

}  // namespace countdiff_test
