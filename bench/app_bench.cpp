// Application benchmark: the long operations a user waits for, timed through the program's own
// code paths (the calls the command-line front end makes, with the silent user interface):
//
//   import    ImportList: the published list read into the import copy and QXDIPT.DAT, then the
//             award file rebuilt (run with an award file already there)
//   start-up  StartUp after a ShutDown: the engine started and the award file rebuilt from the
//             import copy and the own-data file
//   export    ExportOwnData: the own awards written to the own-data file, as after every save
//   raw copy  the floor of the start-up's rebuild: the import copy (QXDIPDT.DAT and .IX) read
//             and the same number of bytes written to a scratch file once, in megabyte blocks and
//             without a sync (the rebuild's writes are not synced inside the start-up either)
//   search    SearchAwards over every award with a term that gives exact and similar hits:
//             data fields + announcement text + own note with similarity, data fields with
//             similarity, and data fields alone
//
//   build/bench/app_bench [--n 5000,100000] [--runs 3] [--dir DIR]
//
// For each N a published list of N awards (fixed seed, about 2 % own awards with own notes) is
// written into DIR/nN (a temporary folder, removed afterwards, when no DIR is given). Every result
// is checked: the award counts after import and start-up, the own-data file written back
// unchanged, every award visited by the search and the same hits in every run. A failed check ends
// the program with exit code 1.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/awardsearch.h"
#include "app/owndata.h"
#include "app/startup.h"
#include "bench/award_sample.h"
#include "engine/dbobject.h"

namespace {

struct Options {
  std::vector<int> Sizes = {5000, 100000};
  int Runs = 3;
  std::string Dir;
};

struct Measured {
  std::string Operation;
  int N = 0;
  std::vector<double> Seconds;
  std::vector<double> Cpu;
};

struct SearchCase {
  const char* Operation;
  SearchOptions Options;
};

// "Leuchtturm" stands in some announcement texts, own notes and short texts (exact hits); the
// lighthouse awards ("Leuchttürme-Diplom ...") are similar to it.
constexpr const char* kTerm = "Leuchtturm";
const SearchCase kSearches[] = {
    {"search fields+text+note, similar", {true, true, true, true}},
    {"search fields, similar", {true, false, false, true}},
    {"search fields, exact", {true, false, false, false}},
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "app_bench: check failed: %s\n", what.c_str());
  std::exit(1);
}

