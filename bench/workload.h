// The award workload shared by every store of the comparison: synthetic award records built from a
// fixed seed, the operations of each phase, and the checksums that prove every store answered
// alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/diplomrec.h"
#include "engine/keystr.h"

using RecordBytes = std::array<uint8_t, kDiplomRecLen>;

enum class Phase { Insert, Lookup, Walk, Window, Change, Delete };
constexpr Phase kPhases[] = {Phase::Insert, Phase::Lookup, Phase::Walk,
                             Phase::Window, Phase::Change, Phase::Delete};
const char* PhaseName(Phase p);

constexpr int kWindowRows = 30;

// One changed award: its running number and its new name (so that key 6 changes).
struct NameChange {
  int32_t RunNr;
  std::string NewName;
};

struct Workload {
  int N = 0;
  std::vector<RecordBytes> Records;     // RunNr i + 1 at index i, as the engine numbers them
  std::vector<int32_t> LookupDipNrs;    // award numbers of existing awards, random order
  std::vector<IFDKeyStr> WindowStarts;  // key-6 prefixes of 1 to 6 characters
  std::vector<NameChange> Changes;      // a tenth of the awards
  std::vector<int32_t> Deletions;       // running numbers of half of the awards
};

Workload MakeWorkload(int n, int lookups, int windows, uint32_t seed);

// Key 6 of a record as the award file builds it.
IFDKeyStr NameKey(const uint8_t* record);

// Sum of record hashes (order-free) plus, for ordered phases, a hash of the sequence of key-6
// values read. Live is the count of awards left after the deletions.
struct Checksum {
  uint64_t Sum = 0;
  uint64_t Count = 0;
  uint64_t Sequence = 0;
  bool Ordered = false;
  uint64_t Live = 0;

  void AddRecord(const uint8_t* record);
  void AddInOrder(const uint8_t* record);
  bool SameAs(const Checksum& other) const;
  std::string Text() const;
};
