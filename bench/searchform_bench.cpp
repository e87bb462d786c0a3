// The extended search as the user runs it: the search window (offscreen) over a generated list,
// "Suche starten" pressed, until the results stand in the grid. Measured:
//
//   total      from the press to the end of the handler (walk and grid), wall clock and the
//              thread's CPU time
//   longest    the longest time the window could not handle a message during the search: the
//   gap        largest interval between two turns of the event loop, seen by an event that posts
//              itself again (the press counts as the first turn, the end of the handler as the
//              last); also the thread's CPU time in that interval ("cpu gap"), which does not
//              depend on how busy the machine is
//   turns      how often the event loop turned during the search
//
// for three cases: data fields + announcement text + own note with similarity, data fields with
// similarity, data fields alone; and, for comparison, the search logic alone without a window.
//
//   build/bench/searchform_bench [--n 100000] [--runs 3] [--dir DIR]
//
// Every run is checked: every award tested and the same lines as the search logic alone; a
// failed check ends the program with exit code 1.
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/awardsearch.h"
#include "app/startup.h"
#include "bench/award_sample.h"
#include "browserqt/qvedit.h"
#include "engine/dbobject.h"
#include "forms/searchform.h"
#include "ui/controls.h"
#include "ui/controltable.h"
#include "ui/qtbridge.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* Name;
  SearchOptions Options;
};
constexpr const char* kTerm = "Leuchtturm";
const Case kCases[] = {
    {"fields+text+note, similar", {true, true, true, true}},
    {"fields, similar", {true, false, false, true}},
    {"fields, exact", {true, false, false, false}},
};

