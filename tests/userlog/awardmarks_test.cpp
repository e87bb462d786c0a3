#include "userlog/awardmarks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/dateconv.h"
#include "tests/app/appfixture.h"
#include "userlog/counting.h"

namespace {

Qso Contact(const char* call, int d, const char* time, const char* band, bool card = false) {
  Qso q;
  q.Call = call;
  q.Date = DayNumberOf(d, 5, 2023);
  q.Time = time;
  q.Band = band;
  q.Mode = "CW";
  if (card) q.Fields.push_back({"QSL_RCVD", "Y"});
  return q;
}

TEST(AwardMarks, LinesReadBackAndBadOnesAreNamed) {
  const MarkedQso m = MarkOf(4711, Contact("dl1abc/p", 1, "123456", "20m"), QsoMark::kBlocked);
  EXPECT_EQ(FormatMarkLine(m), "4711;DL1ABC/P;01.05.2023;1234;20m;CW;gesperrt");
  MarkedQso back;
  ASSERT_TRUE(ParseMarkLine(FormatMarkLine(m), back).Ok());
  EXPECT_EQ(back, m);
  EXPECT_TRUE(back.Names(Contact("DL1ABC/P", 1, "1234", "20m")));
  EXPECT_FALSE(back.Names(Contact("DL1ABC/P", 1, "1235", "20m")));
  EXPECT_FALSE(back.Names(Contact("DL1ABC/P", 1, "1234", "40m")));
  const std::pair<const char*, LogResult> bad[] = {
      {"x;DL1ABC;01.05.2023;1234;20m;CW;gesperrt", LogResult::Fail(LogError::kRuleNoNumber, "x")},
      {"1;;01.05.2023;1234;20m;CW;gesperrt", LogResult::Fail(LogError::kMarkBadText, "")},
      {"1;DL 1;01.05.2023;1234;20m;CW;gesperrt", LogResult::Fail(LogError::kMarkBadText, "DL 1")},
      {"1;DL1ABC;32.05.2023;1234;20m;CW;gesperrt",
       LogResult::Fail(LogError::kMarkBadDate, "32.05.2023")},
      {"1;DL1ABC;01.05.2023;2460;20m;CW;gesperrt", LogResult::Fail(LogError::kMarkBadTime, "2460")},
      {"1;DL1ABC;01.05.2023;123;20m;CW;gesperrt", LogResult::Fail(LogError::kMarkBadTime, "123")},
      {"1;DL1ABC;01.05.2023;1234;20m;CW;vielleicht",
       LogResult::Fail(LogError::kMarkBadWord, "vielleicht")},
      {"1;DL1ABC;01.05.2023;1234;20m;CW", LogResult::Fail(LogError::kMarkFieldCount)},
      {"1;DL1ABC;01.05.2023;1234;20m;CW;gesperrt;x", LogResult::Fail(LogError::kMarkFieldCount)},
  };
  for (const auto& [line, result] : bad) EXPECT_EQ(ParseMarkLine(line, back), result) << line;
  int32_t day = 0;
  ASSERT_TRUE(ParseMarkDate("2023-05-01", day).Ok());
  EXPECT_EQ(day, DayNumberOf(1, 5, 2023));
}

class MarkFileTest : public AppTest {};

// The file is written whole with its header, read back equal; a mark set to none is gone; a
// damaged line or a second mark of a contact is named by its line; an unreadable file is no
// empty file.
TEST_F(MarkFileTest, WrittenWholeReadBackAndDamageNamed) {
  AwardMarks marks;
  ASSERT_TRUE(marks.Load().Ok());  // no file: no marks
  marks.Set(MarkOf(12, Contact("DL1ABC", 2, "0800", "40m"), QsoMark::kSubmitted));
  marks.Set(MarkOf(3, Contact("OE3XYZ", 1, "1200", "20m"), QsoMark::kBlocked));
  marks.Set(MarkOf(3, Contact("DA0AA", 1, "1300", ""), QsoMark::kBlocked));
  marks.Set(MarkOf(3, Contact("DA0AA", 1, "1300", ""), QsoMark::kNone));
  ASSERT_TRUE(marks.Save().Ok());
  const std::string text = Content("Diplommarken.txt");
  EXPECT_EQ(text.rfind("# Marken der QSOs", 0), 0u);
  EXPECT_NE(text.find("\r\n3;OE3XYZ;01.05.2023;1200;20m;CW;gesperrt\r\n"
                      "12;DL1ABC;02.05.2023;0800;40m;CW;eingereicht\r\n"),
            std::string::npos)
      << text;
  AwardMarks back;
  ASSERT_TRUE(back.Load().Ok());
  EXPECT_EQ(back.Marks(), marks.Marks());
  EXPECT_EQ(back.Find(12, Contact("DL1ABC", 2, "0800", "40m")), QsoMark::kSubmitted);
  EXPECT_EQ(back.Find(3, Contact("DL1ABC", 2, "0800", "40m")), QsoMark::kNone);

  Put("Diplommarken.txt", text + "3;OE3XYZ;01.05.2023;1200;20m;CW;eingereicht\r\n");
  EXPECT_EQ(back.Load(),
            LogResult::Fail(LogError::kMarkTwice, "OE3XYZ", "3").At("Diplommarken.txt", 6));
  Put("Diplommarken.txt", text + "\r\n3;OE3XYZ;1.5.2023;1200;20m;CW;gesperrt\r\n");
  EXPECT_EQ(back.Load(),
            LogResult::Fail(LogError::kMarkBadDate, "1.5.2023").At("Diplommarken.txt", 7));
  EXPECT_TRUE(back.Marks().empty());

  // A folder under the file's name cannot be read to its end.
  ASSERT_EQ(std::remove("Diplommarken.txt"), 0);
  ASSERT_EQ(mkdir("Diplommarken.txt", 0755), 0);
  EXPECT_EQ(back.Load(), LogResult::Fail(LogError::kFileUnreadable).At("Diplommarken.txt"));
}

// Blocked contacts never count: the unit falls away unless another contact gives it. The log:
// DL1ABC on the 1st (card) and the 3rd (no card), DL2XX on the 2nd (card), OE3XYZ on the 4th;
// the award counts stations with prefix D, worked, or confirmed by card.
TEST(AwardMarks, BlockedContactsNeverCount) {
  const std::vector<Qso> qsos = {
      Contact("DL1ABC", 1, "1000", "20m", true), Contact("DL2XX", 2, "1000", "20m", true),
      Contact("DL1ABC", 3, "1000", "40m"), Contact("OE3XYZ", 4, "1000", "20m", true)};
  const struct {
    std::vector<size_t> Blocked;
    bool Card;
    size_t Worked, Confirmed;
    const char* Verdicts;  // of the contacts the rule takes, in log order
  } cases[] = {
      {{}, false, 2, 2, "c c u"},
      {{0}, false, 2, 1, "b c c"},     // DL1ABC still worked by its second contact
      {{0, 2}, false, 1, 1, "b c b"},  // DL1ABC falls away
      {{1}, false, 1, 1, "c b u"},
      {{3}, false, 2, 2, "c c u"},  // not taken by the rule: changes nothing
      {{}, true, 2, 2, "c c u"},
      {{0}, true, 2, 1, "b c n"},  // worked still, its card gone
  };
  for (const auto& t : cases) {
    AwardRule rule;
    rule.Number = 7;
    rule.Prefixes = {"D"};
    rule.Unit = CountUnit::kCall;
    rule.Qsl = t.Card ? uint8_t(1u << unsigned(QslSource::kCard)) : uint8_t(0);
    AwardMarks marks;
    marks.Set(MarkOf(7, qsos[1], QsoMark::kSubmitted));
    for (const size_t i : t.Blocked) marks.Set(MarkOf(7, qsos[i], QsoMark::kBlocked));
    marks.Set(MarkOf(8, qsos[2], QsoMark::kBlocked));  // another award's mark
    LoadedLog log;
    log.Assign(qsos);
    log.SetMarks(marks);
    const std::string where =
        "blocked " + std::to_string(t.Blocked.size()) + (t.Card ? " card" : "");
    const AwardAnswer a = log.Answer(rule);
    EXPECT_EQ(a.Worked, t.Worked) << where;
    EXPECT_EQ(a.Confirmed, t.Confirmed) << where;
    const Explanation x = log.Explain(rule);
    EXPECT_EQ(x.Answer.Worked, a.Worked) << where;
    EXPECT_EQ(x.Answer.Confirmed, a.Confirmed) << where;
    std::string verdicts;
    for (const ExplainedQso& e : x.Qsos) {
      const char v = e.Verdict == QsoVerdict::kCounts         ? 'c'
                     : e.Verdict == QsoVerdict::kBlocked      ? 'b'
                     : e.Verdict == QsoVerdict::kUnitCounted  ? 'u'
                     : e.Verdict == QsoVerdict::kNotConfirmed ? 'n'
                                                              : '?';
      verdicts += std::string(verdicts.empty() ? "" : " ") + v;
    }
    EXPECT_EQ(verdicts, t.Verdicts) << where;
    EXPECT_EQ(log.MarkedQsos(7, QsoMark::kBlocked), t.Blocked) << where;
  }
  EXPECT_EQ(VerdictText(QsoVerdict::kBlocked, LogLanguage::kGerman), "gesperrt");
}

// The submitted contacts are counted and listed, and found again after the log changes.
TEST(AwardMarks, SubmittedAreCountedAndFoundAgain) {
  AwardMarks marks;
  marks.Set(MarkOf(7, Contact("DL2XX", 2, "1000", "20m"), QsoMark::kSubmitted));
  marks.Set(MarkOf(7, Contact("DL9ZZ", 9, "1000", "20m"), QsoMark::kSubmitted));  // not in the log
  LoadedLog log;
  log.SetMarks(marks);
  log.Assign({Contact("DL1ABC", 1, "1000", "20m"), Contact("DL2XX", 2, "1000", "20m")});
  AwardRule rule;
  rule.Number = 7;
  rule.Prefixes = {"D"};
  EXPECT_EQ(log.Answer(rule).Submitted, 1u);
  EXPECT_EQ(log.Answer(rule).Worked, 2u);
  EXPECT_EQ(log.MarkedQsos(7, QsoMark::kSubmitted), std::vector<size_t>{1});
  const Explanation x = log.Explain(rule);
  EXPECT_EQ(x.Answer.Submitted, 1u);
  EXPECT_EQ(x.Qsos[1].Mark, QsoMark::kSubmitted);
  EXPECT_EQ(x.Qsos[1].Verdict, QsoVerdict::kCounts);
}

}  // namespace
