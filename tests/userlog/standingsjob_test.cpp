// The standings counted on their own thread: every award handed out once, in the order given,
// with the figures the award counted alone has; a log that cannot be loaded ends the job with
// its reason and no lines.
#include "userlog/standingsjob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/dateconv.h"
#include "tests/app/appfixture.h"
#include "tests/userlog/handmadecty.h"
#include "userlog/qsofile.h"

namespace standingsjob_test {

// Some hundred contacts of four entities on three bands, a share confirmed by card or LoTW, the
// American ones with a state.
std::vector<Qso> MixedLog() {
  const char* const prefixes[] = {"DL", "OE", "EA8", "K", "DK"};
  const char* const bands[] = {"20m", "40m", "80m"};
  const char* const states[] = {"CT", "NY", "TX"};
  std::vector<Qso> log;
  for (int i = 0; i < 400; ++i) {
    Qso q;
    q.Call = prefixes[i % 5] + std::to_string(i % 9) + "A" + char('A' + i % 26);
    q.Date = DayNumberOf(1 + i % 28, 1 + i % 12, 2015 + i % 10);
    q.Time = "1200";
    q.Band = bands[i % 3];
    q.Mode = i % 2 == 0 ? "CW" : "SSB";
    if (i % 4 == 0) q.Fields.Add("QSL_RCVD", "Y");
    if (i % 7 == 0) q.Fields.Add("LOTW_QSL_RCVD", "Y");
    if (i % 5 == 3) q.Fields.Add("STATE", states[i % 3]);
    log.push_back(std::move(q));
  }
  return log;
}

// More awards than one group of lines, rules of several units, bands and confirmations.
std::vector<AwardToCount> ManyAwards() {
  const char* const rules[] = {";*;;;;;;dxcc",
                               ";DL;;;;J",
                               ";*;;;;;;dxcc;band;;card",
                               ";OE;40m;CW;;N",
                               ";*;;;;;;STATE;;;lotw",
                               ";K;;;;;;qso",
                               ";*;;;;;;cont;;;any",
                               ";DL,OE;20m,80m;;01.01.2020;N"};
  std::vector<AwardToCount> awards;
  for (int i = 0; i < 150; ++i) {
    AwardToCount a;
    a.Number = 100 + i;
    a.Name = "Diplom " + std::to_string(i);
    a.Needed = 1 + i % 20;
    const std::string line = std::to_string(a.Number) + rules[i % 8];
    EXPECT_TRUE(ParseRuleLine(line, a.Rule).Ok()) << line;
    awards.push_back(std::move(a));
  }
  return awards;
}

// Takes lines as a window does, at intervals, until the job is done and its last lines taken.
std::vector<StandingsJob::Counted> TakeAll(StandingsJob& job) {
  std::vector<StandingsJob::Counted> all;
  for (;;) {
    const bool done = job.Done();
    for (StandingsJob::Counted& c : job.Take()) all.push_back(std::move(c));
    if (done) return all;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(StandingsJob, EveryAwardOnceInOrderWithItsOwnFigures) {
  auto log = std::make_shared<LoadedLog>();
  log->Assign(MixedLog(), &HandMadeCty());
  const std::vector<AwardToCount> awards = ManyAwards();
  StandingsJob job(awards, log, false);
  const std::vector<StandingsJob::Counted> got = TakeAll(job);
  ASSERT_TRUE(job.LoadResult().Ok());
  ASSERT_EQ(got.size(), awards.size());
  std::set<size_t> figures;  // the rules count differently: the comparison below is no 0 == 0
  for (size_t i = 0; i < got.size(); ++i) {
    figures.insert(got[i].Line.Answer.Worked * 1000 + got[i].Line.Answer.Confirmed);
    ASSERT_EQ(got[i].Index, i);
    const AwardStanding alone = CountAward(awards[i], *log);
    EXPECT_EQ(got[i].Line.Number, alone.Number);
    EXPECT_EQ(got[i].Line.Answer.Worked, alone.Answer.Worked) << alone.Number;
    EXPECT_EQ(got[i].Line.Answer.Confirmed, alone.Answer.Confirmed) << alone.Number;
    EXPECT_EQ(got[i].Line.Counting, alone.Counting) << alone.Number;
  }
  EXPECT_GE(figures.size(), 6u);
  EXPECT_TRUE(job.Take().empty());  // each line once
}

class StandingsJobLoad : public AppTest {};

TEST_F(StandingsJobLoad, LogThatCannotBeReadEndsTheJobWithItsReason) {
  Put(kLogFileName, "kein Logbuch\r\n");
  StandingsJob job(ManyAwards(), std::make_shared<LoadedLog>(), true);
  EXPECT_TRUE(TakeAll(job).empty());
  EXPECT_EQ(job.LoadResult().Error, LogError::kLogDamaged);
  EXPECT_EQ(Content(kLogFileName), "kein Logbuch\r\n");  // never written over
}

}  // namespace standingsjob_test
