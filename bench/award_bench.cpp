// The award workload on our engine and on the stores a developer would otherwise embed, side by
// side in one run. Prints, per phase and size, operations per second (median, min and max of the
// runs) and the ratio of our engine to each store; ends with exit code 2 when a store's checksum
// differs from the others'. The table also shows the read and write system calls per operation
// of the last run.
//
//   award_bench [--n 10000,100000] [--runs 3] [--lookups 100000] [--windows 1000]
//               [--dir DIR] [--stores engine,sqlite,...] [--csv]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/stores.h"

namespace {

struct Options {
  std::vector<int> Sizes{10000, 100000};
  int Runs = 3;
  int Lookups = 100000;
  int Windows = 1000;
  std::string Dir;
  std::vector<std::string> Stores;  // empty: all
  bool Csv = false;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: award_bench [--n N[,N...]] [--runs R] [--lookups L] [--windows W] "
               "[--dir DIR] [--stores S[,S...]] [--csv]\n");
  std::exit(1);
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

std::vector<int> ParseSizes(const std::string& text) {
  std::vector<int> sizes;
  for (const std::string& item : SplitList(text)) sizes.push_back(std::stoi(item));
  return sizes;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  const char* tmp = std::getenv("TMPDIR");
  o.Dir = tmp != nullptr ? tmp : "/tmp";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--csv")
      o.Csv = true;
    else if (a == "--n" && hasValue)
      o.Sizes = ParseSizes(argv[++i]);
    else if (a == "--runs" && hasValue)
      o.Runs = std::stoi(argv[++i]);
    else if (a == "--lookups" && hasValue)
      o.Lookups = std::stoi(argv[++i]);
    else if (a == "--windows" && hasValue)
      o.Windows = std::stoi(argv[++i]);
    else if (a == "--dir" && hasValue)
      o.Dir = argv[++i];
    else if (a == "--stores" && hasValue)
      o.Stores = SplitList(argv[++i]);
    else
      Usage();
  }
  if (o.Runs < 1 || o.Sizes.empty()) Usage();
  return o;
}

// The stores chosen (all when `names` is empty); the engine with the program's cache always, as
// every ratio is taken against it.
std::vector<std::unique_ptr<Store>> ChosenStores(const std::vector<std::string>& names) {
  std::vector<std::unique_ptr<Store>> s;
  s.push_back(MakeEngineStore("engine", kProgramPageBuffers));
  s.push_back(MakeEngineStore("engine-bigcache", kBigPageBuffers));
  s.push_back(MakeSqliteStore("sqlite", false));
  s.push_back(MakeSqliteStore("sqlite-batch", true));
  s.push_back(MakeLmdbStore());
  s.push_back(MakeRawStore());
  std::erase_if(s, [&](const std::unique_ptr<Store>& store) {
    const std::string name = store->Name();
    return !names.empty() && name != "engine" &&
           std::find(names.begin(), names.end(), name) == names.end();
  });
  return s;
}

size_t OpsOf(Phase p, const Workload& w) {
  switch (p) {
    case Phase::Insert:
      return w.Records.size();
    case Phase::Lookup:
      return w.LookupDipNrs.size();
    case Phase::Walk:
      return w.Records.size();
    case Phase::Window:
      return w.WindowStarts.size();
    case Phase::Change:
      return w.Changes.size();
    case Phase::Delete:
      return w.Deletions.size();
  }
  return 0;
}

using ResultKey = std::pair<Phase, std::string>;  // phase, store

// Every store's checksum of a phase must equal the first one recorded for that phase.
class ChecksumBook {
 public:
  void Enter(Phase p, const char* store, const Checksum& ck) {
    auto [it, fresh] = first_.try_emplace(p, store, ck);
    if (fresh || ck.SameAs(it->second.second)) return;
    Fail(store, std::string("checksum of phase ") + PhaseName(p) + " differs from " +
                    it->second.first + "'s:\n  " + ck.Text() + "\n  " + it->second.second.Text());
  }

 private:
  std::map<Phase, std::pair<std::string, Checksum>> first_;
};

