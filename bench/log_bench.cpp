// Benchmark of the user's log, through the program's own code paths (the calls diplomctl makes):
//
//   read       ReadAdif over a generated log file (the tag form, UTF-8)
//   import     ImportLogBytes into an empty log: read, checked, every QSO stored and the log file
//              written (and synced)
//   reimport   ImportLogBytes of the same file again: the log read, every QSO found and merged,
//              none added (the log is not written again: nothing changed)
//   progress   what "diplomctl progress --all" does: the rules file, the log and the country file
//              read (the columns built, every contact's place resolved), every award with a rule
//              or a prefix counted and sorted; the loading and the counting also on their own
//              (every award's figures are checked against the award counted alone)
//   one award  the figures and the explanation of one award counting every call by entity per
//              band with confirmations (the rule dialog recounting as the user types)
//   the log    LoadLog alone: QXDIPLOG.ADI read and every contact made
//   useful     what "diplomctl useful CALL" does once rules and log are loaded: every award asked
//              whether a contact with a station would count and what it would add; the first
//              question after loading (the log's contacts grouped by unit on the way) and the
//              slowest of several calls of busy and rare prefixes, with and without band and mode
//   hostile    ReadAdif over inputs that a reader searching ahead from every "<" takes quadratic
//              time on, each as long as the log file: one value of "<" only, "<EOR>" only, "<"
//              only, and "<A:1>" without a ">" after it; reading stays linear, so each takes
//              about as long as the read of the log itself
//
// Each row also shows the peak memory of the process while that operation ran (the high water mark
// is started anew before each run, so a row is not blurred by the ones before it; it includes what
// the benchmark itself holds, the generated file's bytes among it).
//
//   build/bench/log_bench [--qsos 100000] [--awards 5000] [--runs 3] [--dir DIR]
//
// The awards are a generated published list (bench/award_sample.h), imported as the user imports
// it; every award gets a rule of its own, of every unit kind (contacts, stations, entities,
// continents, zones, a field, a field's first characters), a quarter of them for every call,
// some per band or mode group, within dates or counting confirmed units only. The log's QSOs are
// made from a fixed seed, each one different. Every result is checked (QSOs added, none added
// again, awards counted); a failed check ends the program with exit code 1.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/startup.h"
#include "bench/award_sample.h"
#include "engine/dateconv.h"
#include "userlog/adif.h"
#include "userlog/counting.h"
#include "userlog/countingrules.h"
#include "userlog/logimport.h"
#include "userlog/logloader.h"
#include "userlog/qsofile.h"
#include "userlog/standings.h"
#include "userlog/usefulcall.h"

namespace {

struct Options {
  int Qsos = 100000;
  int Awards = 5000;
  int Runs = 3;
  std::string Dir;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "log_bench: check failed: %s\n", what.c_str());
  std::exit(1);
}

void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// Processor time of the process so far (user and system), in seconds.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

struct Measured {
  std::string Operation;
  std::vector<double> Seconds;
  std::vector<double> Cpu;
  double PeakMb = 0;  // the most memory the process held during any run of it
};