struct Run {
  double Seconds = 0;
  double CpuSeconds = 0;
  double LongestGapMs = 0;
  double GapEndsAt = 0;        // seconds after the press
  double LongestCpuGapMs = 0;  // the thread's CPU time between two turns: the work done there
  int Turns = 0;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "searchform_bench: check failed: %s\n", what.c_str());
  std::exit(1);
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Sees every turn of the event loop: an event that posts itself again when it arrives is
// delivered once per turn (events posted while posted events are delivered wait for the next
// turn), whatever else the turn has to do.
class TurnProbe : public QObject {
 public:
  explicit TurnProbe(const TDiplomSucheForm& form) : form_(form) {}
  void Begin() {
    start_ = last_ = Clock::now();
    lastCpu_ = ThreadCpuSeconds();
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
  }
  void End(Run& run) {
    Turn(run_, false);
    run.LongestGapMs = run_.LongestGapMs;
    run.GapEndsAt = run_.GapEndsAt;
    run.LongestCpuGapMs = run_.LongestCpuGapMs;
    run.Turns = run_.Turns;
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    if (form_.Searching()) {
      Turn(run_, true);
      QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    return true;
  }

 private:
  void Turn(Run& run, bool count) {
    const Clock::time_point now = Clock::now();
    const double cpu = ThreadCpuSeconds();
    if (Ms(now - last_) > run.LongestGapMs) {
      run.LongestGapMs = Ms(now - last_);
      run.GapEndsAt = Ms(now - start_) / 1000;
    }
    run.LongestCpuGapMs = std::max(run.LongestCpuGapMs, (cpu - lastCpu_) * 1000);
    last_ = now;
    lastCpu_ = cpu;
    if (count) ++run.Turns;
  }
  const TDiplomSucheForm& form_;
  Clock::time_point start_;
  Clock::time_point last_;
  double lastCpu_ = 0;
  Run run_;
};

Run SearchInWindow(const Case& c, int awards, const SearchResults& expected) {
  TDiplomSucheForm form(nullptr);
  form.show();
  QApplication::processEvents();
  Control<TCheckBox>(&form, "eDatenfeld")->SetChecked(c.Options.Fields);
  Control<TCheckBox>(&form, "eDipText")->SetChecked(c.Options.Text);
  Control<TCheckBox>(&form, "eEigText")->SetChecked(c.Options.Note);
  Control<TCheckBox>(&form, "efuzzy")->SetChecked(c.Options.Similar);
  Control<TqvEdit>(&form, "eName")->setText(kTerm);
  QApplication::processEvents();
  Run run;
  TurnProbe probe(form);
  const double cpu = ThreadCpuSeconds();
  const Clock::time_point start = Clock::now();
  probe.Begin();
  Control<TButton>(&form, "btnstart")->click();
  probe.End(run);
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.CpuSeconds = ThreadCpuSeconds() - cpu;
  QApplication::processEvents();  // the probe's last event
  if (form.Tested() != awards) {
    Fail(std::string(c.Name) + ": " + std::to_string(form.Tested()) + " awards tested");
  }
  if (form.Results() != expected) Fail(std::string(c.Name) + ": other lines than the logic");
  return run;
}

struct Options {
  int N = 100000;
  int Runs = 3;
  std::string Dir;
};

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const std::string v = argv[i + 1];
    if (a == "--n") {
      o.N = std::atoi(v.c_str());
    } else if (a == "--runs") {
      o.Runs = std::atoi(v.c_str());
    } else if (a == "--dir") {
      o.Dir = v;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o.N > 0 && o.Runs > 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void PrepareList(const Options& o, const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SampleCounts counts;
  std::string error;
  if (!WriteSampleFiles(dir, o.N, counts, error)) Fail(error);
  if (chdir(dir.c_str()) != 0) Fail("cannot change to " + dir);
  StartUp();
  ImportList(false);
  if (Awards().DiplomFile()->LiveRecordCount() != counts.Awards())
    Fail("award count after the import");
  std::printf("%d awards (%d announcement texts, %d own awards with notes), term \"%s\"\n",
              counts.Awards(), counts.MemoTexts, counts.OwnChanged + counts.OwnNew, kTerm);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::fprintf(stderr, "usage: %s [--n 100000] [--runs 3] [--dir DIR]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool temporary = o.Dir.empty();
  if (temporary) {
    char tmpl[] = "/tmp/searchform_bench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    o.Dir = tmpl;
  }
  const std::string dir = std::filesystem::absolute(o.Dir).string() + "/n" + std::to_string(o.N);
  PrepareList(o, dir);
  const int awards = Awards().DiplomFile()->LiveRecordCount();
  std::printf("\n%-27s %6s %8s %8s %7s %7s %7s %7s %s %6s\n", "case", "hits", "logic s", "window s",
              "max s", "cpu s", "gap ms", "max gap", "(at s, each run)", "turns");
  for (const Case& c : kCases) {
    SearchResults expected;
    const Clock::time_point t0 = Clock::now();
    SearchAwards(kTerm, c.Options, expected, nullptr);
    const double logic = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> secs, cpu, gaps, gapAt, cpuGaps;
    int turns = 0;
    for (int r = 0; r < o.Runs; ++r) {
      const Run run = SearchInWindow(c, awards, expected);
      secs.push_back(run.Seconds);
      cpu.push_back(run.CpuSeconds);
      gaps.push_back(run.LongestGapMs);
      gapAt.push_back(run.GapEndsAt);
      cpuGaps.push_back(run.LongestCpuGapMs);
      turns = run.Turns;
    }
    std::string at;
    for (const double a : gapAt) at += (at.empty() ? "" : " ") + std::to_string(a).substr(0, 5);
    std::printf("%-27s %6zu %8.3f %8.3f %7.3f %7.3f %7.1f %7.1f (%s) %6d %.1f\n", c.Name,
                expected.size(), logic, Median(secs), *std::max_element(secs.begin(), secs.end()),
                Median(cpu), Median(gaps), *std::max_element(gaps.begin(), gaps.end()), at.c_str(),
                turns, *std::max_element(cpuGaps.begin(), cpuGaps.end()));
  }
  std::printf("\n(window s, cpu s, gap ms: medians of %d runs; max: the worst run)\n", o.Runs);
  ShutDown();
  if (temporary) std::filesystem::remove_all(o.Dir);
  return 0;
}
