#include "userlog/counting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/awardsheet.h"
#include "engine/dateconv.h"
#include "tests/app/appfixture.h"
#include "userlog/logimport.h"
#include "userlog/sheetrows.h"

namespace {

Qso Contact(const char* call, int y, int m, int d, const char* time, const char* band,
            const char* mode, const char* submode = "") {
  Qso q;
  q.Call = call;
  q.Date = DayNumberOf(d, m, y);
  q.Time = time;
  q.Band = band;
  q.Mode = mode;
  q.Submode = submode;
  q.RstSent = "59";
  q.RstRcvd = "57";
  return q;
}

// A small log, not in date order.
std::vector<Qso> SmallLog() {
  return {Contact("DL1ABC", 2024, 3, 15, "1304", "20m", "SSB", "USB"),
          Contact("DL1ABC/P", 2024, 3, 16, "0800", "40m", "CW"),
          Contact("DA0XYZ", 2019, 12, 31, "1200", "20m", "CW"),
          Contact("EA8/DL2XX/P", 2022, 1, 1, "0000", "10m", "FT8"),
          Contact("OE3XYZ", 2023, 12, 31, "2359", "40m", "CW"),
          Contact("DK5AB", 2024, 1, 1, "1000", "80m", "MFSK", "FT4")};
}

std::string Calls(const std::vector<Qso>& qsos) {
  std::string out;
  for (const Qso& q : qsos) out += (out.empty() ? "" : " ") + q.Call;
  return out;
}

AwardRecord Award(int32_t number, const char* prefix, const char* needed = "") {
  AwardRecord a;
  a.SetInt(diplom::DipNr, number);
  a.Set(diplom::DPrefix, prefix);
  a.Set(diplom::Punktziel, needed);
  a.Set(diplom::DName, "Testdiplom");
  return a;
}

AwardRule Rule(const char* prefixes, const char* bands, const char* modes, int32_t from,
               bool once) {
  AwardRule r;
  r.Number = 1;
  EXPECT_TRUE(ParsePrefixList(prefixes, r.Prefixes).Ok());
  EXPECT_TRUE(ParseBandList(bands, r.Bands).Ok());
  EXPECT_TRUE(ParseModeList(modes, r.Modes).Ok());
  r.From = from;
  r.Unit = once ? CountUnit::kCall : CountUnit::kQso;
  return r;
}

// Prefix, band, mode (or submode), first date and once per station, each on its own and
// together, over one small log; the contacts come in date order.
TEST(Counting, RulesPickTheContactsThatCount) {
  LoadedLog log;
  log.Assign(SmallLog());
  const int32_t y2024 = DayNumberOf(1, 1, 2024);
  const struct {
    AwardRule Rule;
    const char* Calls;
  } cases[] = {
      {Rule("DL", "", "", -1, false), "DL1ABC DL1ABC/P"},
      {Rule("dl, DA,DK", "", "", -1, false), "DA0XYZ DK5AB DL1ABC DL1ABC/P"},
      {Rule("DL,DA,DK", "", "", -1, true), "DA0XYZ DK5AB DL1ABC"},
      {Rule("EA8", "", "", -1, false), "EA8/DL2XX/P"},
      {Rule("*", "20M", "", -1, false), "DA0XYZ DL1ABC"},
      {Rule("", "", "cw", -1, false), "DA0XYZ OE3XYZ DL1ABC/P"},
      {Rule("", "", "FT4", -1, false), "DK5AB"},
      {Rule("", "", "SSB", -1, false), "DL1ABC"},
      {Rule("", "", "", y2024, false), "DK5AB DL1ABC DL1ABC/P"},
      {Rule("D", "20m,40m", "CW,SSB", y2024, true), "DL1ABC"},
      {Rule("OE", "20m", "", -1, false), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Calls(log.Counting(c.Rule)), c.Calls) << FormatRuleLine(c.Rule);
    EXPECT_EQ(log.CountingNumber(c.Rule), log.Counting(c.Rule).size());
  }
}

TEST(Counting, CallPartsForPrefixAndStation) {
  const struct {
    const char* Call;
    const char* Prefix;
    const char* Station;
  } cases[] = {{"DL1ABC", "DL1ABC", "DL1ABC"},
               {"DL1ABC/P", "DL1ABC", "DL1ABC"},
               {"EA8/DL2XX/P", "EA8", "DL2XX"},
               {"DL2XX/EA8", "EA8", "DL2XX"},
               {"W1ABC/4", "W1ABC", "W1ABC"},
               {"OE3XYZ/MM", "OE3XYZ", "OE3XYZ"},
               {"/P", "P", "P"},
               {"ON4ABC/", "ON4ABC", "ON4ABC"},
               {"DL1ABC//P", "DL1ABC", "DL1ABC"}};
  for (const auto& c : cases) {
    EXPECT_EQ(PrefixPartOf(c.Call), c.Prefix) << c.Call;
    EXPECT_EQ(StationOf(c.Call), c.Station) << c.Call;
  }
}

// An award's own rule wins; without one its prefix field makes the rule; with neither there is
// nothing to count by. An own rule without prefixes takes the award's.
TEST(Counting, EffectiveRuleFallsBackToThePrefixField) {
  RuleSet rules;
  AwardRule own;
  own.Number = 7;
  own.Bands = {"20m"};
  rules.Put(own);
  AwardRule r;
  ASSERT_TRUE(EffectiveRule(rules, Award(7, "OE"), r));
  EXPECT_EQ(r.Prefixes, std::vector<std::string>{"OE"});
  EXPECT_EQ(r.Bands, std::vector<std::string>{"20m"});
  ASSERT_TRUE(EffectiveRule(rules, Award(8, "dl"), r));
  EXPECT_EQ(r.Prefixes, std::vector<std::string>{"DL"});
  EXPECT_TRUE(r.Bands.empty());
  EXPECT_FALSE(EffectiveRule(rules, Award(9, ""), r));
  EXPECT_FALSE(EffectiveRule(rules, Award(9, "-"), r));
  // An own rule without prefixes beside a prefix field that is none has nothing to count by:
  // it must not count every call.
  EXPECT_EQ(RuleForAward(rules, Award(7, "D-L"), r),
            LogResult::Fail(LogError::kAwardPrefixUnusable, "7", "D-L"));
  EXPECT_TRUE(RuleForAward(rules, Award(7, ""), r).Ok());
  EXPECT_TRUE(r.Prefixes.empty());
}

TEST(Counting, StandingsSortByHowClose) {
  std::vector<AwardStanding> s = {{1, "a", 5, 100, "", {}},  {2, "b", 9, -1, "", {}},
                                  {3, "c", 50, 100, "", {}}, {4, "d", 30, 20, "", {}},
                                  {5, "e", 10, 20, "", {}},  {6, "f", 0, -1, "", {}}};
  SortByCloseness(s);
  std::string order;
  for (const AwardStanding& a : s) order += std::to_string(a.Number);
  EXPECT_EQ(order, "435126");
  EXPECT_EQ(PointsNeeded(Award(1, "", " 250")), 250);
  EXPECT_EQ(PointsNeeded(Award(1, "", "")), -1);
  EXPECT_EQ(PointsNeeded(Award(1, "", "x")), -1);
}

TEST(Counting, RuleLinesReadBackAndBadOnesAreNamed) {
  const AwardRule r = Rule("DL,DA", "20m,40m", "CW,SSB", DayNumberOf(1, 1, 2020), true);
  EXPECT_EQ(FormatRuleLine(r), "1;DL,DA;20m,40m;CW,SSB;01.01.2020;J");
  AwardRule back;
  ASSERT_TRUE(ParseRuleLine(FormatRuleLine(r), back).Ok());
  EXPECT_EQ(back, r);
  ASSERT_TRUE(ParseRuleLine("2;;;;;", back).Ok());
  EXPECT_TRUE(back.Prefixes.empty());
  EXPECT_EQ(back.From, -1);
  EXPECT_EQ(back.Unit, CountUnit::kQso);
  const std::pair<const char*, LogResult> bad[] = {
      {"x;DL;;;;N", LogResult::Fail(LogError::kRuleNoNumber, "x")},
      {"1;DL;;;32.01.2020;N", LogResult::Fail(LogError::kRuleBadDate, "32.01.2020")},
      {"1;D-L;;;;N", LogResult::Fail(LogError::kRuleBadPrefix, "-")},
      // A letter outside ASCII is named whole: typed in the dialog (UTF-8), written in the file
      // (Windows-1252), or a byte that begins a UTF-8 sequence without its end.
      {"1;D\xC3\x9CL;;;;N", LogResult::Fail(LogError::kRuleBadPrefix, "\xC3\x9C")},
      {"1;D\xDCL;;;;N", LogResult::Fail(LogError::kRuleBadPrefix, "\xC3\x9C")},
      {"1;DL\xC3;;;;N", LogResult::Fail(LogError::kRuleBadPrefix, "\xC3\x83")},
      {"1;DL;2?m;;;N", LogResult::Fail(LogError::kRuleBadBand, "?")},
      {"1;DL;;C+W;;N", LogResult::Fail(LogError::kRuleBadMode, "+")},
      {"1;DL;;;;vielleicht", LogResult::Fail(LogError::kRuleBadOnce, "vielleicht")},
      {"1;DL;20m;CW;01.01.2020;N;;;;;;mehr", LogResult::Fail(LogError::kRuleFieldCount)},
      {"1;DL;20m;CW;01.01.2020;N;mehr", LogResult::Fail(LogError::kRuleBadDate, "mehr")},
      {"1;DL;20m", LogResult::Fail(LogError::kRuleFieldCount)},
      {"99999999999;;;;;", LogResult::Fail(LogError::kRuleNoNumber, "99999999999")},
  };
  for (const auto& [line, result] : bad) EXPECT_EQ(ParseRuleLine(line, back), result) << line;
}

class RuleFileTest : public AppTest {};

// The rules file is written whole with its comment header, read back equal, and a damaged line
// is named by its number and never written over.
TEST_F(RuleFileTest, WrittenWholeReadBackAndDamageNamed) {
  RuleSet rules;
  ASSERT_TRUE(rules.Load().Ok());  // no file: no rules
  EXPECT_TRUE(rules.Rules().empty());
  rules.Put(Rule("DL", "", "CW", -1, true));
  AwardRule second = Rule("", "20m", "", DayNumberOf(2, 3, 2021), false);
  second.Number = 12;
  rules.Put(second);
  ASSERT_TRUE(rules.Save().Ok());
  const std::string text = Content("Zaehlregeln.txt");
  EXPECT_NE(text.find("\r\n1;DL;;CW;;J\r\n12;;20m;;02.03.2021;N\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("# Z\xE4hlregeln", 0), 0u);
  RuleSet back;
  ASSERT_TRUE(back.Load().Ok());
  EXPECT_EQ(back.Rules(), rules.Rules());

  Put("Zaehlregeln.txt", text + "13;DL;;;1.1.2020;N\r\n");
  EXPECT_EQ(back.Load(),
            LogResult::Fail(LogError::kRuleBadDate, "1.1.2020").At("Zaehlregeln.txt", 7));
  EXPECT_TRUE(back.Rules().empty());
  Put("Zaehlregeln.txt", text + "12;DL;;;;N\r\n");
  EXPECT_EQ(back.Load(), LogResult::Fail(LogError::kRuleTwice, "12").At("Zaehlregeln.txt", 7));

  // A file put in another order by hand is read in the order of the numbers, each one found.
  Put("Zaehlregeln.txt", text + "5;OE;;;;N\r\n");
  ASSERT_TRUE(back.Load().Ok());
  std::vector<int32_t> numbers;
  for (const AwardRule& r : back.Rules()) numbers.push_back(r.Number);
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 5, 12}));
  ASSERT_NE(back.Find(5), nullptr);
  EXPECT_EQ(back.Find(5)->Prefixes, std::vector<std::string>{"OE"});
}

