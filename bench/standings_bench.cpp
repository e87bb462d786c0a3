// The standings window as the user opens it, over a generated award list and log: the main
// window up and idle, the button "Diplomstand" clicked, until every award is counted (the first
// run makes the window, the later ones show it again, as a second click does after closing it).
// Measured from the click:
//
//   first rows     the window shown with its rows (every award listed, its figures to come)
//   first figures  the first counted figures in the table
//   whole table    every award counted and in the table
//   longest gap    the longest time the window could not handle a message: the largest interval
//                  between two ticks of a 1 ms timer (the click counts as one interval); also the
//                  window thread's CPU time in that interval ("cpu gap"), which does not depend
//                  on how busy the machine is
//
//   build/bench/standings_bench [--qsos 100000] [--awards 5000] [--runs 3] [--dir DIR]
//
// Every award of the generated list gets a rule of its own (prefixes, every call for a quarter,
// units of every kind, bands, dates, confirmations); every run is checked against the counting
// without a window (AllStandings): the same awards with the same figures. A failed check ends the
// program with exit code 1.
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/startup.h"
#include "bench/award_sample.h"
#include "engine/dateconv.h"
#include "forms/mainwindow.h"
#include "forms/standingsform.h"
#include "forms/standingsmodel.h"
#include "ui/controls.h"
#include "userlog/logimport.h"
#include "userlog/logloader.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int Qsos = 100000;
  int Awards = 5000;
  int Runs = 3;
  std::string Dir;
};

struct Run {
  double FirstRows = 0, FirstFigures = 0, Whole = 0;  // seconds
  double LongestGapMs = 0, LongestCpuGapMs = 0;
  int Turns = 0;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "standings_bench: check failed: %s\n", what.c_str());
  std::exit(1);
}

void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A small fixed-seed generator (the same log and rules on every machine).
class Random {
 public:
  int Below(int n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return int(uint32_t(state_ >> 33) % uint32_t(n));
  }

 private:
  uint64_t state_ = 20240315;
};

const char* const kPrefixes[] = {"DL", "DA", "DK", "OE", "HB9", "F", "G", "I",  "EA", "PA",
                                 "ON", "OK", "SP", "OZ", "SM",  "W", "K", "JA", "VK", "LU"};
const char* const kBands[] = {"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m"};
const char* const kModes[] = {"CW", "SSB", "FT8", "RTTY", "FM"};
const char* const kUnits[] = {"qso", "call", "dxcc",  "cont",
                              "cqz", "ituz", "STATE", "GRIDSQUARE:4"};
const char* const kStates[] = {"NY", "CA", "TX", "VA", "CO", "WA", "FL", "OH"};

std::string Field(const char* name, const std::string& value) {
  return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value + " ";
}

std::string MakeLog(int n, Random& r) {
  std::string out = "standings_bench\r\n<EOH>\r\n";
  char buf[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%s%d%c%c%d", kPrefixes[r.Below(20)], r.Below(10),
                  'A' + r.Below(26), 'A' + r.Below(26), i);
    out += Field("CALL", buf);
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", 2000 + r.Below(25), 1 + r.Below(12),
                  1 + r.Below(28));
    out += Field("QSO_DATE", buf) + Field("TIME_ON", "1200") + Field("BAND", kBands[r.Below(9)]) +
           Field("MODE", kModes[r.Below(5)]);
    if (r.Below(4) == 0) out += Field("STATE", kStates[r.Below(8)]);
    std::snprintf(buf, sizeof buf, "JO%d%d", r.Below(10), r.Below(10));
    if (r.Below(2) == 0) out += Field("GRIDSQUARE", buf);
    if (r.Below(3) == 0) out += Field("LOTW_QSL_RCVD", "Y");
    if (r.Below(5) == 0) out += Field("QSL_RCVD", "Y");
    out += "<EOR>\r\n";
  }
  return out;
}

void WriteRules(Random& r) {
  RuleSet rules;
  Awards().ForEachAward(kKeyDipNr, [&](const AwardRecord& a) {
    AwardRule rule;
    rule.Number = a.GetInt(diplom::DipNr);
    rule.Prefixes = {kPrefixes[r.Below(20)]};
    if (r.Below(4) == 0) rule.Prefixes = {"*"};
    if (r.Below(2) == 0) rule.Bands = {kBands[r.Below(9)], kBands[r.Below(9)]};
    Check(ParseUnit(kUnits[r.Below(8)], rule).Ok(), "unit");
    rule.PerBand = r.Below(4) == 0;
    if (r.Below(4) == 0) rule.From = DayNumberOf(1, 1, 2010 + r.Below(10));
    if (r.Below(3) == 0) rule.Qsl = uint8_t(1 + r.Below(15));
    rules.Put(rule);
    return true;
  });
  Check(rules.Save().Ok(), "the rules file cannot be written");
}

