/*
 * Creates one working folder per process and writes or reads input files by name in it;
 * StartFuzzFolder must run first, since every other function here uses paths relative to the
 * current directory it sets.
 */
#include "tests/fuzz/appfuzz.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/errorreport.h"
#include "engine/opframe.h"

void StartFuzzFolder() {
  // Each fuzz input calls this again, so the static flag makes only the first call create the
  // folder and start the engine.
  static bool started = false;
  if (started) return;
  started = true;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string tmpl = std::string(base) + "/diplome-fuzz-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) abort();
  // A run that ends normally leaves no folder behind; one that crashes keeps it for a look.
  static std::string folder = tmpl;
  // The lambda captures nothing, so it reads the path from the static above.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  HaltOnSevere = false;
  if (!InitFileManager()) abort();
}

void PutFile(const char* name, const std::vector<uint8_t>& bytes, bool removeIfEmpty) {
  // An empty input then means the file is absent, not zero bytes long.
  if (bytes.empty() && removeIfEmpty) {
    std::remove(name);
    return;
  }
  // Truncating keeps no tail from a longer file of an earlier input.
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> GetFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RequireNoSevereFailure() {
  if (IFDResult > 2) abort();
}
