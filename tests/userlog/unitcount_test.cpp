// Counting by units (entities, continents, zones, fields, stations), per band and mode group,
// within dates, with confirmations; the explanation of each contact; the rules file of the
// six-field form read and counted as it always was; a real log's distinct units.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/awardsheet.h"
#include "engine/dateconv.h"
#include "tests/app/appfixture.h"
#include "tests/userlog/handmadecty.h"
#include "userlog/adif.h"
#include "userlog/counting.h"
#include "userlog/countryfile.h"
#include "userlog/modegroup.h"
#include "userlog/sheetrows.h"

#ifndef ENTITY_LOGS_DIR
// A relative folder, so the real logs are found only when the tests run from the folder that holds
// tests/; a build can point elsewhere by defining ENTITY_LOGS_DIR.
#define ENTITY_LOGS_DIR "tests/userlog/logs"
#endif
#ifndef RULES_DIR
#define RULES_DIR "tests/userlog/rules"
#endif

namespace unitcount_test {

// The entities of the small log below.
const CountryFile& Cty() {
  // The entity numbers, continents and zones in the comments of SmallLog below come from this
  // country file, so changing it changes the hand-counted answers.
  return HandMadeCty();
}

// The month comes before the day here, while DayNumberOf takes the day first: Contact(..., 3, 5,
// ...) is 5 March 2024.
Qso Contact(const char* call, int m, int d, const char* band, const char* mode, const char* submode,
            std::vector<AdifField> fields = {}) {
  Qso q;
  q.Call = call;
  q.Date = DayNumberOf(d, m, 2024);
  q.Time = "1200";
  q.Band = band;
  q.Mode = mode;
  q.Submode = submode;
  // Empty unless given, so a contact without fields has no confirmation and no field-based unit.
  q.Fields = std::move(fields);
  return q;
}

// Eleven contacts; what each gives is in the comments, the answers below are counted by hand.
std::vector<Qso> SmallLog() {
  const AdifField card{"QSL_RCVD", "Y"}, lotw{"LOTW_QSL_RCVD", "Y"}, eqsl{"EQSL_QSL_RCVD", "Y"};
  // The order matters: the explanation's verdicts are expected in log order, and Counting gives
  // the first contact that qualifies for each unit, so reordering these contacts changes expected
  // strings below.
  return {
      Contact("DL1ABC", 1, 10, "20m", "SSB", "USB", {card}),  // 1 230 EU 14 28
      Contact("DL1ABC/P", 2, 1, "40m", "CW", "", {lotw}),     // 2 230
      Contact("DK5AB", 3, 1, "20m", "FT8", ""),               // 3 230
      Contact("OE3XYZ", 3, 5, "20m", "CW", "",                // 4 206 EU 15 28
              {eqsl, {"GRIDSQUARE", "jn88ab"}}),
      Contact("EA8/DL2XX/P", 4, 1, "10m", "MFSK", "FT4", {lotw}),  // 5 29 AF 33 36
      Contact("W1AW/7", 5, 1, "20m", "SSB", ""),                   // 6 291 NA 5 8
      Contact(
          "KO4ABC", 6, 1, "20m", "FT8", "",  // 7 291 (its fields)
          {{"DXCC", "291"}, {"CONT", "NA"}, {"CQZ", "05"}, {"ITUZ", "8"}, {"STATE", "VA"}, card}),
      Contact("DL3KVB/MM", 6, 2, "20m", "SSB", ""),  // 8 no entity
      Contact("N0XYZ", 7, 1, "40m", "CW", "",        // 9 291
              {{"STATE", "co"}, {"GRIDSQUARE", "DM79"}, lotw}),
      Contact("ON4ABC/", 7, 2, "20m", "USB", ""),    // 10 209 EU 14 27
      Contact("DL1ABC", 8, 1, "20m", "SSB", "USB"),  // 11 230
  };
}

// EXPECT rather than ASSERT, so a line that does not parse is reported and the loop goes on with a
// default rule.
AwardRule Rule(const char* line) {
  AwardRule r;
  EXPECT_TRUE(ParseRuleLine(line, r).Ok()) << line;
  return r;
}

// The answer for each unit, per band and mode group, date window, mode and confirmation choice.
TEST(UnitCount, SmallLogAnswersAsCountedByHand) {
  LoadedLog log;
  log.Assign(SmallLog(), &Cty());
  // Worked example for "1;*;;;;N;;dxcc;;;card": five entities are worked (230, 206, 29, 291, 209),
  // only 230 (DL1ABC) and 291 (KO4ABC) have a card, so confirmed and counted are 2; without a
  // source choice, as in "1;*;;;;N;;dxcc", confirmed is 4 (eqsl and lotw count too) and counted
  // equals worked, 5.
  const struct {
    const char* Line;
    size_t Worked, Confirmed, Counted;
  } cases[] = {
      {"1;*;;;;N", 11, 6, 11},
      {"1;*;;;;J", 9, 5, 9},
      {"1;*;;;;N;;call", 9, 5, 9},
      {"1;*;;;;N;;dxcc", 5, 4, 5},
      {"1;*;;;;N;;dxcc;;;card", 5, 2, 2},
      {"1;*;;;;N;;dxcc;;;lotw,eqsl", 5, 4, 4},
      {"1;*;;;;N;;dxcc;;;any", 5, 4, 4},
      {"1;*;;;;N;;cont", 3, 3, 3},
      {"1;*;;;;N;;cqz", 4, 4, 4},
      {"1;*;;;;N;;ituz", 4, 3, 4},
      {"1;*;;;;N;;STATE", 2, 2, 2},
      {"1;*;;;;N;;gridsquare:2", 2, 2, 2},
      {"1;*;;;;N;;GRIDSQUARE", 2, 2, 2},
      {"1;*;;;;N;;dxcc;band", 7, 6, 7},
      {"1;*;;;;N;;dxcc;mode", 9, 6, 9},
      {"1;*;;;;N;;dxcc;band,mode", 9, 6, 9},
      {"1;*;;;01.03.2024;N;30.06.2024;dxcc", 4, 3, 4},
      {"1;*;;;;N;01.03.2024;qso", 3, 2, 3},
      {"1;*;;DATA;;N", 3, 2, 3},
      {"1;*;;PHONE;;N", 5, 1, 5},
      {"1;*;;CW;;N;;dxcc", 3, 3, 3},
      {"1;*;;SSB;;N", 5, 1, 5},
      {"1;*;;USB;;N", 3, 1, 3},
      {"1;*;;FT4,mfsk;;N", 1, 1, 1},
      {"1;*;;;;N;;;;291,29", 4, 3, 4},
      {"1;*;;;;N;;cont;;291,29", 2, 2, 2},
      {"1;=DL1ABC;;;;N", 3, 2, 3},
      {"1;=DL1ABC/P;;;;N", 1, 1, 1},
      {"1;=DL1AB,=KO4ABC;;;;N", 1, 1, 1},
      {"1;DL;;;;N", 4, 2, 4},
      {"1;ON;;;;N", 1, 0, 1},
      {"1;DL,DK;20m;;;N;;dxcc;;;card", 1, 1, 1},
  };
  for (const auto& c : cases) {
    // Each failure names the rule line it came from.
    SCOPED_TRACE(c.Line);
    const AwardRule rule = Rule(c.Line);
    const AwardAnswer a = log.Answer(rule);
    EXPECT_EQ(a.Worked, c.Worked);
    EXPECT_EQ(a.Confirmed, c.Confirmed);
    EXPECT_EQ(a.Counted(), c.Counted);
    // The explanation walks the contacts its own way: its figures and its counting contacts must
    // be the same.
    const Explanation x = log.Explain(rule);
    EXPECT_EQ(x.Answer.Worked, a.Worked);
    EXPECT_EQ(x.Answer.Confirmed, a.Confirmed);
    EXPECT_EQ(log.Counting(rule).size(), a.Counted());
  }
}

// One line per explained contact: call, unit in brackets, English verdict; e.Index is a position
// in log.Qsos().
std::string Verdicts(const LoadedLog& log, const std::vector<ExplainedQso>& qsos) {
  std::string out;
  for (const ExplainedQso& e : qsos) {
    out += log.Qsos()[e.Index].Call + " [" + e.Unit + "] " +
           std::string(VerdictText(e.Verdict, LogLanguage::kEnglish)) + "\n";
  }
  return out;
}

// Every contact the calls take, with its unit and why; the units worked but not confirmed.
TEST(UnitCount, ExplanationSaysWhyEachContactCountsOrNot) {
  LoadedLog log;
  log.Assign(SmallLog(), &Cty());
  // With the window 1 February to 30 June, DL1ABC of 10 January falls before it, and everything
  // from 1 July after it; only KO4ABC has a card inside.
  const Explanation x = log.Explain(Rule("1;*;;;01.02.2024;N;30.06.2024;dxcc;;;card"));
  EXPECT_EQ(Verdicts(log, x.Qsos),
            "DL1ABC [230 Fed. Rep. of Germany] before the first date\n"
            "DL1ABC/P [230 Fed. Rep. of Germany] not confirmed\n"
            "DK5AB [230 Fed. Rep. of Germany] not confirmed\n"
            "OE3XYZ [206 Austria] not confirmed\n"
            "EA8/DL2XX/P [29 Canary Islands] not confirmed\n"
            "W1AW/7 [291 United States] not confirmed\n"
            "KO4ABC [291 United States] counts\n"
            "DL3KVB/MM [] no entity\n"
            "N0XYZ [291 United States] after the last date\n"
            "ON4ABC/ [209 Belgium] after the last date\n"
            "DL1ABC [230 Fed. Rep. of Germany] after the last date\n");
  // One contact per unworked-out unit: 230 appears once, through DL1ABC/P, the first in-window
  // contact of it, though DK5AB is also unconfirmed; 291 is absent because KO4ABC confirms it.
  EXPECT_EQ(Verdicts(log, x.Unconfirmed),
            "DL1ABC/P [230 Fed. Rep. of Germany] not confirmed\n"
            "OE3XYZ [206 Austria] not confirmed\n"
            "EA8/DL2XX/P [29 Canary Islands] not confirmed\n");
  // QslBy is a bit mask with one bit per QslSource; KO4ABC is the seventh explained contact and
  // confirmed by card.
  EXPECT_EQ(x.Qsos[6].QslBy, 1u << unsigned(QslSource::kCard));

  // Only contacts the prefixes DL, W, N take appear; per band the unit text starts with the band,
  // and the second 20m DL1ABC finds 20m 230 already counted.
  const Explanation perBand = log.Explain(Rule("1;DL,W,N;20m,40m;PHONE,CW;;N;;dxcc;band;;-"));
  EXPECT_EQ(Verdicts(log, perBand.Qsos),
            "DL1ABC [20m 230 Fed. Rep. of Germany] counts\n"
            "DL1ABC/P [40m 230 Fed. Rep. of Germany] counts\n"
            "W1AW/7 [20m 291 United States] counts\n"
            "DL3KVB/MM [] no entity\n"
            "N0XYZ [40m 291 United States] counts\n"
            "DL1ABC [20m 230 Fed. Rep. of Germany] unit already counted\n");
  const Explanation states = log.Explain(Rule("1;*;10m,20m;;;N;;STATE;;291"));
  // rfind with position 0 tests that the text starts with these three lines.
  EXPECT_EQ(Verdicts(log, states.Qsos)
                .rfind("DL1ABC [] entity not in the list\n"
                       "DL1ABC/P [] other band\n"
                       "DK5AB [] entity not in the list\n",
                       0),
            0u);
  EXPECT_NE(Verdicts(log, states.Qsos).find("W1AW/7 [] field empty\nKO4ABC [VA] counts\n"),
            std::string::npos);
}

// The rule counting confirmed units gives for each the first confirmed contact; worked contacts
// are enough for one without.
TEST(UnitCount, CountingGivesOneContactPerUnit) {
  LoadedLog log;
  log.Assign(SmallLog(), &Cty());
  // Joins the calls of the counting contacts, each followed by a space.
  const auto calls = [&](const char* line) {
    std::string out;
    for (const Qso& q : log.Counting(Rule(line))) out += q.Call + " ";
    return out;
  };
  EXPECT_EQ(calls("1;*;;;;N;;dxcc;;;card"), "DL1ABC KO4ABC ");
  EXPECT_EQ(calls("1;*;;;;N;;dxcc"), "DL1ABC OE3XYZ EA8/DL2XX/P W1AW/7 ON4ABC/ ");
  // Worked example: per continent with LoTW, EU counts by DL1ABC/P, AF by EA8/DL2XX/P and NA by
  // N0XYZ, the first LoTW-confirmed contact of each; DL1ABC has only a card.
  EXPECT_EQ(calls("1;*;;;;N;;cont;;;lotw"), "DL1ABC/P EA8/DL2XX/P N0XYZ ");
}

// The sheet of an award of confirmed units lists the contact each unit counts by, with the unit
// and the confirming source, in two further columns; one without confirmations has none.
TEST(UnitCount, SheetListsTheConfirmedContactOfEachUnit) {
  LoadedLog log;
  log.Assign(SmallLog(), &Cty());
  // Either source will do: EU counts by DL1ABC's card, which comes before the LoTW of DL1ABC/P,
  // and NA by KO4ABC, since W1AW/7 has no confirmation.
  std::vector<SheetQsoRow> rows = SheetRowsOf(log, Rule("1;*;;;;N;;cont;;;lotw,card"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Call + "|" + rows[0].Unit + "|" + rows[0].Qsl, "DL1ABC|EU|QSL-Karte");
  EXPECT_EQ(rows[1].Call + "|" + rows[1].Unit + "|" + rows[1].Qsl, "EA8/DL2XX/P|AF|LoTW");
  EXPECT_EQ(rows[2].Call + "|" + rows[2].Unit + "|" + rows[2].Qsl, "KO4ABC|NA|QSL-Karte");
  AwardRecord a;
  a.SetInt(diplom::DipNr, 1);
  // The expected text shows KO4ABC's row followed by one empty row, the table filled to four rows
  // for three contacts.
  const std::string h = AwardSheetHtml(a, "", "", 4, rows);
  EXPECT_NE(h.find("<td>KO4ABC</td><td>01.06.2024</td><td>12:00</td><td>20m</td><td>FT8</td>"
                   "<td></td><td>NA</td><td>QSL-Karte</td></tr>\n<tr><td>&nbsp;</td><td></td>"
                   "<td></td><td></td><td></td><td></td><td></td><td></td></tr>"),
            std::string::npos)
      << h;
  // Without confirmations the rows carry neither unit nor source, and the sheet gets no header
  // cell starting with z.
  rows = SheetRowsOf(log, Rule("1;*;;;;N;;cont"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Unit + rows[0].Qsl, "");
  EXPECT_EQ(AwardSheetHtml(a, "", "", 4, rows).find("<th>z"), std::string::npos);
}

// An item matches the mode, the submode, the parent mode (SSB for USB) or a group (PHONE, DATA,
// IMAGE); one submode never matches a sibling, as FT8 against MFSK/FT4, and an empty mode matches
// no group.
TEST(UnitCount, ModesMatchModeSubmodeParentAndGroup) {
  const struct {
    const char* Item;
    const char* Mode;
    const char* Submode;
    bool Matches;
  } cases[] = {
      {"SSB", "SSB", "USB", true},   {"USB", "SSB", "USB", true},
      {"SSB", "USB", "", true},      {"LSB", "SSB", "USB", false},
      {"PHONE", "AM", "", true},     {"PHONE", "DIGITALVOICE", "DMR", true},
      {"PHONE", "FT8", "", false},   {"DATA", "FT8", "", true},
      {"DATA", "MFSK", "FT4", true}, {"DATA", "PSK31", "", true},
      {"PSK", "PSK31", "", true},    {"DATA", "RTTY", "", true},
      {"DATA", "CW", "", false},     {"CW", "CW", "PCW", true},
      {"CW", "PCW", "", true},       {"DATA", "SSTV", "", false},
      {"IMAGE", "SSTV", "", true},   {"DATA", "", "", false},
      {"FT8", "MFSK", "FT4", false}, {"MFSK", "JS8", "", true},
      {"JT65", "JT65B", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ModeItemMatches(c.Item, c.Mode, c.Submode), c.Matches)
        << c.Item << " " << c.Mode << "/" << c.Submode;
  }
}

// The new fields read back equal, an old line stays in its six fields, bad values are named.
TEST(UnitCount, NewRuleFieldsReadBackAndBadOnesAreNamed) {
  // Each line must come back unchanged from FormatRuleLine, the six-field lines included, so no
  // empty trailing fields are added.
  for (const char* line : {"7;DL,=DL0ABC/P;20m;DATA;01.01.2020;N;31.12.2024;GRIDSQUARE:4;band,mode;"
                           "230,281;card,lotw",
                           "7;*;;;;N;;dxcc;;;any", "7;*;;;;J", "7;;;;;N;;cqz;mode", "8;;;;;N"}) {
    AwardRule r;
    ASSERT_TRUE(ParseRuleLine(line, r).Ok()) << line;
    EXPECT_EQ(FormatRuleLine(r), line);
  }
  AwardRule r;
  // Counting each station once is written in the six-field form with J, whatever the spelling that
  // was read; a "-" source list is dropped.
  ASSERT_TRUE(ParseRuleLine("7;*;;;;N;;call", r).Ok());
  EXPECT_EQ(FormatRuleLine(r), "7;*;;;;J");
  ASSERT_TRUE(ParseRuleLine("7;*;;;;j;;CALL;;;-", r).Ok());
  EXPECT_EQ(FormatRuleLine(r), "7;*;;;;J");
  // Each failure carries the offending part of the line, so the message can name it; STATE:0 and
  // dxcc:4 both fail as a bad unit.
  const std::pair<const char*, LogResult> bad[] = {
      {"1;*;;;;N;;dxcc:4", LogResult::Fail(LogError::kRuleBadUnit, "dxcc:4")},
      {"1;*;;;;N;;STATE:0", LogResult::Fail(LogError::kRuleBadUnit, "STATE:0")},
      {"1;*;;;;N;;ST-ATE", LogResult::Fail(LogError::kRuleBadUnit, "ST-ATE")},
      {"1;*;;;;J;;dxcc", LogResult::Fail(LogError::kRuleOnceAndUnit, "dxcc")},
      {"1;*;;;;N;;dxcc;year", LogResult::Fail(LogError::kRuleBadSlots, "year")},
      {"1;*;;;;N;;dxcc;;0", LogResult::Fail(LogError::kRuleBadDxcc, "0")},
      {"1;*;;;;N;;dxcc;;1000", LogResult::Fail(LogError::kRuleBadDxcc, "1000")},
      {"1;*;;;;N;;dxcc;;DL", LogResult::Fail(LogError::kRuleBadDxcc, "DL")},
      {"1;*;;;;N;;dxcc;;;qsl", LogResult::Fail(LogError::kRuleBadQsl, "qsl")},
      {"1;*;;;02.01.2024;N;01.01.2024",
       LogResult::Fail(LogError::kRuleDatesReversed, "02.01.2024", "01.01.2024")},
      {"1;D=L;;;;N", LogResult::Fail(LogError::kRuleBadPrefix, "=")},
      {"1;=;;;;N", LogResult::Fail(LogError::kRuleBadPrefix, "=")},
  };
  for (const auto& [line, result] : bad) EXPECT_EQ(ParseRuleLine(line, r), result) << line;
}

// ---- The rules file of the six-field form ----------------------------------------------------

class OldRuleFileTest : public AppTest {};

// Read in binary so that CR LF stays as written for the byte comparison after the save.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A rules file as the program wrote it before the further fields: every rule reads, counts the
// contacts it counted then, and is written back in the same line.
TEST_F(OldRuleFileTest, ReadAndCountedAsBefore) {
  // The rules file of the six-field form, copied into the fixture's folder under the name
  // RuleSet::Load reads.
  const std::string old = FileText(std::string(RULES_DIR) + "/Zaehlregeln.txt");
  Put("Zaehlregeln.txt", old);
  RuleSet rules;
  ASSERT_TRUE(rules.Load().Ok());
  // Twelve rules numbered 1 to 12; before[] below is indexed by number minus one.
  ASSERT_EQ(rules.Rules().size(), 12u);
  std::vector<Qso> log6;
  // Unlike Contact above, this takes the year first and a time of its own.
  const auto at = [](const char* call, int y, int m, int d, const char* time, const char* band,
                     const char* mode, const char* submode) {
    Qso q;
    q.Call = call, q.Date = DayNumberOf(d, m, y), q.Time = time, q.Band = band, q.Mode = mode;
    q.Submode = submode;
    return q;
  };
  LoadedLog log;
  log.Assign({at("DL1ABC", 2024, 3, 15, "1304", "20m", "SSB", "USB"),
              at("DL1ABC/P", 2024, 3, 16, "0800", "40m", "CW", ""),
              at("DA0XYZ", 2019, 12, 31, "1200", "20m", "CW", ""),
              at("EA8/DL2XX/P", 2022, 1, 1, "0000", "10m", "FT8", ""),
              at("OE3XYZ", 2023, 12, 31, "2359", "40m", "CW", ""),
              at("DK5AB", 2024, 1, 1, "1000", "80m", "MFSK", "FT4")});
  // What each rule counted before, by award number.
  const char* const before[] = {"DL1ABC DL1ABC/P",
                                "DA0XYZ DK5AB DL1ABC DL1ABC/P",
                                "DA0XYZ DK5AB DL1ABC",
                                "EA8/DL2XX/P",
                                "DA0XYZ DL1ABC",
                                "DA0XYZ OE3XYZ DL1ABC/P",
                                "DK5AB",
                                "DL1ABC",
                                "DK5AB DL1ABC DL1ABC/P",
                                "DL1ABC",
                                "",
                                "DA0XYZ EA8/DL2XX/P OE3XYZ DK5AB DL1ABC DL1ABC/P"};
  for (const AwardRule& r : rules.Rules()) {
    std::string calls;
    for (const Qso& q : log.Counting(r)) calls += (calls.empty() ? "" : " ") + q.Call;
    EXPECT_EQ(calls, before[r.Number - 1]) << FormatRuleLine(r);
    // The count alone must agree with the list of counting contacts.
    EXPECT_EQ(log.CountingNumber(r), log.Counting(r).size());
  }
  ASSERT_TRUE(rules.Save().Ok());
  const std::string saved = Content("Zaehlregeln.txt");
  // Only the rule lines are compared, from the first rule on; of them the twelfth is written back
  // as "12;*;;;;N".
  const std::string lines = old.substr(old.find("\r\n1;"));
  EXPECT_EQ(saved.substr(saved.find("\r\n1;")),
            lines.substr(0, lines.rfind("12;")) + "12;*;;;;N\r\n");
}

// ---- A real log ----------------------------------------------------------------------------

// The distinct entities, continents and zones a real log gives (tests/userlog/logs/README.md):
// counted from the fields its writer wrote, and counted from its calls alone (the fields taken
// away) with the country file the system's package installs.
TEST(UnitCount, RealLogsDistinctUnitsAgreeWithTheirWritersFields) {
  CountryFile installed;
  // Needs the country file the system package installs; the test fails without it.
  ASSERT_TRUE(installed.LoadFile(CountryFileLocations{}.SystemFile).Ok());
  const struct {
    const char* File;
    // Calls whose zones the writer took from where the station lives (entity_test.cpp).
    std::set<std::string> ZonesOfTheStationsLocation;
  } logs[] = {
      {"smartsdr.adi", {"VE3EB", "KO4NRT", "W5WCA", "N7MDW", "N8FMD", "WD8EBS", "N0EUV"}},
      {"lotw_report.adi", {}},
      {"log4om.adi", {"KA1EU", "R3QQ"}},
  };
  // Paired by index: each unit with the ADIF field its writer stored for it.
  const char* const units[] = {"dxcc", "cont", "cqz", "ituz"};
  const char* const fields[] = {"DXCC", "CONT", "CQZ", "ITUZ"};
  for (const auto& l : logs) {
    SCOPED_TRACE(l.File);
    const AdifResult read = ReadAdif(FileText(std::string(ENTITY_LOGS_DIR) + "/" + l.File));
    ASSERT_TRUE(read.Ok());
    for (size_t u = 0; u < std::size(units); ++u) {
      SCOPED_TRACE(units[u]);
      std::vector<Qso> written, bare;
      std::set<int> writtenValues;
      for (const AdifRecord& rec : read.Records) {
        const std::string* value = rec.Find(fields[u]);
        if (value == nullptr) continue;  // the writer left it out: nothing to compare with
        // Units 2 and 3 are the zones.
        const bool zone = u >= 2;
        if (zone && l.ZonesOfTheStationsLocation.count(*rec.Find("CALL")) != 0) continue;
        Qso q;
        q.Call = *rec.Find("CALL");
        // bare is pushed before any field is set, so it keeps only the call and must be resolved
        // through the country file.
        q.Date = 1;
        bare.push_back(q);
        if (u == 0)
          q.Dxcc = *value;
        else
          q.Fields = {{fields[u], *value}};
        written.push_back(q);
        // Continents become integers so that all four units share one set of distinct values.
        writtenValues.insert(u == 1 ? int(ContinentFromCode(*value)) : std::stoi(*value));
      }
      const AwardRule rule = Rule((std::string("1;*;;;;N;;") + units[u]).c_str());
      LoadedLog fromFields, fromCalls;
      // No country file: this log can count only from the fields its writer wrote.
      fromFields.Assign(written, nullptr);
      fromCalls.Assign(bare, &installed);
      EXPECT_EQ(fromFields.Answer(rule).Worked, writtenValues.size());
      // From the calls alone, with the installed country file, the distinct count must match what
      // the writer's fields give.
      EXPECT_EQ(fromCalls.Answer(rule).Worked, writtenValues.size());
    }
  }
}

}  // namespace unitcount_test
