/*
 * Checks what the program folder must keep after failure and crash tests. OwnAwards and OwnTexts
 * read the own-award and own-text files into maps keyed by number. CompareKeyed accepts each key
 * only if it matches its state before or after the operation. VerifyPairs runs the pair check on
 * both record file pairs and captures its report in memory. PutSmallList and PutShiftedList build
 * a cut-down copy of the sample table and memo file, and SampleListTexts with ImportTextFaults
 * check the import copy's texts against the sample list's own.
 */
#include "tests/support/appcheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/dbaseimport.h"
#include "app/owndata.h"
#include "app/textfiles.h"
#include "base/textparse.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/support/testsupport.h"
#include "tools/pairinspect.h"

namespace {

// Offsets of the two memo references in a row: SampleListTexts reads the first as the announcement
// text and the second as the note, each kMemoRefLen characters wide.
constexpr size_t kMemoRefs[] = {1 + 274, 1 + 298};  // in a table row, after its deletion flag
constexpr size_t kMemoRefLen = 10;

}  // namespace

Keyed OwnAwards(const std::string& dir) {
  TextLines lines;
  // An unreadable file gives only the key -1, so it never looks like an empty file.
  if (!LoadLines(dir + "/" + kOwnDataFile, lines)) return {{-1, "unreadable"}};
  // Sorting first puts the lines that share an award number in a fixed order, so two files holding
  // the same awards in different orders give equal maps.
  std::sort(lines.begin(), lines.end());
  Keyed out;
  uint8_t rec[kDiplomRecLen];
  for (const std::string& l : lines) {
    // ParseOwnLine fills the record buffer through a DiplomRec view, and that record's award
    // number becomes the key.
    ParseOwnLine(l, DiplomRec(rec));
    out[DiplomRec(rec).GetInt(diplom::DipNr)] += l + "\n";
  }
  return out;
}

Keyed OwnTexts(const std::string& dir) {
  TextLines lines;
  Keyed out;
  if (!LoadLines(dir + "/" + kOwnTextFile, lines)) return {{-1, "unreadable"}};
  // Lines before the first start line land under key -1; a start line's first eight characters set
  // the number under which it and the lines after it are filed.
  long current = -1;
  for (const std::string& l : lines) {
    if (IsTextStart(l)) current = std::strtol(l.substr(0, 8).c_str(), nullptr, 10);
    out[current] += l + "\n";
  }
  return out;
}

// Walks the union of the three maps' keys in ascending order, and a key absent from a map counts
// as a state of its own. For example, with before {5:'a'}, done {5:'b'} and after {5:'c'}, the
// result is "<what> 5 is 'c'". If after lacks 5, the result is "5 is gone" unless before or done
// also lacks it.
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

// One in-memory stream takes both the check's normal and error output; its text is kept only when
// the status is not kExitOk, prefixed by the pair's name.
std::string VerifyPairs(const std::string& dir) {
  std::string faults;
  for (const char* pair : {kDiplomFileName, kImportFileName}) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    const int rc = VerifyPair(dir + "/" + pair, out, out);
    // The stream must be closed before text is read, because open_memstream only settles text and
    // size on fflush or fclose.
    std::fclose(out);
    if (rc != kExitOk) faults += std::string(pair) + ": " + text;
    std::free(text);
  }
  return faults;
}

// Header and row lengths come from the little-endian fields at bytes 8-9 and 10-11. The table is
// cut only when it is longer than the header plus `rows` rows: with a 100-byte header, 50-byte
// rows and rows 3, it keeps 250 bytes, adds the 0x1A end mark and writes 3 into the row count.
// Otherwise it is copied as it is, and the memo file is always copied unchanged.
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

// Every memo reference that parses as a positive number is raised by `shift`. Then `shift` zero
// blocks go into the memo file right after block 0, so each block from 1 on moves `shift` blocks
// further along. For example, with shift 2, reference 7 becomes "         9", and block 7's bytes
// now lie at block 9.
void PutShiftedList(const std::string& dir, uint32_t rows, uint32_t shift) {
  PutSmallList(dir, rows);
  std::vector<uint8_t> dbf = ReadFileBytes(dir + "/" + kTableFile);
  const uint32_t headerLen = dbf[8] | (dbf[9] << 8);
  const uint32_t rowLen = dbf[10] | (dbf[11] << 8);
  for (size_t row = headerLen; row + rowLen <= dbf.size(); row += rowLen) {
    for (const size_t at : kMemoRefs) {
      const std::string field(dbf.begin() + row + at, dbf.begin() + row + at + kMemoRefLen);
      long block = 0;
      // A field that does not parse, or that holds zero or less, refers to no text and stays as it
      // is.
      if (!ParseWholeNumber(field, block) || block <= 0) continue;
      // A block number that would not fit the field's ten digits stays as it is.
      char moved[24];
      const int n = std::snprintf(moved, sizeof moved, "%10ld", block + static_cast<long>(shift));
      if (n == static_cast<int>(kMemoRefLen)) std::memcpy(&dbf[row + at], moved, kMemoRefLen);
    }
  }
  WriteFileBytes(dir + "/" + kTableFile, dbf);
  std::vector<uint8_t> dbt = ReadFileBytes(dir + "/" + kMemoFile);
  dbt.insert(dbt.begin() + kMemoBlockLen, size_t(shift) * kMemoBlockLen, 0);
  WriteFileBytes(dir + "/" + kMemoFile, dbt);
}

