// The list panel over a generated award list: page down, page up, one row down (the window
// scrolls by a row), a thumb jump and one quick-search keystroke, each followed by the painting of
// the grid, timed step by step. Reads per step are counted at the panel's hooks: index entries the
// browser steps onto (keys) and records read into rows (records); the quick search's own
// greater-or-equal search adds one or two record reads that the hooks do not see.
//
//   listpanel_bench [--n 5000,100000] [--steps 300] [--dir DIR]
//
// Goal: every step well under 2 ms median, and reads per step the same for 5,000 and 100,000.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/startup.h"
#include "bench/award_sample.h"
#include "engine/dbobject.h"
#include "forms/awardlistbinding.h"

namespace {

struct Options {
  std::vector<int> Sizes{5000, 100000};
  int Steps = 300;
  std::string Dir;
};

// The panel with the reads counted.
class CountingPanel : public TqvBrow {
 public:
  using TqvBrow::TqvBrow;
  int AcceptRow(RowRec& rr, bool& accept) override {
    ++keys;
    return TqvBrow::AcceptRow(rr, accept);
  }
  int BuildRow(RowRec& rr) override {
    if (rr.Status == kRowReadable) ++records;
    return TqvBrow::BuildRow(rr);
  }
  long keys = 0;
  long records = 0;
};

struct Result {
  std::string Step;
  int N = 0;
  std::vector<double> Millis;
  std::vector<double> CpuMillis;  // the thread's own CPU time: steadier on a shared machine
  double Keys = 0;
  double Records = 0;
};

using Clock = std::chrono::steady_clock;

double ThreadCpuMillis() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "listpanel_bench: %s\n", what.c_str());
  std::exit(1);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * double(v.size() - 1))];
}

// Runs `prepare` (not timed), then `step` and the grid's painting (timed), `steps` times.
Result Measure(const char* name, int n, int steps, CountingPanel& panel,
               const std::function<void(int)>& prepare, const std::function<void(int)>& step) {
  Result r{name, n, {}, {}, 0, 0};
  long keys = 0;
  long records = 0;
  for (int i = 0; i < steps; ++i) {
    prepare(i);
    const long k0 = panel.keys;
    const long r0 = panel.records;
    const auto start = Clock::now();
    const double cpu = ThreadCpuMillis();
    step(i);
    panel.Grid->repaint();
    r.CpuMillis.push_back(ThreadCpuMillis() - cpu);
    r.Millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    keys += panel.keys - k0;
    records += panel.records - r0;
  }
  r.Keys = double(keys) / steps;
  r.Records = double(records) / steps;
  return r;
}

void TypeKey(QWidget* w, QChar c) {
  const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
  QApplication::sendEvent(w, &press);
}

void RunSize(int n, const Options& o, const std::string& dir, std::vector<Result>& out) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SampleCounts c;
  std::string error;
  Check(WriteSampleFiles(dir, n, c, error), error);
  Check(chdir(dir.c_str()) == 0, "cannot change to " + dir);
  StartUp();
  Check(ImportList(false, nullptr), "import failed");
  Check(Awards().DiplomFile()->LiveRecordCount() == c.Awards(), "award count after import");

  QWidget window;
  window.resize(700, 400);
  auto* panel = new CountingPanel(&window);
  panel->setGeometry(0, 0, 700, 400);
  AwardListBinding binding(*panel);
  PrepareAwardListGrid(*panel);
  window.show();
  QApplication::processEvents();
  binding.BindList();
  QApplication::processEvents();
  std::printf("N=%d: %d awards, %d rows shown, bar scale %d\n", n, c.Awards(), panel->VisibleRows,
              panel->Scale);

  std::mt19937 rng(17);
  const auto somewhere = [&](int) { panel->ThumbGoto(int(rng() % (panel->Scale + 1u))); };
  const auto nothing = [](int) {};
  out.push_back(
      Measure("page down", n, o.Steps, *panel, somewhere, [&](int) { panel->PageDown(); }));
  out.push_back(Measure("page up", n, o.Steps, *panel, somewhere, [&](int) { panel->PageUp(); }));
  out.push_back(Measure(
      "one row down (scrolls)", n, o.Steps, *panel,
      [&](int i) {
        if (i % 50 == 0) somewhere(i);
        panel->Browser()->SetCurRow(panel->VisibleRows);
      },
      [&](int) { panel->NextRow(); }));
  out.push_back(Measure("thumb jump", n, o.Steps, *panel, nothing,
                        [&](int) { panel->ThumbGoto(int(rng() % (panel->Scale + 1u))); }));
  // Keystrokes of names of random awards, one letter per step; the field starts empty per name.
  QString name;
  int typed = 0;
  out.push_back(Measure(
      "quick-search keystroke", n, o.Steps, *panel,
      [&](int) {
        if (typed < std::min<int>(8, name.size())) return;
        panel->SearchEdit->clear();
        panel->ThumbGoto(int(rng() % (panel->Scale + 1u)));
        Check(panel->ReadCurrentRecord(), "cursor record");
        name = QString::fromLatin1(Awards().DiplomCurrent().Get(diplom::DName).c_str());
        typed = 0;
      },
      [&](int) { TypeKey(panel->SearchEdit, name[typed++]); }));
  ShutDown();
}

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--n") {
      o.Sizes.clear();
      for (const QString& s : QString(argv[i + 1]).split(',')) o.Sizes.push_back(s.toInt());
    } else if (a == "--steps") {
      o.Steps = std::atoi(argv[i + 1]);
    } else if (a == "--dir") {
      o.Dir = argv[i + 1];
    } else {
      return false;
    }
  }
  return (argc % 2) == 1 && o.Steps > 0 && !o.Sizes.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::fprintf(stderr, "usage: %s [--n 5000,100000] [--steps 300] [--dir DIR]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool temporary = o.Dir.empty();
  if (temporary) {
    char tmpl[] = "/tmp/listpanel_bench.XXXXXX";
    Check(mkdtemp(tmpl) != nullptr, "no temporary folder");
    o.Dir = tmpl;
  }
  const std::string base = std::filesystem::absolute(o.Dir).string();
  const std::string home = std::filesystem::current_path().string();
  std::vector<Result> rows;
  for (const int n : o.Sizes) {
    RunSize(n, o, base + "/n" + std::to_string(n), rows);
    Check(chdir(home.c_str()) == 0, "cannot change back to " + home);
  }
  std::printf("\n%-24s %7s %6s %10s %8s %11s %10s %12s\n", "step (with painting)", "N", "steps",
              "median ms", "p90 ms", "cpu med ms", "keys/step", "records/step");
  for (const Result& r : rows) {
    std::printf("%-24s %7d %6zu %10.3f %8.3f %11.3f %10.1f %12.1f\n", r.Step.c_str(), r.N,
                r.Millis.size(), Percentile(r.Millis, 0.5), Percentile(r.Millis, 0.9),
                Percentile(r.CpuMillis, 0.5), r.Keys, r.Records);
  }
  if (temporary) std::filesystem::remove_all(base);
  return 0;
}