// The most memory the process has held since the last ResetPeakRss(), in MB (the kernel's high
// water mark; where it cannot be reset, since the process began).
double PeakRssMb() {
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    double kb = -1;
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
    }
    std::fclose(f);
    if (kb >= 0) return kb / 1024.0;
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// Starts the high water mark anew at what the process holds now, so that the peak of one
// operation is not blurred by the rows before it.
void ResetPeakRss() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Runs `f` once, keeping its wall-clock and processor time (on a machine shared with other work
// the processor time tells what the operation itself costs) and the peak memory while it ran.
void Time(Measured& m, const std::function<void()>& f) {
  ResetPeakRss();
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  f();
  m.Seconds.push_back(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  m.Cpu.push_back(CpuSeconds() - cpu);
  m.PeakMb = std::max(m.PeakMb, PeakRssMb());
}

// A small fixed-seed generator (the same log on every machine).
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

const char* const kPrefixes[] = {"DL", "DA", "DK", "DJ", "OE", "HB9", "F",  "G",  "I", "EA", "EA8",
                                 "PA", "ON", "OK", "SP", "OZ", "SM",  "LA", "OH", "W", "K",  "JA"};
const char* const kBands[] = {"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m"};
const char* const kModes[] = {"CW", "SSB", "FT8", "RTTY", "FM"};
const char* const kStates[] = {"NY", "CA", "TX", "VA", "CO", "WA", "FL", "OH"};
const char* const kUnits[] = {"qso", "call", "dxcc",  "cont",
                              "cqz", "ituz", "STATE", "GRIDSQUARE:4"};

std::string Field(const char* name, const std::string& value) {
  return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value + " ";
}

// N different QSOs (the call carries the QSO's number), with umlauts in a further field.
std::string MakeLog(int n) {
  Random r;
  std::string out = "log_bench\r\n<ADIF_VER:5>3.1.4 <EOH>\r\n";
  char buf[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%s%d%c%c%d", kPrefixes[r.Below(22)], r.Below(10),
                  'A' + r.Below(26), 'A' + r.Below(26), i);
    const std::string call = buf;
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", 2000 + r.Below(25), 1 + r.Below(12),
                  1 + r.Below(28));
    const std::string date = buf;
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", r.Below(24), r.Below(60), r.Below(60));
    out += Field("CALL", call) + Field("QSO_DATE", date) + Field("TIME_ON", buf) +
           Field("BAND", kBands[r.Below(10)]) + Field("MODE", kModes[r.Below(5)]) +
           Field("FREQ", "14.074") + Field("RST_SENT", "599") + Field("RST_RCVD", "579") +
           Field("NAME", "Jürgen");
    // Fields awards count by, and confirmations, on some contacts.
    if (r.Below(4) == 0) out += Field("STATE", kStates[r.Below(8)]);
    std::snprintf(buf, sizeof buf, "JO%d%d%c%c", r.Below(10), r.Below(10), 'a' + r.Below(24),
                  'a' + r.Below(24));
    if (r.Below(2) == 0) out += Field("GRIDSQUARE", buf);
    if (r.Below(3) == 0) out += Field("LOTW_QSL_RCVD", "Y");
    if (r.Below(5) == 0) out += Field("QSL_RCVD", "Y");
    out += "<EOR>\r\n";
  }
  return out;
}

// A rule of its own for every award, of every unit kind: one or two prefixes (every call for a
// quarter), some bands, per band or mode group, within dates, confirmed units only.
void WriteRules(Random& r) {
  RuleSet rules;
  Awards().ForEachAward(kKeyDipNr, [&](const AwardRecord& a) {
    AwardRule rule;
    rule.Number = a.GetInt(diplom::DipNr);
    rule.Prefixes = {kPrefixes[r.Below(22)]};
    if (r.Below(2) == 0) rule.Prefixes.push_back(kPrefixes[r.Below(22)]);
    if (r.Below(4) == 0) rule.Prefixes = {"*"};
    if (r.Below(2) == 0) rule.Bands = {kBands[r.Below(10)], kBands[r.Below(10)]};
    Check(ParseUnit(kUnits[r.Below(8)], rule).Ok(), "unit");
    rule.PerBand = r.Below(4) == 0;
    rule.PerModeGroup = r.Below(8) == 0;
    if (r.Below(4) == 0) rule.From = DayNumberOf(1, 1, 2010 + r.Below(10));
    if (r.Below(4) == 0) rule.To = DayNumberOf(31, 12, 2020 + r.Below(5));
    if (r.Below(3) == 0) rule.Qsl = uint8_t(1 + r.Below(15));
    rules.Put(rule);
    return true;
  });
  Check(rules.Save().Ok(), "the rules file cannot be written");
}

void RemoveLog() {
  std::remove(kLogFileName);
}

double Median(std::vector<double> s) {
  std::sort(s.begin(), s.end());
  return s[s.size() / 2];
}

void PrintTable(const std::vector<Measured>& rows) {
  std::printf("\n%-44s %4s %10s %10s %10s %12s %8s\n", "operation", "runs", "median s", "min s",
              "max s", "median cpu s", "peak MB");
  for (const Measured& m : rows) {
    const auto [lo, hi] = std::minmax_element(m.Seconds.begin(), m.Seconds.end());
    std::printf("%-44s %4zu %10.3f %10.3f %10.3f %12.3f %8.0f\n", m.Operation.c_str(),
                m.Seconds.size(), Median(m.Seconds), *lo, *hi, Median(m.Cpu), m.PeakMb);
  }
}

