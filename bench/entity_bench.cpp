// Benchmark of the entity resolution:
//
//   load      CountryFile::LoadFile of the country file (the installed cty.csv unless --cty)
//   resolve   ResolveCall over N generated calls: plain calls of many countries, portable forms
//             (/P, /M, prefix/call, call/prefix, another call area), ships, exact calls of the
//             file and calls that match nothing
//
//   build/bench/entity_bench [--calls 100000] [--runs 5] [--cty PATH]
//
// The calls are made from a fixed seed. Every run's result is checked (how many resolved, the
// same in every run); a failed check ends the program with exit code 1.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "userlog/countryfile.h"
#include "userlog/entity.h"

namespace {

struct Options {
  int Calls = 100000;
  int Runs = 5;
  std::string Cty = CountryFileLocations{}.SystemFile;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "entity_bench: check failed: %s\n", what.c_str());
  std::exit(1);
}

// A small fixed-seed generator (the same calls on every machine).
class Random {
 public:
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint64_t state_ = 20240315;
};

const char* const kPrefixes[] = {"DL", "DK", "OE", "HB9", "F",  "G",  "GM", "I",   "IT9", "EA",
                                 "PA", "ON", "OK", "SP",  "OZ", "SM", "LA", "OH",  "UA",  "UA9",
                                 "W",  "K",  "N",  "VE",  "JA", "VK", "ZL", "PY",  "LU",  "ZS",
                                 "CN", "5B", "4X", "VU",  "BY", "HL", "XE", "KH6", "TA",  "YO"};
const char* const kPlaces[] = {"EA8", "KH6", "F", "I", "OH0", "SV9", "VP2E", "HB0", "ZF", "6Y"};
const char* const kSuffixes[] = {"P", "M", "QRP", "LH"};
const char* const kExact[] = {"7O2A", "VE2FK", "4U1UN", "W1AW/KG4", "3D2AG/P", "GB0SI", "4U1VIC"};

std::string Letters(Random& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + r.Below(26));
  return s;
}

std::string Call(Random& r) {
  return kPrefixes[r.Below(std::size(kPrefixes))] + std::to_string(r.Below(10)) +
         Letters(r, 1 + r.Below(3));
}

// Four calls in five plain, the rest in the other forms loggers meet.
std::string InSomeForm(Random& r, const std::string& call) {
  const int kind = r.Below(100);
  if (kind < 80) return call;
  if (kind < 86) return call + "/" + kSuffixes[r.Below(std::size(kSuffixes))];
  if (kind < 90) return kPlaces[r.Below(std::size(kPlaces))] + ("/" + call);
  if (kind < 92) return call + "/" + kPlaces[r.Below(std::size(kPlaces))];
  if (kind < 94) return call + "/" + std::to_string(r.Below(10));
  if (kind < 95) return call + "/MM";
  if (kind < 98) return kExact[r.Below(std::size(kExact))];
  return "Q" + std::to_string(r.Below(10)) + Letters(r, 2);  // no entity has Q
}

std::vector<std::string> MakeCalls(int n) {
  Random r;
  std::vector<std::string> calls;
  calls.reserve(n);
  for (int i = 0; i < n; ++i) {
    std::string c = InSomeForm(r, Call(r));
    if (r.Below(20) == 0)
      std::transform(c.begin(), c.end(), c.begin(), [](char ch) { return std::tolower(ch); });
    calls.push_back(std::move(c));
  }
  return calls;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--calls") == 0)
      o.Calls = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--runs") == 0)
      o.Runs = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--cty") == 0)
      o.Cty = argv[i + 1];
    else
      Fail(std::string("unknown option ") + argv[i]);
  }
  if (o.Calls < 1 || o.Runs < 1) Fail("--calls and --runs must be at least 1");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  CountryFile cty;
  const auto loadStart = std::chrono::steady_clock::now();
  const LogResult loaded = cty.LoadFile(o.Cty);
  const double loadSeconds = Since(loadStart);
  if (!loaded.Ok()) Fail(LogText(loaded, LogLanguage::kEnglish));
  std::printf("load      %s: %zu entities, %zu prefixes and exact calls, %.1f ms\n", o.Cty.c_str(),
              cty.EntityCount(), cty.KeyCount(), loadSeconds * 1e3);

  const std::vector<std::string> calls = MakeCalls(o.Calls);
  std::vector<double> seconds;
  long firstResolved = -1;
  for (int run = 0; run < o.Runs; ++run) {
    long resolved = 0, zones = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& c : calls) {
      const EntityInfo e = ResolveCall(cty, c);
      resolved += e.Resolved;
      zones += e.CqZone + e.ItuZone;
    }
    seconds.push_back(Since(start));
    if (firstResolved < 0) firstResolved = resolved;
    if (resolved != firstResolved || zones == 0) Fail("the runs resolved different calls");
  }
  // Ships (1 %) and the Q calls (2 %) resolve to nothing; every other call must resolve.
  if (firstResolved < o.Calls * 95L / 100) Fail("too few calls resolved");
  std::sort(seconds.begin(), seconds.end());
  std::printf("resolve   %d calls (%ld resolved): best %.1f ms, median %.1f ms (%.0f ns a call)\n",
              o.Calls, firstResolved, seconds.front() * 1e3, seconds[seconds.size() / 2] * 1e3,
              seconds.front() * 1e9 / o.Calls);
  return 0;
}
