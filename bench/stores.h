// The stores compared: each runs the phases of the award workload on its own fresh files and
// answers a checksum per phase. A store that cannot run a phase (the raw file limits) says so.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/workload.h"

class Store {
 public:
  virtual ~Store() = default;
  virtual const char* Name() const = 0;
  virtual bool Runs(Phase) const { return true; }
  // Creates the store's files in the empty folder `dir`.
  virtual void Open(const std::string& dir) = 0;
  virtual void Close() = 0;
  void Run(Phase phase, const Workload& w, Checksum& ck);

 protected:
  // The phases; a store runs those for which Runs() is true.
  virtual void Insert(const Workload& w, Checksum& ck) = 0;
  virtual void Lookup(const Workload& w, Checksum& ck);
  virtual void Walk(Checksum& ck) = 0;
  virtual void Windows(const Workload& w, Checksum& ck);
  virtual void Change(const Workload& w, Checksum& ck);
  virtual void Delete(const Workload& w, Checksum& ck);
};

// Page buffers of the engine as the program starts it, and of the larger-cache variant.
constexpr uint16_t kProgramPageBuffers = 160;
constexpr uint16_t kBigPageBuffers = 8192;

std::unique_ptr<Store> MakeEngineStore(const char* name, uint16_t pageBuffers);
// `batchInserts`: all inserts in one transaction, the other phases as without.
std::unique_ptr<Store> MakeSqliteStore(const char* name, bool batchInserts);
std::unique_ptr<Store> MakeLmdbStore();
std::unique_ptr<Store> MakeRawStore();

// Ends the benchmark: a store that fails must never produce figures.
[[noreturn]] inline void Fail(const char* store, const std::string& what) {
  std::fprintf(stderr, "award_bench: %s: %s\n", store, what.c_str());
  std::exit(2);
}

inline void Store::Run(Phase phase, const Workload& w, Checksum& ck) {
  switch (phase) {
    case Phase::Insert:
      return Insert(w, ck);
    case Phase::Lookup:
      return Lookup(w, ck);
    case Phase::Walk:
      return Walk(ck);
    case Phase::Window:
      return Windows(w, ck);
    case Phase::Change:
      return Change(w, ck);
    case Phase::Delete:
      return Delete(w, ck);
  }
}

// A phase that a store does not run must never be asked for.
inline void Store::Lookup(const Workload&, Checksum&) {
  Fail(Name(), "no lookup phase");
}
inline void Store::Windows(const Workload&, Checksum&) {
  Fail(Name(), "no window phase");
}
inline void Store::Change(const Workload&, Checksum&) {
  Fail(Name(), "no change phase");
}
inline void Store::Delete(const Workload&, Checksum&) {
  Fail(Name(), "no delete phase");
}