// The sheet's QSO table holds the contacts that count, then empty rows up to the given number.
TEST(Counting, SheetTableHoldsTheContacts) {
  LoadedLog log;
  log.Assign(SmallLog());
  std::vector<SheetQsoRow> rows;
  for (const Qso& q : log.Counting(Rule("DL", "", "", -1, false))) rows.push_back(SheetRowOf(q));
  const AwardRecord a = Award(1, "DL");
  const std::string h = AwardSheetHtml(a, "", "", 3, rows);
  EXPECT_NE(h.find("<tr><td>DL1ABC</td><td>15.03.2024</td><td>13:04</td><td>20m</td>"
                   "<td>SSB (USB)</td><td>59/57</td></tr>"),
            std::string::npos)
      << h;
  EXPECT_NE(h.find("<tr><td>DL1ABC/P</td><td>16.03.2024</td><td>08:00</td><td>40m</td>"
                   "<td>CW</td><td>59/57</td></tr>\n<tr><td>&nbsp;</td>"),
            std::string::npos);
  size_t empty = 0;
  for (size_t at = h.find("<td>&nbsp;"); at != std::string::npos;
       at = h.find("<td>&nbsp;", at + 1)) {
    ++empty;
  }
  EXPECT_EQ(empty, 1u);
}

class SheetFromLogTest : public AppTest {};

// The sheet of an award reads the rules file and the log; one that cannot be read is named.
TEST_F(SheetFromLogTest, SheetTakesTheLogAndTellsAnUnreadableRulesFile) {
  ASSERT_TRUE(ImportLog(std::string(ADIF_DIR) + "/utf8.adx").Result.Ok());
  std::string html;
  ASSERT_TRUE(AwardSheetWithLog(Award(5, "OE"), html).Ok());
  EXPECT_NE(html.find("<td>OE3XYZ</td>"), std::string::npos);
  EXPECT_EQ(html.find("<td>DL1ABC</td>"), std::string::npos);
  ASSERT_TRUE(AwardSheetWithLog(Award(6, ""), html).Ok());
  EXPECT_EQ(html.find("<td>OE3XYZ</td>"), std::string::npos);
  ASSERT_EQ(mkdir("Zaehlregeln.txt", 0755), 0);
  EXPECT_EQ(AwardSheetWithLog(Award(5, "OE"), html),
            LogResult::Fail(LogError::kFileUnreadable).At("Zaehlregeln.txt"));
}

}  // namespace