// Reading inputs as long as the log of `bytes` that take a reader searching ahead from each "<"
// quadratic time; each must be read without records and without a refusal of the file.
std::vector<Measured> HostileReads(size_t bytes, int runs) {
  const auto repeated = [bytes](const std::string& piece) {
    std::string out;
    while (out.size() < bytes) out += piece;
    return out;
  };
  const std::string lts(bytes, '<');
  const std::pair<std::string, std::string> inputs[] = {
      {"one value of \"<\" only", "<EOH><COMMENT:" + std::to_string(bytes) + ">" + lts + " <EOR>"},
      {"\"<EOR>\" only", repeated("<EOR>")},
      {"\"<\" only", lts},
      {"\"<A:1>\" without \">\" after it", repeated("<A:1")},
  };
  std::vector<Measured> rows;
  for (const auto& [what, input] : inputs) {
    Measured m{"read " + std::to_string(input.size()) + " bytes of " + what, {}, {}};
    for (int run = 0; run < runs; ++run) {
      Time(m, [&] { Check(ReadAdif(input).Records.size() <= 1, "hostile read: " + what); });
    }
    rows.push_back(m);
  }
  return rows;
}

// The question what a contact would be good for, as the standings window asks it at each key
// press: the awards read once, then each call put to every award.
void TimeUseful(const RuleSet& rules, const LoadedLog& log, Measured& first, Measured& next) {
  std::vector<AwardToCount> awards;
  Check(AwardsToCount(rules, awards), "useful: the award file");
  const struct {
    const char *Call, *Band, *Mode;
  } asked[] = {{"DL1ABC", "", ""},   {"DL9ZZ", "20m", "CW"}, {"W1AW", "40m", "FT8"},
               {"EA8XX", "", "SSB"}, {"JA1QQ", "10m", ""},   {"HB9ABC/P", "6m", "RTTY"}};
  double slowest = -1, slowestCpu = 0;
  for (size_t i = 0; i < std::size(asked); ++i) {
    Measured one{"", {}, {}};
    size_t found = 0;
    Time(one, [&] {
      ProspectQso q;
      Check(MakeProspect(asked[i].Call, asked[i].Band, asked[i].Mode, CurrentDayNumber(),
                         &log.Cty(), q)
                .Ok(),
            "useful: the call");
      found = UsefulFor(awards, log, q).size();
    });
    Check(found > 0, std::string("useful: no award for ") + asked[i].Call);
    if (i == 0) {
      first.Seconds.push_back(one.Seconds[0]), first.Cpu.push_back(one.Cpu[0]);
      first.PeakMb = std::max(first.PeakMb, one.PeakMb);
    } else if (one.Seconds[0] > slowest) {
      slowest = one.Seconds[0], slowestCpu = one.Cpu[0];
    }
    next.PeakMb = std::max(next.PeakMb, one.PeakMb);
  }
  next.Seconds.push_back(slowest);
  next.Cpu.push_back(slowestCpu);
}

// Every award counted together (AllStandings) against the award counted alone (not timed).
void CheckEachAlone(const RuleSet& rules, const LoadedLog& log,
                    const std::vector<AwardStanding>& standings) {
  std::vector<AwardToCount> awards;
  Check(AwardsToCount(rules, awards), "the award file");
  Check(awards.size() == standings.size(), "standings: not every award");
  std::vector<AwardStanding> alone;
  for (const AwardToCount& a : awards) alone.push_back(CountAward(a, log));
  const auto byNumber = [](const AwardStanding& a, const AwardStanding& b) {
    return a.Number < b.Number;
  };
  std::vector<AwardStanding> together = standings;
  std::sort(together.begin(), together.end(), byNumber);
  std::sort(alone.begin(), alone.end(), byNumber);
  for (size_t i = 0; i < alone.size(); ++i) {
    const AwardAnswer &x = together[i].Answer, &y = alone[i].Answer;
    Check(together[i].Number == alone[i].Number && x.Worked == y.Worked &&
              x.Confirmed == y.Confirmed && x.Submitted == y.Submitted &&
              together[i].Counting == alone[i].Counting,
          "award " + std::to_string(alone[i].Number) + " counts otherwise alone");
  }
}

