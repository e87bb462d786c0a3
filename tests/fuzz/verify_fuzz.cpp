// libFuzzer target: ifdtool's commands on a record file pair made from the input. Every command
// must end without a crash, a leak or an overrun, and must leave both files as they were.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/fuzz/pairfuzz.h"
#include "tools/pairinspect.h"

namespace {

std::string g_pair;  // PATH of the pair, in a folder of our own
std::FILE* g_sink = nullptr;

void Setup() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string tmpl = std::string(base) + "/ifdtool-fuzz-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) abort();
  g_pair = tmpl + "/PAIR";
  g_sink = std::fopen("/dev/null", "w");
  if (g_sink == nullptr) abort();
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  if (g_pair.empty()) Setup();
  std::vector<uint8_t> data;
  std::vector<uint8_t> index;
  SplitPair(in, size, data, index);
  Write(g_pair + ".DAT", data);
  Write(g_pair + ".IX", index);
  const int verify = VerifyPair(g_pair, g_sink, g_sink);
  const int stat = StatPair(g_pair, g_sink, g_sink);
  const int keys = ListKeys(g_pair, 1, g_sink, g_sink);
  const int records = ListRecords(g_pair, g_sink, g_sink);
  for (const int rc : {verify, stat, keys, records}) {
    if (rc < 0 || rc > 2) abort();
  }
  if (Read(g_pair + ".DAT") != data || Read(g_pair + ".IX") != index) abort();
  return 0;
}
