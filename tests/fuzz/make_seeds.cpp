// Writes the fuzz target's seed inputs: small pairs that the engine itself wrote through inserts
// and removes, with small page capacities so that a few kilobytes hold trees of several levels.
// Usage: make_seeds FOLDER (the seeds are kept in the repository; run this only to renew them).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/layout.h"
#include "engine/recfile.h"
#include "tests/fuzz/pairfuzz.h"
#include "tests/support/indexshape.h"

namespace {

std::vector<uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

IFDKeyStr KeyOf(int n, int index) {
  char buf[16];
  std::snprintf(buf, sizeof buf, index == 1 ? "%04d" : "%c", index == 1 ? n : 'A' + n % 5);
  return IFDKeyStr(buf);
}

// Adds `count` records with their keys, then removes every `removeEvery`-th one again.
bool Fill(const std::string& name, int numKeys, int count, int removeEvery) {
  EngineFile* f = nullptr;
  OpenEngineFile(f, name, false, false, false, false);
  if (!EngineOK) return false;
  std::vector<int32_t> refs;
  for (int n = 0; n < count && EngineOK; ++n) {
    uint8_t rec[24] = {};
    PutI32(rec + 4, (n * 37) % count);
    int32_t ref = 0;
    InsertRecord(f, ref, rec);
    for (int k = 1; k <= numKeys && EngineOK; ++k)
      InsertIndexKey(f, k, ref, KeyOf((n * 37) % count, k));
    refs.push_back(ref);
  }
  for (int n = 0; n < count && EngineOK && removeEvery > 0; n += removeEvery) {
    for (int k = 1; k <= numKeys && EngineOK; ++k)
      RemoveIndexKey(f, k, refs[n], KeyOf((n * 37) % count, k));
    FreeRecord(f, refs[n]);
  }
  const bool ok = EngineOK;
  CloseEngineFile(f);
  return ok && EngineOK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string name = folder + "/SEED";
  if (EngineStart(0, 16) == 0) return 1;
  const struct {
    const char* File;
    std::vector<IndexShape> Shapes;
    int Count;
    int RemoveEvery;
  } seeds[] = {
      {"no-index", {}, 12, 3},
      {"empty-index", {{4, false, 4}}, 0, 0},
      {"deep-unique", {{4, false, 4}}, 45, 4},
      {"two-indexes", {{4, false, 4}, {1, true, 6}}, 30, 3},
      {"wide-page", {{4, false, 62}}, 70, 5},
  };
  int rc = 0;
  for (const auto& s : seeds) {
    const bool ok = CreateShapedFile(name, s.Shapes) &&
                    Fill(name, static_cast<int>(s.Shapes.size()), s.Count, s.RemoveEvery);
    if (!ok) {
      std::fprintf(stderr, "make_seeds: %s failed with engine error %d\n", s.File, EngineError);
      rc = 1;
      continue;
    }
    const std::vector<uint8_t> seed = JoinPair(Read(name + ".DAT"), Read(name + ".IX"));
    std::ofstream(folder + "/" + s.File, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(seed.data()),
               static_cast<std::streamsize>(seed.size()));
    EraseEngineFiles(name);
  }
  EngineStop();
  return rc;
}
