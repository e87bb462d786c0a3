// Start-up of the windowed program: from creating the main window (engine start, award file
// rebuilt from the import copy and the own awards, window prepared, list bound) to the first
// painted list, over generated award lists. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//
//   build/bench/window_bench [--n 5000,100000] [--runs 5] [--dir DIR]
//
// Each size's list is written into DIR/nN (a temporary folder when no DIR is given) and imported
// once; every run then starts the window there and closes it again. Prints the median, minimum
// and maximum, and where the time of the median run went; and the longest time the window went
// without handling its messages while it was on the screen (a timer of 2 ms watches the gaps).
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/awardimport.h"
#include "app/startup.h"
#include "bench/award_sample.h"
#include "forms/mainwindow.h"
#include "ui/stringgrid.h"

namespace {

struct Options {
  std::vector<int> Sizes = {5000, 100000};
  int Runs = 5;
  std::string Dir;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--n") {
      o.Sizes.clear();
      for (const auto& part : QString::fromLatin1(argv[i + 1]).split(',')) {
        o.Sizes.push_back(part.toInt());
      }
    } else if (flag == "--runs") {
      o.Runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (flag == "--dir") {
      o.Dir = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      std::exit(2);
    }
  }
  return o;
}

// Watches the list grid for its first paint.
class FirstPaint : public QObject {
 public:
  bool Seen = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && !Seen) {
      Seen = true;
      QTimer::singleShot(0, [] { QApplication::exit(0); });
    }
    return false;
  }
};

struct Run {
  double Total = 0;    // window creation to first painted list
  double Created = 0;  // of which: the constructor (start-up, rebuild, preparation, binding)
  double Shown = -1;   // when the window first was on the screen (-1: only at the end)
  double Gap = 0;      // the longest time without messages handled while the window was shown
};

// Ticks while messages are handled; the gaps between ticks while the window is visible.
class GapWatch {
 public:
  GapWatch(QElapsedTimer& clock, Run& run) : clock_(clock), run_(run) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  void Tick() {
    const double now = clock_.nsecsElapsed() / 1e6;
    const bool visible = AnyTopLevelVisible();
    if (visible && run_.Shown < 0) run_.Shown = now;
    if (visible && wasVisible_) run_.Gap = std::max(run_.Gap, now - last_);
    wasVisible_ = visible;
    last_ = now;
  }

 private:
  static bool AnyTopLevelVisible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible()) return true;
    }
    return false;
  }
  QElapsedTimer& clock_;
  Run& run_;
  QTimer timer_;
  bool wasVisible_ = false;
  double last_ = 0;
};

Run StartOnce() {
  QElapsedTimer clock;
  clock.start();
  Run r;
  GapWatch gaps(clock, r);
  auto* window = new Tdiplomhauptwin;
  r.Created = clock.nsecsElapsed() / 1e6;
  FirstPaint watch;
  auto* grid = window->findChild<TStringGrid*>("Grid");
  if (grid == nullptr) {
    std::fprintf(stderr, "no list grid\n");
    std::exit(1);
  }
  grid->installEventFilter(&watch);
  window->show();
  QApplication::exec();
  r.Total = clock.nsecsElapsed() / 1e6;
  gaps.Tick();
  grid->removeEventFilter(&watch);
  delete window;
  return r;
}

bool Prepare(const std::string& dir, int n) {
  std::filesystem::create_directories(dir);
  SampleCounts counts;
  std::string error;
  if (!WriteSampleFiles(dir, n, counts, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  if (chdir(dir.c_str()) != 0) return false;
  StartUp();
  ImportList(false);
  ShutDown();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const Options o = ParseOptions(argc, argv);
  TApplication app(argc, argv);
  char home[4096];
  if (getcwd(home, sizeof home) == nullptr) return 1;
  const std::string base =
      o.Dir.empty()
          ? (std::filesystem::temp_directory_path() / ("window_bench." + std::to_string(getpid())))
                .string()
          : o.Dir;
  std::printf("%-8s %10s %10s %10s %14s %10s %12s\n", "awards", "median ms", "min ms", "max ms",
              "constructor ms", "shown ms", "max gap ms");
  for (int n : o.Sizes) {
    const std::string dir = base + "/n" + std::to_string(n);
    if (!Prepare(dir, n)) return 1;
    std::vector<Run> runs;
    for (int i = 0; i < o.Runs; ++i) runs.push_back(StartOnce());
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.Total < b.Total; });
    const Run& median = runs[runs.size() / 2];
    const double gap = std::max_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
                         return a.Gap < b.Gap;
                       })->Gap;
    std::printf("%-8d %10.1f %10.1f %10.1f %14.1f %10.1f %12.1f\n", n, median.Total,
                runs.front().Total, runs.back().Total, median.Created, median.Shown, gap);
    if (chdir(home) != 0) return 1;
    if (o.Dir.empty()) std::filesystem::remove_all(dir);
  }
  if (o.Dir.empty()) std::filesystem::remove_all(base);
  return 0;
}