// The process's read and write system calls so far (LMDB's page faults do not show here).
struct IoCount {
  double Reads = 0, Writes = 0;
};

IoCount ReadIoCount() {
  IoCount c;
  std::ifstream in("/proc/self/io");
  std::string name;
  double value = 0;
  while (in >> name >> value) {
    if (name == "syscr:") c.Reads = value;
    if (name == "syscw:") c.Writes = value;
  }
  return c;
}

struct Results {
  std::map<ResultKey, std::vector<double>> Rates;  // ops/s of every run
  std::map<ResultKey, IoCount> IoPerOp;            // of the last run
};

// Runs one phase, timed, and checks its checksum against the other stores'.
void RunPhase(Store& store, Phase p, const Workload& w, ChecksumBook& book, Results& out) {
  Checksum ck;
  const IoCount io0 = ReadIoCount();
  const auto t0 = std::chrono::steady_clock::now();
  store.Run(p, w, ck);
  const std::chrono::duration<double> s = std::chrono::steady_clock::now() - t0;
  const IoCount io1 = ReadIoCount();
  book.Enter(p, store.Name(), ck);
  const double ops = static_cast<double>(OpsOf(p, w));
  out.Rates[{p, store.Name()}].push_back(ops / s.count());
  out.IoPerOp[{p, store.Name()}] = {(io1.Reads - io0.Reads) / ops, (io1.Writes - io0.Writes) / ops};
}

// Runs every phase of one store once on fresh files.
void RunStore(Store& store, const Workload& w, const std::string& base, ChecksumBook& book,
              Results& out) {
  std::string dir = base + "/award_bench.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) Fail(store.Name(), "cannot make a folder in " + base);
  store.Open(dir);
  for (Phase p : kPhases) {
    if (store.Runs(p)) RunPhase(store, p, w, book, out);
  }
  store.Close();
  std::filesystem::remove_all(dir);
}

struct Stats {
  double Median, Min, Max;
};

Stats StatsOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  const double median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

void PrintCsv(int n, const std::map<ResultKey, std::vector<double>>& rates,
              const std::vector<std::unique_ptr<Store>>& stores) {
  for (Phase p : kPhases) {
    for (const auto& s : stores) {
      auto it = rates.find({p, s->Name()});
      if (it == rates.end()) continue;
      const Stats st = StatsOf(it->second);
      std::printf("%s,%d,%s,%.0f,%.0f,%.0f\n", PhaseName(p), n, s->Name(), st.Median, st.Min,
                  st.Max);
    }
  }
}

void PrintTable(int n, int runs, const Results& results,
                const std::vector<std::unique_ptr<Store>>& stores) {
  const auto& rates = results.Rates;
  std::printf("\nN = %d, %d runs (operations per second; engine/x = engine median / x median)\n", n,
              runs);
  std::printf("%-7s %-16s %12s %12s %12s %9s %9s %9s\n", "phase", "store", "median", "min", "max",
              "engine/x", "reads/op", "writes/op");
  for (Phase p : kPhases) {
    const double engine = StatsOf(rates.at({p, "engine"})).Median;
    for (const auto& s : stores) {
      auto it = rates.find({p, s->Name()});
      if (it == rates.end()) continue;
      const Stats st = StatsOf(it->second);
      const IoCount io = results.IoPerOp.at({p, s->Name()});
      std::printf("%-7s %-16s %12.0f %12.0f %12.0f %9.2f %9.2f %9.2f\n", PhaseName(p), s->Name(),
                  st.Median, st.Min, st.Max, engine / st.Median, io.Reads, io.Writes);
    }
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  const auto stores = ChosenStores(o.Stores);
  for (int n : o.Sizes) {
    const Workload w = MakeWorkload(n, o.Lookups, o.Windows, 4711);
    ChecksumBook book;
    Results results;
    for (int r = 0; r < o.Runs; ++r) {
      for (const auto& s : stores) RunStore(*s, w, o.Dir, book, results);
    }
    if (o.Csv)
      PrintCsv(n, results.Rates, stores);
    else
      PrintTable(n, o.Runs, results, stores);
  }
  return 0;
}