void Run(const Options& o, const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SampleCounts c;
  std::string error;
  Check(WriteSampleFiles(dir, o.Awards, c, error), error);
  Check(chdir(dir.c_str()) == 0, "cannot change to " + dir);
  StartUp();
  ImportSummary imported;
  ImportList(false, &imported);
  Check(imported.Added == c.Live, "the award list was not imported whole");
  Random r;
  WriteRules(r);
  const std::string log = MakeLog(o.Qsos);
  std::printf("%d QSOs (%zu bytes), %d awards\n", o.Qsos, log.size(), c.Awards());
  const auto n = std::to_string(o.Qsos);
  Measured read{"read " + n + " QSOs (ReadAdif)", {}, {}};
  Measured import{"import " + n + " QSOs into an empty log", {}, {}};
  Measured again{"import the same " + n + " QSOs again", {}, {}};
  Measured progress{"progress --all over " + std::to_string(c.Awards()) + " awards", {}, {}};
  Measured loading{"  of it: load rules, log and country file", {}, {}};
  Measured counting{"  of it: count and sort every award", {}, {}};
  Measured logOnly{"  the log file alone (LoadLog)", {}, {}};
  Measured figures{"one award's figures (every call, dxcc/band)", {}, {}};
  Measured explained{"one award's explanation (same rule)", {}, {}};
  Measured usefulFirst{"useful CALL, every award (first after load)", {}, {}};
  Measured usefulNext{"useful CALL, every award (slowest of 6)", {}, {}};
  size_t standingsCount = 0;
  for (int run = 0; run < o.Runs; ++run) {
    Time(read, [&] { Check(ReadAdif(log).Records.size() == size_t(o.Qsos), "read"); });
    RemoveLog();
    LogImportSummary s;
    Time(import, [&] { s = ImportLogBytes(log); });
    Check(s.Result.Ok() && s.Stored.Added == o.Qsos, "import added " +
                                                         std::to_string(s.Stored.Added) + ": " +
                                                         LogText(s.Result, LogLanguage::kEnglish));
    Time(again, [&] { s = ImportLogBytes(log); });
    Check(s.Result.Ok() && s.Stored.Added == 0 && s.Stored.AlreadyThere == o.Qsos,
          "the import again added QSOs");
    std::vector<AwardStanding> standings;
    Time(progress, [&] {
      RuleSet rules;
      LoadedLog loaded;
      const LogResult loadedOk = LoadRulesAndLog(rules, loaded);
      Check(loadedOk.Ok() && AllStandings(rules, loaded, standings),
            LogText(loadedOk, LogLanguage::kEnglish));
    });
    Check(!standings.empty() && standings.front().Counting > 0, "progress counted nothing");
    standingsCount = standings.size();
    RuleSet rules;
    LoadedLog loaded;
    Time(loading, [&] { Check(LoadRulesAndLog(rules, loaded).Ok(), "load"); });
    Time(counting, [&] { Check(AllStandings(rules, loaded, standings), "count"); });
    CheckEachAlone(rules, loaded, standings);
    Time(logOnly, [&] {
      std::vector<Qso> qsos;
      Check(LoadLog(qsos).Ok() && qsos.size() == size_t(o.Qsos), "the log alone");
    });
    AwardRule one;
    Check(ParseRuleLine("1;*;;;;N;;dxcc;band;;lotw,card", one).Ok(), "rule");
    size_t worked = 0;
    Time(figures, [&] { worked = loaded.Answer(one).Worked; });
    Time(explained, [&] { Check(loaded.Explain(one).Answer.Worked == worked, "explain"); });
    Check(worked > 0, "one award counted nothing");
    TimeUseful(rules, loaded, usefulFirst, usefulNext);
  }
  ShutDown();
  std::printf("progress --all: %zu awards with a rule or a prefix\n", standingsCount);
  std::vector<Measured> rows = {read,    import,  again,     progress,    loading,   counting,
                                logOnly, figures, explained, usefulFirst, usefulNext};
  for (Measured& m : HostileReads(log.size(), o.Runs)) rows.push_back(m);
  PrintTable(rows);
  double peak = PeakRssMb();
  for (const Measured& m : rows) peak = std::max(peak, m.PeakMb);
  std::printf("\nimport / read (median): %.2f\npeak RSS of the process: %.0f MB\n",
              Median(import.Seconds) / Median(read.Seconds), peak);
}  // namespace

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--qsos") {
      o.Qsos = std::atoi(argv[i + 1]);
    } else if (a == "--awards") {
      o.Awards = std::atoi(argv[i + 1]);
    } else if (a == "--runs") {
      o.Runs = std::atoi(argv[i + 1]);
    } else if (a == "--dir") {
      o.Dir = argv[i + 1];
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o.Qsos > 0 && o.Awards > 0 && o.Awards <= kMostListedAwards && o.Runs > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: log_bench [--qsos 100000] [--awards 5000] [--runs 3] [--dir DIR]\n");
    return 2;
  }
  const bool temporary = o.Dir.empty();
  const std::string dir =
      temporary ? std::filesystem::temp_directory_path() / ("log_bench." + std::to_string(getpid()))
                : std::filesystem::absolute(o.Dir);
  Run(o, dir);
  if (temporary) std::filesystem::remove_all(dir);
  return 0;
}
