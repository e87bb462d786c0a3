// The list kept for comparison: the published list as the last import left it, in award-number
// order and with the fingerprints of its texts, in a file of its own (the import copy is no
// substitute: the user may have deleted awards from it). Each award is packed to what the change
// report compares, about a fifth of the record's size. After an import the new import copy is read
// in large blocks, packed the same way and put in the same order, so that the comparison
// (app/changereport.h) can walk it beside the file, which is read one award at a time; the packed
// list is then written as the list published this time.
//
// The file is the packed awards one after another, nothing before or between them. A packed award,
// by offset (integers little-endian):
//    0   4  award number
//    4  12  the three compared dates (kComparedDates), day numbers
//   16   8  fingerprint of the announcement text
//   24   8  fingerprint of the own note
//   32   1  the worked flag
//   33   .  each compared text field (kComparedStrings) in turn: a length byte and its characters
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/diplomrec.h"
#include "app/textlines.h"
#include "engine/largebuffer.h"

class IFDFile;
struct ListTexts;

// The work file of the comparison (removed once compared).
inline constexpr const char* kListCompareFile = "QXDIPVGL.TMP";
// The list as it was published at the last import, in the work file's form: the next import
// compares with it, so that awards the user deleted since are not taken for new ones. Written
// under kPublishedListWorkFile and put in place once the import's report is kept.
inline constexpr const char* kPublishedListFile = "QXDIPVGL.DAT";
inline constexpr const char* kPublishedListWorkFile = "QXDIPVGL.NEU";

// The fields compared, with the labels the report gives them.
struct StrCompared {
  const char* Label;
  StrField Field;
};
inline constexpr StrCompared kComparedStrings[] = {
    {"Name", diplom::DName},
    {"Ausgeber", diplom::DAusgeber},
    {"Originalausschreibung", diplom::DAusschreibung},
    {"Prefix", diplom::DPrefix},
    {"Anrede", diplom::MAnrede},
    {"Vorname", diplom::MVorname},
    {"Nachname", diplom::MNachname},
    {"Call", diplom::MCall},
    {"Stra\xDF"
     "e",
     diplom::MStrasse},
    {"Hausnummer", diplom::MHausnr},
    {"Landeskennzeichen", diplom::MLandKZ},
    {"PLZ", diplom::MPLZ},
    {"Ort", diplom::MOrt},
    {"Punkte", diplom::Punkte},
    {"Punktziel", diplom::Punktziel},
    {"QRT", diplom::QRT},
    {"Kurztext", diplom::Kurztext},
};
struct DateCompared {
  const char* Label;
  int Offset;
};
inline constexpr DateCompared kComparedDates[] = {
    {"Eingabedatum", diplom::Eindatum},
    {"Editdatum", diplom::Editdatum},
    {"Punktestand vom", diplom::AktDatum},
};

// One award of a list with the fingerprints of its announcement text and note (the texts, not
// their numbers, which a new list may hand out anew). A 64-bit fingerprint keeps the work file
// small; two different texts share one with a chance too small to matter for a report.
struct ListAward {
  uint8_t Bytes[kDiplomRecLen] = {};
  uint64_t Text = 0;
  uint64_t Note = 0;
  DiplomRec Rec() { return DiplomRec(Bytes); }
};

// The awards an import has just added to the import copy: the records handed to the bulk add, of
// which `Refused` were left out for a number taken before. The comparison takes the awards from
// here instead of reading the import copy back, as long as they account for every award it holds.
struct AddedAwards {
  const uint8_t* Records = nullptr;  // kDiplomRecLen bytes each
  int32_t Count = 0;
  int32_t Refused = 0;
};

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// The saved list, read one award at a time from a buffer that is filled a large piece at a time.
class SavedList {
 public:
  // Without a path: an empty list.
  explicit SavedList(const char* path);
  // False at the end of the file or on a fault (Failed tells which).
  bool Next();
  bool Failed() const { return failed_; }
  int32_t Number() const;
  // The whole award, unpacked only when asked for: most awards are only compared packed.
  ListAward& Award();
  // Whether `packed` holds the bytes this award was saved as (most awards do not change).
  bool Same(const uint8_t* packed, size_t len) const;

