// Index benchmark: inserting 100,000 keys into an empty index, exact searches among them, and an
// ordered walk over all of them, with the page cache size the program uses (160 buffers).
//
//   build/bench/index_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/recfile.h"

namespace {

// Every benchmark in this file works on this many keys.
constexpr int kKeys = 100000;
// main requires EngineStart to grant exactly this many page buffers.
constexpr int kPageBuffers = 160;

std::string g_dir;

std::vector<std::string> ShuffledKeys() {
  std::vector<std::string> keys;
  keys.reserve(kKeys);
  for (int i = 0; i < kKeys; ++i) {
    char buf[24];
    // The keys are 12 characters long, for example i = 200 gives 1583800 % 1000003 = 583797,
    // written "CALL00583797". Because 7919 shares no factor with 1000003 and i stays below
    // 1000003, all 100,000 keys are distinct.
    std::snprintf(buf, sizeof buf, "CALL%08d", i * 7919 % 1000003);
    keys.emplace_back(buf);
  }
  // The fixed seed gives a random-looking insertion order that is the same on every run.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
  return keys;
}

const std::vector<std::string>& Keys() {
  // Built once on the first call and then shared by all benchmarks.
  static const std::vector<std::string> keys = ShuffledKeys();
  return keys;
}

// A fresh record file with one index of key length 20, filled with every key.
EngineFile* FilledFile(const std::string& name) {
  const KeyDescription key{20, 0};
  CreateEngineFile(name, 32, 1, &key);
  EngineFile* f = nullptr;
  OpenEngineFile(f, name, false, false, false, false);
  // Insert errors are checked only once, after all insertions. A failure anywhere therefore
  // returns nullptr, and the file is left open.
  if (!EngineOK) return nullptr;
  const auto& keys = Keys();
  for (int i = 0; i < kKeys; ++i) {
    // Reference numbers run from 1 to kKeys in insertion order.
    InsertIndexKey(f, 1, i + 1, IFDKeyStr(keys[static_cast<size_t>(i)]));
  }
  return EngineOK ? f : nullptr;
}

void Insert100k(benchmark::State& state) {
  for (auto _ : state) {
    // Each iteration builds a new file under the same name. Filling and closing are both timed.
    EngineFile* f = FilledFile(g_dir + "/INSERT");
    if (f == nullptr) {
      state.SkipWithError("insert failed");
      break;
    }
    CloseEngineFile(f);  // includes writing back every page
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(Insert100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The searches and walks share one filled file.
EngineFile* SharedFile() {
  // A function-local static, so the file is filled once, when the first search or walk benchmark
  // starts and before its timed loop. It is never closed, and main deletes its files after
  // EngineStop.
  static EngineFile* f = FilledFile(g_dir + "/SHARED");
  return f;
}

void ExactSearch(benchmark::State& state) {
  EngineFile* f = SharedFile();
  const auto& keys = Keys();
  std::mt19937 rng(7);
  for (auto _ : state) {
    // Every chosen key is in the file, so each search should hit.
    const IFDKeyStr key(keys[rng() % kKeys]);
    int32_t ref = 0;
    FindIndexKey(f, 1, ref, key);
    benchmark::DoNotOptimize(ref);
  }
  // EngineOK is read once, after the loop, so it reflects only the last search.
  if (!EngineOK) state.SkipWithError("search failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ExactSearch);

void OrderedWalk(benchmark::State& state) {
  EngineFile* f = SharedFile();
  for (auto _ : state) {
    // Resetting the cursor makes NextIndexKey start again at the first key. The loop stops when
    // EngineOK turns false at the end of the index.
    ResetCursor(f, 1);
    int32_t ref = 0;
    IFDKeyStr key;
    int n = 0;
    for (NextIndexKey(f, 1, ref, key); EngineOK; NextIndexKey(f, 1, ref, key)) ++n;
    if (n != kKeys) state.SkipWithError("walk missed keys");
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(OrderedWalk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char tmpl[] = "/tmp/diplome-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  g_dir = tmpl;
  // EngineStart returns the number of buffers it obtained. Getting fewer ends the program with
  // code 1.
  if (EngineStart(0, kPageBuffers) != kPageBuffers) return 1;
  benchmark::RunSpecifiedBenchmarks();
  EngineStop();
  // Removes the data and index files of both named files. A failed unlink, such as for a file a
  // filter never created, is ignored.
  for (const char* n : {"/INSERT", "/SHARED"}) {
    for (const char* ext : {".DAT", ".IX"}) unlink((g_dir + n + ext).c_str());
  }
  rmdir(g_dir.c_str());
  benchmark::Shutdown();
  return 0;
}
