#include "tests/support/appcheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/owndata.h"
#include "app/textfiles.h"
#include "tests/support/testsupport.h"
#include "tools/pairinspect.h"

Keyed OwnAwards(const std::string& dir) {
  TextLines lines;
  if (!LoadLines(dir + "/" + kOwnDataFile, lines)) return {{-1, "unreadable"}};
  std::sort(lines.begin(), lines.end());
  Keyed out;
  uint8_t rec[kDiplomRecLen];
  for (const std::string& l : lines) {
    ParseOwnLine(l, DiplomRec(rec));
    out[DiplomRec(rec).GetInt(diplom::DipNr)] += l + "\n";
  }
  return out;
}

Keyed OwnTexts(const std::string& dir) {
  TextLines lines;
  Keyed out;
  if (!LoadLines(dir + "/" + kOwnTextFile, lines)) return {{-1, "unreadable"}};
  long current = -1;
  for (const std::string& l : lines) {
    if (IsTextStart(l)) current = std::strtol(l.substr(0, 8).c_str(), nullptr, 10);
    out[current] += l + "\n";
  }
  return out;
}

std::string CompareKeyed(const char* what, const Keyed& before, const Keyed& done,
                         const Keyed& after) {
  std::map<long, bool> keys;
  for (const Keyed* k : {&before, &done, &after}) {
    for (const auto& [n, v] : *k) keys[n] = true;
  }
  auto at = [](const Keyed& k, long n) -> std::optional<std::string> {
    const auto it = k.find(n);
    if (it == k.end()) return std::nullopt;
    return it->second;
  };
  for (const auto& [n, unused] : keys) {
    const auto a = at(after, n);
    if (a != at(before, n) && a != at(done, n)) {
      return std::string(what) + " " + std::to_string(n) + " is " + (a ? "'" + *a + "'" : "gone");
    }
  }
  return "";
}

std::string VerifyPairs(const std::string& dir) {
  std::string faults;
  for (const char* pair : {kDiplomFileName, kImportFileName}) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    const int rc = VerifyPair(dir + "/" + pair, out, out);
    std::fclose(out);
    if (rc != kExitOk) faults += std::string(pair) + ": " + text;
    std::free(text);
  }
  return faults;
}

void PutSmallList(const std::string& dir, uint32_t rows) {
  std::vector<uint8_t> dbf = ReadFileBytes(std::string(SAMPLES_DIR) + "/DIPLOME.DBF");
  const uint32_t headerLen = dbf[8] | (dbf[9] << 8);
  const uint32_t rowLen = dbf[10] | (dbf[11] << 8);
  if (headerLen + rows * rowLen < dbf.size()) {
    dbf.resize(headerLen + rows * rowLen);
    dbf.push_back(0x1A);
    std::memcpy(&dbf[4], &rows, 4);  // little-endian, as the machines this runs on
  }
  WriteFileBytes(dir + "/" + kTableFile, dbf);
  WriteFileBytes(dir + "/" + kMemoFile, ReadFileBytes(std::string(SAMPLES_DIR) + "/DIPLOME.DBT"));
}
