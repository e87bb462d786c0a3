// ifdtool: looks at the files of a record file pair from the outside, without ever writing them.
//
//   ifdtool stat PATH          data header and index headers, with each tree's height
//   ifdtool verify PATH        structural check of the pair: one line per fault, or "ok: ..."
//   ifdtool keys PATH KEYNR    every item of index KEYNR in order: ref, tab, key in hexadecimal
//   ifdtool records PATH       every live record in slot order: ref, tab, record in hexadecimal
//
// PATH is the file name without extension, as the engine takes it (for example QXDIPD).
// Exit status: 0 done (verify: sound), 1 faults found, 2 wrong arguments or files that cannot be
// opened.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tools/pairinspect.h"

namespace {

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: ifdtool stat PATH\n"
               "       ifdtool verify PATH\n"
               "       ifdtool keys PATH KEYNR\n"
               "       ifdtool records PATH\n"
               "       ifdtool --help | --version\n"
               "PATH is the record file's name without extension (PATH.DAT, PATH.IX).\n"
               "Exit status: 0 done (verify: the pair is sound), 1 faults found,\n"
               "2 wrong arguments or files that cannot be opened.\n");
}

int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "ifdtool: %s\n", problem);
  PrintUsage(stderr);
  return kExitUsage;
}

// A key number in decimal: digits only, 1..999 (the pair decides how many it really has).
bool ParseKeyNr(const char* text, int& keyNr) {
  const size_t n = std::strlen(text);
  if (n == 0 || n > 3 || std::strspn(text, "0123456789") != n) return false;
  keyNr = std::atoi(text);
  return keyNr >= 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  const std::string_view cmd = argv[1];
  if (argc == 2 && cmd == "--help") {
    PrintUsage(stdout);
    return 0;
  }
  if (argc == 2 && cmd == "--version") {
    std::printf("ifdtool %s\n", DIPLOME_VERSION);
    return 0;
  }
  const bool withKey = cmd == "keys";
  if (cmd != "stat" && cmd != "verify" && cmd != "check" && cmd != "keys" && cmd != "records") {
    return Usage("unknown command");
  }
  if (argc != (withKey ? 4 : 3)) return Usage("wrong number of arguments");
  if (argv[2][0] == '\0') return Usage("PATH is empty");
  if (cmd == "stat") return StatPair(argv[2], stdout, stderr);
  if (cmd == "verify" || cmd == "check") return VerifyPair(argv[2], stdout, stderr);
  if (cmd == "records") return ListRecords(argv[2], stdout, stderr);
  int keyNr = 0;
  if (!ParseKeyNr(argv[3], keyNr)) return Usage("KEYNR must be a whole number from 1");
  return ListKeys(argv[2], keyNr, stdout, stderr);
}