 private:
  bool Fill();

  FilePtr in_;
  std::vector<uint8_t> buf_ = std::vector<uint8_t>(size_t{1} << 20);
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  ListAward award_;
  const uint8_t* packed_ = nullptr;
  size_t packedLen_ = 0;
  bool unpacked_ = false;
  bool failed_ = false;
};

// The awards of the open import copy, packed with the fingerprints of their texts, in award-number
// order. They come from the block the import has just added, or else from the import copy's slots
// read in large blocks (a walk of the number index would read them one at a time, each from its
// own place), and are then put in number order; the import copy takes a number once only, so the
// order is the index's. The fingerprints are put in afterwards, so that the texts can be
// fingerprinted while the awards are read.
class ImportedList {
  // Room reserved per award; a list of longer ones grows the buffer.
  static constexpr size_t kTypicalPacked = 256;

 public:
  // Reads the awards from `added` where they are the import copy's (the block that was added, less
  // the awards refused for a number taken before), else from the import copy; false when it could
  // not be read to its end.
  bool Read(IFDFile* f, const AddedAwards* added);
  // Puts in the fingerprints of the texts (they may be taken while the awards are read).
  void TakeTexts(const ListTexts& texts);
  size_t Count() const { return order_.size(); }
  int32_t Number(size_t i) const { return awards_[order_[i]].Number; }
  const uint8_t* Packed(size_t i) const { return bytes_.Data() + awards_[order_[i]].At; }
  size_t Length(size_t i) const { return awards_[order_[i]].Len; }
  void Get(size_t i, ListAward& a) const;

 private:
  struct Award {
    int32_t Number;
    uint32_t Len;
    size_t At;
    int32_t Text;  // the numbers of the texts, until TakeTexts
    int32_t Note;
    bool operator<(const Award& o) const { return Number < o.Number; }  // for minmax_element
  };
  static bool Take(void* context, const uint8_t* record, int32_t ref);
  size_t PutInOrder();
  bool PlaceByNumber();

  // Awards are looked up in number order, often far from where the slot walk put them: in huge
  // pages, that costs a cache miss, not also a miss of the address translation.
  LargeBuffer bytes_;
  std::vector<Award> awards_;    // in slot order
  std::vector<uint32_t> order_;  // awards_ in number order, the first of each number
};

// Reads the import copy's awards while the texts are fingerprinted on a thread of their own (the
// two take about as long); the texts are `importTexts` or those of the import's text file. False
// when the import copy could not be read to its end.
bool ReadImportedList(const TextLines* importTexts, const AddedAwards* added, ImportedList& list);

// A list file written one packed award at a time.
class ListWriter {
 public:
  // Without a path the awards go nowhere.
  explicit ListWriter(const char* path);
  bool Ok() const { return ok_; }
  void Put(const uint8_t* packed, size_t len);
  // True when the file holds at least one award and every award put (`whole`: the list was
  // walked to its end), and with `sync` is on disk; otherwise the file is removed.
  bool Close(bool whole, bool sync);

 private:
  const char* path_;
  FilePtr out_;
  bool ok_ = false;
  int count_ = 0;
};

// Saves the open import copy with its texts to `path` in award-number order. False (and no file)
// when the import copy is empty, cannot be walked to its end, or the file cannot be written.
bool SaveListForComparison(const char* path);

// What an import compares the new list with: the published list of the last import when there is
// one, else (the first import after an update) the import copy about to be replaced, saved to the
// work file. Without either (the first import) there is nothing to compare with.
struct ComparisonBase {
  const char* Path = nullptr;  // the file to compare with; nullptr: none
  bool Failed = false;         // there was an import copy, but it could not be saved

  // Whether the base is the work file (kListCompareFile), which the import removes when done. By
  // the name, not the pointer: the same literal may lie at other addresses in other files.
  bool IsWorkFile() const;
};

// Finds or saves the base before the import replaces the import copy.
ComparisonBase KeepComparisonBase();
