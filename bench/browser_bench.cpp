// Browser benchmark: page down, page up and positioning on a key over a large index, counting the
// index entries the browser steps onto and the records it reads for each operation. Paging must
// cost the same whatever the size of the index: about one window of keys and records per page.
//
//   build/bench/browser_bench [ENTRIES [FOLDER]]
//
// ENTRIES defaults to 1,000,000. The record file is built in FOLDER (a fresh temporary folder when
// none is given, removed afterwards); an existing file of the right size in FOLDER is reused.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "browser/qvbrow.h"
#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/opframe.h"

namespace {

constexpr uint16_t kRecLen = 24;  // engine mark (4), name (16), number (4)
constexpr uint16_t kWindow = 20;  // visible rows of the list
constexpr int kRepeats = 200;

struct BenchRec {
  int32_t Mark;
  char Name[16];
  int32_t Number;
};
static_assert(sizeof(BenchRec) == kRecLen);

IFDKeyStr NameKey(const void* record, uint16_t /*keyNr*/) {
  const auto* r = static_cast<const BenchRec*>(record);
  return IFDKeyStr(std::string_view(r->Name, strnlen(r->Name, sizeof r->Name)));
}

bool AgreeToRepairs(std::string_view /*name*/, uint8_t /*situation*/) {
  return true;
}

std::string NameOf(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "CALL%09ld", i * 10);
  return buf;
}

// Counts what the browser asks of the file: every index entry passes the filter hook, every record
// read is turned into a row.
class CountingOwner : public TKBrowserOwner {
 public:
  explicit CountingOwner(IFDFile* db) : db_(db) {}
  int AcceptRow(RowRec& /*rr*/, bool& /*accept*/) override {
    ++keys;
    return 0;
  }
  int BuildRow(RowRec& rr) override {
    if (rr.Status != kRowReadable) return TKBrowserOwner::BuildRow(rr);
    ++records;
    const auto* r = static_cast<const BenchRec*>(static_cast<const void*>(db_->Buffer));
    rr.Line(1).Assign(std::string_view(r->Name, strnlen(r->Name, sizeof r->Name)));
    return 0;
  }
  long keys = 0;
  long records = 0;

 private:
  IFDFile* db_;
};

using Clock = std::chrono::steady_clock;

struct Figures {
  long keys = 0;
  long records = 0;
  double micros = 0;
  int failures = 0;
};

template <typename Op>
Figures Measure(CountingOwner& owner, int repeats, Op op) {
  Figures f;
  const long keys = owner.keys, records = owner.records;
  const auto start = Clock::now();
  for (int i = 0; i < repeats; ++i) f.failures += op(i) != 0;
  f.micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  f.keys = owner.keys - keys;
  f.records = owner.records - records;
  return f;
}

void Print(const char* what, int repeats, const Figures& f) {
  std::printf("%-28s %6d ops  %8.1f keys/op  %8.1f records/op  %9.1f us/op  %d failed\n", what,
              repeats, double(f.keys) / repeats, double(f.records) / repeats, f.micros / repeats,
              f.failures);
}

IFDFile* OpenFile() {
  IFDFile* f = IFDFile::Init(nullptr, {.Name = "BROWBENCH",
                                       .FileName = "BROWBENCH",
                                       .CreateIfMissing = true,
                                       .RecLen = kRecLen,
                                       .KeyCount = 1,
                                       .BufSize = kRecLen,
                                       .KeyProc = NameKey,
                                       .RetryLimit = 32});
  if (f == nullptr || IFDResult != 0) return nullptr;
  f->DefineKey(1, 16, false);
  f->EnsureOpen();
  return IFDResult == 0 ? f : nullptr;
}

bool Fill(IFDFile* f, long entries) {
  const int32_t have = f->IndexKeyCount(1);
  if (have == entries) return true;
  if (have != 0) {
    std::fprintf(stderr, "the file in the folder holds %d entries, not %ld\n", have, entries);
    return false;
  }
  const auto start = Clock::now();
  auto* rec = static_cast<BenchRec*>(f->RecordBuffer());
  for (long i = 0; i < entries; ++i) {
    std::memset(rec, 0, sizeof *rec);
    const std::string name = NameOf(i);
    std::memcpy(rec->Name, name.data(), name.size());
    rec->Number = static_cast<int32_t>(i);
    f->Add();
    if (IFDResult != 0) return false;
  }
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("built %ld entries in %.1f s\n", entries, s);
  return true;
}

void Run(IFDFile* f, long entries) {
  CountingOwner owner(f);
  TKBrowser b(f, 1, "", "", false, 100, 1);
  b.SetRows(kWindow);
  const int repeats = static_cast<int>(std::min<long>(kRepeats, entries / kWindow + 1));
  std::printf("%ld entries, window of %d rows\n", entries, kWindow);
  Print("first page", 1, Measure(owner, 1, [&](int) { return b.GoFirst(owner); }));
  uint16_t moved = 0;
  Print("page down", repeats,
        Measure(owner, repeats, [&](int) { return b.ForwardBy(owner, kWindow, 1, true, moved); }));
  Print("last page", 1, Measure(owner, 1, [&](int) { return b.GoLast(owner); }));
  Print("page up", repeats,
        Measure(owner, repeats, [&](int) { return b.BackwardBy(owner, kWindow, 1, true, moved); }));
  std::mt19937 rng(1);
  Print("GotoKey (random key)", repeats, Measure(owner, repeats, [&](int) {
          const std::string key = NameOf(static_cast<long>(rng() % entries)) + "5";
          return b.GotoKey(owner, 1, kWindow, 10, 0, IFDKeyStr(key));
        }));
  Print("row down (cursor at bottom)", repeats,
        Measure(owner, repeats, [&](int) { return b.ForwardBy(owner, 1, 1, true, moved); }));
  int32_t ref = 0;
  IFDKeyStr key;
  // The bisection works on index positions only: no entry passes the filter, no record is read.
  Print("KeyForThumb (random pos)", repeats, Measure(owner, repeats, [&](int) {
          return b.KeyForThumb(owner, static_cast<uint16_t>(1 + rng() % 62), 63, ref, key);
        }));
}

}  // namespace

int main(int argc, char** argv) {
  const long entries = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (entries < 1) {
    std::fprintf(stderr, "usage: %s [ENTRIES [FOLDER]]\n", argv[0]);
    return 2;
  }
  std::string dir;
  bool temporary = argc <= 2;
  if (temporary) {
    char tmpl[] = "/tmp/browser_bench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    dir = tmpl;
  } else {
    dir = argv[2];
  }
  SetDataDir(dir + "/");
  SetDefaultAskProc(AgreeToRepairs);
  InitEngine(0, 160, 32);
  IFDFile* f = IFDResult == 0 ? OpenFile() : nullptr;
  int rc = 1;
  if (f != nullptr && Fill(f, entries)) {
    Run(f, entries);
    rc = 0;
  }
  if (f != nullptr) {
    f->Done();
    EngineDelete(f);
  }
  ExitEngine();
  if (temporary) std::filesystem::remove_all(dir);
  return rc;
}