void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// The processor time of the whole program (user and system), next to the wall time: on a machine
// shared with other work the wall time waits for the other work as well.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times a call into `m`: its wall time, and its processor time.
template <typename F>
void Time(Measured& m, F&& f) {
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  f();
  m.Seconds.push_back(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  m.Cpu.push_back(CpuSeconds() - cpu);
}

int AwardCount() {
  return Awards().DiplomFile() != nullptr ? Awards().DiplomFile()->LiveRecordCount() : -1;
}

std::string FileBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  Check(static_cast<bool>(in), std::string("cannot read ") + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The hits of one search case in the first run, to compare the later runs with.
struct Hits {
  bool Known = false;
  SearchResults Lines;
};

void MeasureImport(int n, const SampleCounts& c, Measured& m) {
  ImportSummary s;
  Time(m, [&] { ImportList(false, &s); });
  Check(s.TableRead && s.Rows == c.Rows && s.Added == c.Live && s.Refused == 0,
        "import of " + std::to_string(n) + ": " + std::to_string(s.Added) + " of " +
            std::to_string(c.Live) + " awards added");
  Check(s.Texts == c.MemoTexts,
        "import: " + std::to_string(s.Texts) + " texts, expected " + std::to_string(c.MemoTexts));
  Check(AwardCount() == c.Awards(), "after import: " + std::to_string(AwardCount()) +
                                        " awards, expected " + std::to_string(c.Awards()));
}

// The program ends and starts again: the own awards written back must be the ones it read.
void MeasureStartUp(const SampleCounts& c, const std::string& ownData, Measured& m) {
  ShutDown();
  Check(FileBytes(kOwnDataFile) == ownData, "the own-data file changed at shutdown");
  Time(m, [] { StartUp(); });
  Check(AwardCount() == c.Awards(), "after start-up: " + std::to_string(AwardCount()) +
                                        " awards, expected " + std::to_string(c.Awards()));
}

// After every save the own awards are written out: the file must come out as it was read.
void MeasureExport(const std::string& ownData, Measured& m) {
  bool written = false;
  Time(m, [&written] { written = Awards().ExportOwnData(); });
  Check(written, "the own-data export failed");
  Check(FileBytes(kOwnDataFile) == ownData, "the own-data export changed the file");
}

// Reads `name` whole in megabyte blocks, writing each block to `out`; the bytes copied.
int64_t CopyThrough(const char* name, int out, std::vector<char>& block) {
  const int in = open(name, O_RDONLY);
  Check(in >= 0, std::string("cannot read ") + name);
  int64_t total = 0;
  for (ssize_t n; (n = read(in, block.data(), block.size())) > 0; total += n) {
    Check(write(out, block.data(), static_cast<size_t>(n)) == n, "raw copy: write failed");
  }
  close(in);
  return total;
}

void MeasureRawCopy(Measured& m) {
  constexpr const char* kScratch = "RAWCOPY.TMP";
  std::vector<char> block(1 << 20);
  int64_t bytes = 0;
  Time(m, [&] {
    const int out = open(kScratch, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(out >= 0, "raw copy: cannot create the scratch file");
    bytes = CopyThrough("QXDIPDT.DAT", out, block) + CopyThrough("QXDIPDT.IX", out, block);
    close(out);
  });
  Check(bytes > 0 && std::filesystem::file_size(kScratch) == static_cast<uintmax_t>(bytes),
        "raw copy: not every byte written");
  std::filesystem::remove(kScratch);
}

void MeasureSearch(const SearchCase& sc, const SampleCounts& c, Hits& first, Measured& m) {
  SearchResults results;
  int visited = 0;
  Time(m, [&] {
    SearchAwards(kTerm, sc.Options, results, [&visited] {
      ++visited;
      return false;
    });
  });
  Check(visited == c.Awards(), std::string(sc.Operation) + ": " + std::to_string(visited) +
                                   " awards tested, expected " + std::to_string(c.Awards()));
  Check(!results.empty(), std::string(sc.Operation) + ": no hit");
  if (!first.Known) {
    first = {true, results};
  } else {
    Check(results == first.Lines, std::string(sc.Operation) + ": other hits than in run 1");
  }
}

std::string HitSummary(const SearchCase& sc, const SearchResults& lines) {
  const auto exact = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.compare(0, 4, "100%") == 0;
  });
  if (!sc.Options.Similar) return std::to_string(lines.size()) + " hits";
  return std::to_string(lines.size()) + " hits (" + std::to_string(exact) + " exact, " +
         std::to_string(lines.size() - size_t(exact)) + " similar)";
}

void RunSize(int n, const Options& o, const std::string& dir, std::vector<Measured>& out) {
  std::filesystem::remove_all(dir);  // every run starts from the generated files alone
  std::filesystem::create_directories(dir);
  SampleCounts c;
  std::string error;
  Check(WriteSampleFiles(dir, n, c, error), error);
  std::printf(
      "N=%d: %d table rows (%d live), %d announcement texts, %d own awards (%d changed, "
      "%d new) with own notes\n",
      n, c.Rows, c.Live, c.MemoTexts, c.OwnChanged + c.OwnNew, c.OwnChanged, c.OwnNew);
  Check(chdir(dir.c_str()) == 0, "cannot change to " + dir);
  const std::string ownData = FileBytes(kOwnDataFile);
  StartUp();  // until the first import the award file holds the own awards only
  Measured import{"import (ImportList)", n, {}, {}};
  Measured startUp{"start-up (StartUp, rebuild)", n, {}, {}};
  Measured ownExport{"own-data export (ExportOwnData)", n, {}, {}};
  Measured rawCopy{"raw copy (import copy read+written)", n, {}, {}};
  std::vector<Measured> searches;
  std::vector<Hits> hits(std::size(kSearches));
  for (const SearchCase& sc : kSearches) searches.push_back({sc.Operation, n, {}, {}});
  for (int run = 0; run < o.Runs; ++run) {
    MeasureImport(n, c, import);
    MeasureStartUp(c, ownData, startUp);
    MeasureExport(ownData, ownExport);
    MeasureRawCopy(rawCopy);
    for (size_t i = 0; i < std::size(kSearches); ++i) {
      MeasureSearch(kSearches[i], c, hits[i], searches[i]);
    }
  }
  ShutDown();
  for (size_t i = 0; i < std::size(kSearches); ++i) {
    std::printf("  %s \"%s\": %s\n", kSearches[i].Operation, kTerm,
                HitSummary(kSearches[i], hits[i].Lines).c_str());
  }
  out.push_back(import);
  out.push_back(startUp);
  out.push_back(ownExport);
  out.push_back(rawCopy);
  out.insert(out.end(), searches.begin(), searches.end());
}

double Median(std::vector<double> s) {
  if (s.empty()) return 0;
  std::sort(s.begin(), s.end());
  return s.size() % 2 == 1 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
}

void PrintTable(const std::vector<Measured>& rows) {
  std::printf("\n%-34s %7s %4s %10s %10s %10s %12s %10s\n", "operation", "N", "runs", "median s",
              "min s", "max s", "per award us", "median cpu");
  for (const Measured& m : rows) {
    const double median = Median(m.Seconds);
    const auto [least, most] = std::minmax_element(m.Seconds.begin(), m.Seconds.end());
    std::printf("%-34s %7d %4zu %10.3f %10.3f %10.3f %12.1f %10.3f\n", m.Operation.c_str(), m.N,
                m.Seconds.size(), median, *least, *most, median * 1e6 / m.N, Median(m.Cpu));
  }
}

bool ParseSizes(const std::string& list, std::vector<int>& sizes) {
  sizes.clear();
  size_t pos = 0;
  while (pos <= list.size()) {
    const size_t comma = std::min(list.find(',', pos), list.size());
    const std::string item = list.substr(pos, comma - pos);
    char* end = nullptr;
    const long v = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || v < 1) return false;
    sizes.push_back(static_cast<int>(v));
    pos = comma + 1;
  }
  return !sizes.empty();
}

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const std::string v = argv[i + 1];
    if (a == "--n") {
      if (!ParseSizes(v, o.Sizes)) return false;
    } else if (a == "--runs") {
      o.Runs = std::atoi(v.c_str());
      if (o.Runs < 1) return false;
    } else if (a == "--dir") {
      o.Dir = v;
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::fprintf(stderr, "usage: %s [--n 5000,100000] [--runs 3] [--dir DIR]\n", argv[0]);
    return 2;
  }
  const bool temporary = o.Dir.empty();
  if (temporary) {
    char tmpl[] = "/tmp/app_bench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    o.Dir = tmpl;
  }
  const std::string base = std::filesystem::absolute(o.Dir).string();
  const std::string home = std::filesystem::current_path().string();
  std::vector<Measured> rows;
  for (const int n : o.Sizes) {
    RunSize(n, o, base + "/n" + std::to_string(n), rows);
    Check(chdir(home.c_str()) == 0, "cannot change back to " + home);
  }
  PrintTable(rows);
  if (temporary) std::filesystem::remove_all(base);
  return 0;
}
