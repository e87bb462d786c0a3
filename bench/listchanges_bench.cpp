// The import's change report at list scale: what the comparison of a new list with the import copy
// it replaces adds to the import.
//
//   build/bench/listchanges_bench [--n 99999] [--runs 3]
//
// A generated list of N awards is imported, then a second version of it (every 100th live award
// renamed, every 150th withdrawn) is imported over it, each run from the first version again.
// Timed per run: the whole import of the second version (ImportList, the comparison included),
// and the comparison alone, as the import runs it when the published list of the last import is
// there (the awards just added walked beside it, the next one written), measured on the same files;
// beside it what the first import after an update adds, which first saves the import copy aside.
// The report must name exactly the renamed and withdrawn awards; otherwise the program ends with
// exit code 1.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/changereport.h"
#include "app/comparedlist.h"
#include "app/startup.h"
#include "app/textfiles.h"
#include "bench/award_sample.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "listchanges_bench: check failed: %s\n", what.c_str());
  std::exit(1);
}

void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

template <typename F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  Check(static_cast<bool>(in), std::string("cannot read ") + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(static_cast<bool>(out), std::string("cannot write ") + name);
}

// The second version of the table: live rows renamed and withdrawn. Counts what it changed.
std::string SecondVersion(std::string table, int& renamed, int& withdrawn) {
  const auto* u = reinterpret_cast<const unsigned char*>(table.data());
  const size_t headerLen = u[8] | (u[9] << 8);
  const size_t rows = (table.size() - headerLen) / 318;
  int live = 0;
  for (size_t i = 0; i < rows; ++i) {
    char* row = table.data() + headerLen + i * 318;
    if (row[0] != ' ') continue;
    ++live;
    if (live % 150 == 0) {
      row[0] = '*';
      ++withdrawn;
    } else if (live % 100 == 0) {
      std::copy_n("Neu: ", 5, row + 1);
      ++renamed;
    }
  }
  return table;
}

double Median(std::vector<double> s) {
  std::sort(s.begin(), s.end());
  return s.size() % 2 == 1 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int n = kMostListedAwards;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--n") n = std::atoi(argv[i + 1]);
    if (a == "--runs") runs = std::atoi(argv[i + 1]);
  }
  if (argc % 2 == 0 || n < 1 || runs < 1) {
    std::fprintf(stderr, "usage: %s [--n 99999] [--runs 3]\n", argv[0]);
    return 2;
  }
  char tmpl[] = "/tmp/listchanges_bench.XXXXXX";
  Check(mkdtemp(tmpl) != nullptr, "no temporary folder");
  const std::string dir = tmpl;
  SampleCounts c;
  std::string error;
  Check(WriteSampleFiles(dir, n, c, error), error);
  Check(chdir(dir.c_str()) == 0, "cannot change to " + dir);
  const std::string first = Bytes(kTableFile);
  int renamed = 0;
  int withdrawn = 0;
  const std::string second = SecondVersion(first, renamed, withdrawn);
  std::printf("N=%d: %d live awards; the second version renames %d and withdraws %d\n", n, c.Live,
              renamed, withdrawn);

  StartUp();
  std::vector<double> imports;
  std::vector<double> compares;
  std::vector<double> saves;
  for (int run = 0; run < runs; ++run) {
    Write(kTableFile, first);
    ImportList(false);
    Write(kTableFile, second);
    ImportSummary s;
    imports.push_back(Seconds([&] { ImportList(false, &s); }));
    int changed = 0;
    int gone = 0;
    for (const AwardChange& a : s.Changes.Awards) {
      changed += a.Type == AwardChange::kChanged ? 1 : 0;
      gone += a.Type == AwardChange::kWithdrawn ? 1 : 0;
    }
    Check(s.Changes.Compared && changed == renamed && gone == withdrawn &&
              s.Changes.Awards.size() == size_t(renamed + withdrawn),
          "the report names " + std::to_string(changed) + " changed and " + std::to_string(gone) +
              " withdrawn awards");
    // The comparison alone, as the import runs it when the list of the last import is there: the
    // import copy walked beside the published list (here the same list, so nothing is reported
    // but every award is compared) and the next published list written and synced on the way.
    // The import hands over the text lines it has just written and the block of awards it has
    // just added; they are read here untimed.
    Check(access(kPublishedListFile, F_OK) == 0, "the import left no published list");
    Check(Awards().OpenImportFile(), "cannot open the import copy");
    TextLines written;
    Check(LoadLines(kImportTextFile, written), "cannot read the import's texts");
    AwardBlock block;
    Awards().ImportFile()->ForEachInSlotOrder(
        [](void* to, const uint8_t* record, int32_t) {
          static_cast<AwardBlock*>(to)->Append(record);
          return true;
        },
        &block);
    Check(IFDResult == 0 && block.Count() == Awards().ImportFile()->LiveRecordCount(),
          "cannot read the import copy");
    const AddedAwards added{block.Data(), block.Count(), 0};
    ListChanges same;
    ComparisonBase base;
    base.Path = kPublishedListFile;
    compares.push_back(Seconds([&] { same = CompareWithListBefore(base, &written, &added); }));
    std::remove(kPublishedListWorkFile);
    // Only the first import after an update finds no published list: it saves the import copy
    // aside first, at this cost on top.
    saves.push_back(
        Seconds([&] { Check(SaveListForComparison(kListCompareFile), "cannot save the list"); }));
    std::remove(kListCompareFile);
    Awards().CloseImportFile();
    Check(same.Compared && same.Awards.empty(), "the list differs from itself");
  }
  ShutDown();
  std::filesystem::remove_all(dir);

  const double importS = Median(imports);
  const double compareS = Median(compares);
  std::printf("\n%-44s %10s %10s %10s\n", "operation", "median s", "min s", "max s");
  std::printf("%-44s %10.3f %10.3f %10.3f\n", "import of the second version (ImportList)", importS,
              *std::min_element(imports.begin(), imports.end()),
              *std::max_element(imports.begin(), imports.end()));
  std::printf("%-44s %10.3f %10.3f %10.3f\n", "comparison alone (walk beside the last list)",
              compareS, *std::min_element(compares.begin(), compares.end()),
              *std::max_element(compares.begin(), compares.end()));
  std::printf("%-44s %10.3f %10.3f %10.3f\n", "saving the list (first import after update)",
              Median(saves), *std::min_element(saves.begin(), saves.end()),
              *std::max_element(saves.begin(), saves.end()));
  std::printf("comparison / import without it: %.1f %%\n", 100.0 * compareS / (importS - compareS));
  return 0;
}