namespace {

// Lines as a line file holds them: ended by CR LF, LF or CR; a last line may lack its end.
TextLines SplitAsFile(const std::string& text) {
  TextLines out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    // A CR followed directly by LF ends one line, so "a\r\nb" gives {a, b} and "a\n\rb" gives {a,
    // "", b}. A terminator at the very end adds no empty line.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return out;
}

// The entries of a text file's lines as the text file rule reads them: number -> its lines, the
// first without its number.
std::vector<std::pair<long, std::string>> Entries(const TextLines& lines) {
  // Lines before the first start line are dropped, unlike in OwnTexts. Continuation lines join the
  // current entry with LF whatever ended them, and a repeated number makes a second entry.
  std::vector<std::pair<long, std::string>> out;
  for (const std::string& l : lines) {
    if (IsTextStart(l)) {
      out.emplace_back(std::strtol(l.substr(0, 8).c_str(), nullptr, 10), l.substr(8));
    } else if (!out.empty()) {
      out.back().second += "\n" + l;
    }
  }
  return out;
}

// Stands for an absent text: MemoTextOf returns it for a row without a readable memo, and Belongs
// accepts it for any field.
constexpr const char* kNoText = "-";
constexpr char kFieldSep = '\0';  // between an award's announcement text and note

// A text shown for a field belongs to the award when it is the list's, or gone (the deletion of an
// award takes its text numbers from both text files).
bool Belongs(std::string_view listGives, std::string_view shown) {
  return shown == listGives || shown == kNoText;
}

// A memo text of a table row as the import writes it and the text file rule reads it back.
std::string MemoTextOf(const char* row, size_t at, MemoFile& memo) {
  long block = 0;
  std::string text;
  // A reference that does not parse, is zero or less, or whose block memo.Read cannot read gives
  // kNoText.
  if (!ParseWholeNumber(std::string_view(row + at, kMemoRefLen), block) || block <= 0 ||
      !memo.Read(block, text)) {
    return kNoText;
  }
  // The memo text is framed as a one-entry text file, with an eight-digit number before it and CR
  // LF after. SplitAsFile and Entries then split its lines as the file's would be, and Entries
  // drops the number again.
  return Entries(SplitAsFile("00000001" + text + "\r\n")).front().second;
}

}  // namespace

// Reads the sample table and memo from SAMPLES_DIR itself. Only rows whose first byte is a blank
// and that AwardFromTableRow accepts are taken. Each value is the announcement text, a NUL, then
// the note, and emplace keeps the first row of a repeated award number.
Keyed SampleListTexts() {
  const std::vector<uint8_t> dbf = ReadFileBytes(std::string(SAMPLES_DIR) + "/" + kTableFile);
  FILE* dbt = std::fopen((std::string(SAMPLES_DIR) + "/" + kMemoFile).c_str(), "rb");
  if (dbt == nullptr) return {{-1, "no sample memo file"}};
  MemoFile memo(dbt);
  const uint32_t headerLen = dbf[8] | (dbf[9] << 8);
  const uint32_t rowLen = dbf[10] | (dbf[11] << 8);
  Keyed out;
  for (size_t row = headerLen; row + rowLen <= dbf.size(); row += rowLen) {
    const char* r = reinterpret_cast<const char*>(&dbf[row]);
    AwardRecord award;
    if (r[0] != ' ' || !AwardFromTableRow(r, award)) continue;
    out.emplace(award.GetInt(diplom::DipNr),
                MemoTextOf(r, kMemoRefs[0], memo) + kFieldSep + MemoTextOf(r, kMemoRefs[1], memo));
  }
  std::fclose(dbt);
  return out;
}

// Loads the import text file from the current folder into a number-to-text map, where the first
// entry of a repeated number wins. It then walks the import copy in award-number order, looking up
// each award's two text references, with a missing one shown as kNoText. An award passes only if
// it is in sampleTexts and both fields Belong, and only the first failure is described.
std::string ImportTextFaults(const Keyed& sampleTexts) {
  TextLines lines;
  if (!LoadLines(kImportTextFile, lines)) return std::string(kImportTextFile) + " unreadable";
  std::map<long, std::string> texts;
  for (auto& [number, text] : Entries(lines)) texts.emplace(number, text);
  const auto textOf = [&texts](const std::string& reference) {
    const auto it = texts.find(TextNumber(reference));
    return it == texts.end() ? std::string(kNoText) : it->second;
  };
  if (!Awards().OpenImportFile()) return "the import copy cannot be opened";
  std::string first;
  int wrong = 0, all = 0;
  IFDFile* f = Awards().ImportFile();
  for (f->FirstRec(kImportKeyDipNr); IFDResult == 0; f->NextRec(kImportKeyDipNr)) {
    ++all;
    const AwardRecord a = Awards().ImportCurrent();
    const auto sample = sampleTexts.find(a.GetInt(diplom::DipNr));
    const std::string text = textOf(a.Get(diplom::DText)), note = textOf(a.Get(diplom::EText));
    if (sample != sampleTexts.end()) {
      const std::string_view gives = sample->second;
      // sep is the NUL that SampleListTexts put between the fields, so substr(sep + 1) is the
      // note.
      const size_t sep = gives.find(kFieldSep);
      if (Belongs(gives.substr(0, sep), text) && Belongs(gives.substr(sep + 1), note)) continue;
    }
    if (wrong++ == 0) {
      first = "award " + std::to_string(a.GetInt(diplom::DipNr)) + " shows '" + text + " | " +
              note + "'" +
              (sample == sampleTexts.end() ? ", not an award of the list" : ", not the list's");
    }
  }
  // The walk stops once IFDResult turns nonzero, and resetting it keeps that end-of-walk value
  // from standing as the global result.
  IFDResult = 0;
  Awards().CloseImportFile();
  if (wrong == 0) return "";
  return std::to_string(wrong) + " of " + std::to_string(all) +
         " awards of the import copy show texts that are not theirs; the first: " + first;
}