// Sees how often the event loop turns: a precise timer of 1 ms, whose ticks come as soon as the
// loop is free once the interval has passed. Unlike an event that posts itself again it leaves
// the processor to the counting thread between turns, as a window at rest does.
class TurnProbe : public QObject {
 public:
  explicit TurnProbe(Run& run) : run_(run) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Turn(); });
  }
  void Begin(Clock::time_point start) {
    last_ = start;
    lastCpu_ = ThreadCpuSeconds();
    timer_.start();
  }
  void Turn() {
    const Clock::time_point now = Clock::now();
    const double cpu = ThreadCpuSeconds();
    run_.LongestGapMs = std::max(run_.LongestGapMs, Seconds(now - last_) * 1000);
    run_.LongestCpuGapMs = std::max(run_.LongestCpuGapMs, (cpu - lastCpu_) * 1000);
    last_ = now;
    lastCpu_ = cpu;
    ++run_.Turns;
  }
  void Stop() { timer_.stop(); }

 private:
  Run& run_;
  QTimer timer_;
  Clock::time_point last_;
  double lastCpu_ = 0;
};

// Lets the window handle what is pending (painting, timers) for `ms`, as a user's pause does.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

Run OpenStandings(Tdiplomhauptwin& main, const std::vector<AwardStanding>& expected) {
  Run run;
  TurnProbe probe(run);
  const Clock::time_point start = Clock::now();
  probe.Begin(start);
  auto* button = main.findChild<TSpeedButton*>("btnDiplomStand");
  Check(button != nullptr, "the main window has no button for the standings");
  button->click();
  auto* form = main.findChild<TStandingsForm*>();
  Check(form != nullptr && form->isVisible(), "the click shows no standings");
  auto* table = form->findChild<QTableView*>("Table");
  auto* model = form->findChild<StandingsModel*>();
  Check(table != nullptr && model != nullptr, "the window has no table");
  // A window just made lists the awards at the loop's next turn; one shown again at once.
  const auto listed = [&] {
    if (run.FirstRows == 0 && model->rowCount() > 0) run.FirstRows = Seconds(Clock::now() - start);
  };
  listed();
  QObject::connect(model, &QAbstractItemModel::modelReset, &probe, listed);
  QEventLoop loop;
  QTimer watch;
  watch.setInterval(2);
  QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
    if (run.FirstFigures == 0 && model->CountedRows() > 0)
      run.FirstFigures = Seconds(Clock::now() - start);
    if (form->CountingDone()) loop.quit();
  });
  watch.start();
  loop.exec();
  run.Whole = Seconds(Clock::now() - start);
  probe.Turn();
  probe.Stop();
  // The window's figures are the counting's.
  Check(model->rowCount() == int(expected.size()), "the window lists other awards");
  std::vector<AwardStanding> lines = model->Lines();
  std::sort(lines.begin(), lines.end(), CloserThan);
  for (size_t i = 0; i < lines.size(); ++i) {
    Check(lines[i].Number == expected[i].Number && lines[i].Counting == expected[i].Counting &&
              lines[i].Answer.Worked == expected[i].Answer.Worked,
          "award " + std::to_string(expected[i].Number) + " counted otherwise");
  }
  form->close();
  Settle(200);
  return run;
}

void Bench(const Options& o, const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SampleCounts c;
  std::string error;
  Check(WriteSampleFiles(dir, o.Awards, c, error), error);
  Check(chdir(dir.c_str()) == 0, "cannot change to " + dir);
  StartUp();
  ImportSummary imported;
  ImportList(false, &imported);
  Random r;
  WriteRules(r);
  Check(ImportLogBytes(MakeLog(o.Qsos, r)).Result.Ok(), "the log cannot be imported");
  RuleSet rules;
  LoadedLog log;
  std::vector<AwardStanding> expected;
  const Clock::time_point t0 = Clock::now();
  Check(LoadRulesAndLog(rules, log).Ok(), "load");
  const Clock::time_point t1 = Clock::now();
  Check(AllStandings(rules, log, expected), "counting");
  std::printf("%d QSOs, %zu awards with a rule or a prefix\n", o.Qsos, expected.size());
  std::printf("without a window: load rules, log and country file %.3f s, count %.3f s\n\n",
              Seconds(t1 - t0), Seconds(Clock::now() - t1));
  ShutDown();
  // The main window starts the engine itself, as in the program.
  auto* main = new Tdiplomhauptwin;
  main->show();
  Settle(500);
  std::printf("%4s %12s %14s %12s %14s %12s %6s\n", "run", "first rows s", "first figures s",
              "whole s", "longest gap ms", "cpu gap ms", "turns");
  for (int i = 0; i < o.Runs; ++i) {
    const Run run = OpenStandings(*main, expected);
    std::printf("%4d %12.3f %14.3f %12.3f %14.1f %12.1f %6d\n", i + 1, run.FirstRows,
                run.FirstFigures, run.Whole, run.LongestGapMs, run.LongestCpuGapMs, run.Turns);
  }
  delete main;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--qsos") {
      o.Qsos = std::stoi(value);
    } else if (flag == "--awards") {
      o.Awards = std::stoi(value);
    } else if (flag == "--runs") {
      o.Runs = std::stoi(value);
    } else if (flag == "--dir") {
      o.Dir = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o.Qsos > 0 && o.Awards > 0 && o.Runs > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr, "usage: standings_bench [--qsos N] [--awards N] [--runs N] [--dir DIR]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  const std::string dir =
      o.Dir.empty() ? (std::filesystem::temp_directory_path() / "standings_bench").string() : o.Dir;
  Bench(o, dir);
  std::filesystem::remove_all(dir);
  return 0;
}
