// The award file QXDIPD and the import copy QXDIPDT: their keys, and the one owner of both files
// with their record buffers, their use-counted opening and closing, and the operations that keep
// the award file in step with the import copy, the own-data file QXDIPEIG.DAT and the text files.
//
// QXDIPD is a working file: at every start it is rebuilt from QXDIPDT and QXDIPEIG.DAT; the
// user's own awards reach QXDIPEIG.DAT at shutdown, when an own award is saved through the entry
// form and when one is deleted, so that a program killed or ended without its shutdown loses none.
//
// Invariants of the owner:
//  1. Only the owner touches the record buffers of the two files. Everyone else gets and gives
//     records as values (AwardRecord); the engine objects are handed out for the list panel's
//     browser and for walks in key order, whose records are read with DiplomCurrent and
//     ImportCurrent.
//  2. The own-data file is written from the award file only while the award file holds the awards
//     of that file: after a rebuild that could read it.
//  3. A walk of the owner's own (the export of the own awards) leaves the award file's record
//     buffer as it found it.
//  4. While the kept list of own awards is known, it holds exactly the records of the award file
//     that are own awards: every write of the owner keeps it, a write that failed or a file not
//     rebuilt makes it unknown, and the next export then finds the own awards by a whole walk.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/diplomrec.h"
#include "engine/keystr.h"
#include "engine/largebuffer.h"
#include "engine/operations.h"

class IFDFile;

inline constexpr const char* kDiplomFileName = "QXDIPD";
inline constexpr const char* kImportFileName = "QXDIPDT";

// Key numbers of the award file.
enum DiplomKey : uint16_t {
  kKeyRunNr = 1,
  kKeyAusgeber = 2,
  kKeyAusschreibung = 3,
  kKeyEditdatum = 4,
  kKeyDipNr = 5,
  kKeyName = 6,
  kKeyPrefix = 7,
};
// Key numbers of the import copy.
enum ImportKey : uint16_t { kImportKeyRunNr = 1, kImportKeyDipNr = 2 };

// The key routines of the two files.
IFDKeyStr DiplomKeys(const void* record, uint16_t keyNr);
// Test seam (ImportKeys): the owner hands it to the engine when it opens the import copy.
IFDKeyStr ImportKeys(const void* record, uint16_t keyNr);

// What saving an award did.
struct AwardSaveResult {
  bool Saved = false;           // the award file took the award (else IFDResult tells why)
  bool Own = false;             // the award saved is an own award
  bool OwnDataWritten = false;  // an own award reached the own-data file as well
  int32_t Ref = 0;              // the award's record in the award file when saved
  // Saved, and an own award safe in the own-data file too.
  bool Complete() const { return Saved && (!Own || OwnDataWritten); }
};

// Awards one after another, kDiplomRecLen bytes each, for adding many at once.
class AwardBlock {
 public:
  void Append(const uint8_t* record) { bytes_.Append(record, kDiplomRecLen); }
  void Append(const AwardRecord& rec) { Append(rec.Bytes()); }
  void Reserve(int32_t n) { bytes_.Reserve(static_cast<size_t>(n) * kDiplomRecLen); }
  int32_t Count() const { return static_cast<int32_t>(bytes_.Size() / kDiplomRecLen); }
  uint8_t* Data() { return bytes_.Data(); }
  uint8_t* At(int32_t i) { return bytes_.Data() + static_cast<size_t>(i) * kDiplomRecLen; }

 private:
  LargeBuffer bytes_;
};

// What the user is told when the own awards could not be written to the own-data file.
std::string OwnDataNotSavedText();

class AwardFiles {
 public:
  AwardFiles() = default;
  AwardFiles(const AwardFiles&) = delete;
  AwardFiles& operator=(const AwardFiles&) = delete;

  // Opening an open file again only counts a further use; closing counts down and destroys the
  // object at the last close. False when the object cannot be made.
  bool OpenDiplomFile();
  void CloseDiplomFile();
  bool OpenImportFile();
  void CloseImportFile();
  // The import's new copy under its work name (app/importswap.h) in the place of the import copy,
  // which must be closed. The close answers whether the copy reached the disk whole.
  bool OpenImportWorkFile();
  bool CloseImportWorkFile();

  // The open engine objects (nullptr when closed), for the list panel and for walks in key order.
  IFDFile* DiplomFile() const { return diplom_.Object; }
  IFDFile* ImportFile() const { return import_.Object; }

  // The record that the last call on the file read, as a value (a cleared record when closed).
  AwardRecord DiplomCurrent() const;
  // Test seam (ImportCurrent): the program reads the import copy only inside the owner.
  AwardRecord ImportCurrent() const;

  // Reads the award of record `ref` of the award file into `out`; false when it cannot be read.
  bool ReadAward(int32_t ref, AwardRecord& out);
  // Reads the first award with `number` (key 5) into `out`; false when there is none.
  bool FindAward(int32_t number, AwardRecord& out);
  // Adds a record to the award file or the import copy (running number assigned by the file);
  // changes the award of record `ref`. False when the file refused (IFDResult tells).
  // Test seam (AddAward, AddImported): the program adds through SaveAward and AddAllImported.
  bool AddAward(const AwardRecord& rec);
  bool ChangeAward(int32_t ref, const AwardRecord& rec);
  bool AddImported(const AwardRecord& rec);
  // Adds the awards of `block` to the empty import copy as AddImported would add each in turn
  // (the running numbers are written into the block); `refused` counts those it did not take (a
  // number the list has twice). False when the file failed on the way (IFDResult tells).
  bool AddAllImported(AwardBlock& block, int32_t& refused);

  // Saves an award from the entry form: added when `ref` is 0, else the award of `ref` changed.
  // An own award is then written to the own-data file at once, with every other own award.
  AwardSaveResult SaveAward(int32_t ref, const AwardRecord& rec);

  // Deletes the award of record `ref` everywhere: import copy, both text files, award file, and
  // with `rewriteOwn` the own-data file when it was an own award. The user is told when a text
  // could not be removed or the own-data file could not be written. `deleted` gets the award as it
  // was. False when it could not be read or the award file refused the deletion.
  bool DeleteAward(int32_t ref, bool rewriteOwn, AwardRecord* deleted = nullptr);
  // Deletes the first award of each number everywhere (a number without an award is passed
  // over), then writes the own-data file once; the user is told once of what could not be written.
  void DeleteAwards(const std::vector<int32_t>& numbers);

  // Builds QXDIPD anew from QXDIPDT and the own awards of QXDIPEIG.DAT. An own-data file that
  // exists but cannot be read is reported to the user, and the export leaves it alone until a
  // later rebuild reads it.
  void RebuildDiplomFile();
  // Rewrites QXDIPEIG.DAT from the own awards of QXDIPD (empty when there is none). False, with
  // the file left as it was, when the award file has not been rebuilt from the file since it was
  // opened, the file could not be read at the last rebuild, the award file cannot be walked to
  // its end, or the file cannot be written.
  bool ExportOwnData();

  // Hands every award of the award file in the order of `keyNr` to `visit` as a value, until
  // `visit` answers false. True when the walk reached the end of the index (not a failure, not a
  // stop).
  bool ForEachAward(uint16_t keyNr, const std::function<bool(const AwardRecord&)>& visit);

  // The number a new own award gets (see FreeOwnNumber in app/ownaward.h).
  int32_t FreeOwnNumber();

  // A key of one of the files: its length and whether it takes duplicates.
  struct KeyDef {
    uint16_t Len;
    bool Duplicates;
  };

 private:
  struct RecordFile {
    IFDFile* Object = nullptr;
    uint8_t* Buffer = nullptr;
  };
  // What deletions could not write, told to the user once.
  struct DeleteTrouble {
    const char* TextFile = nullptr;  // a text file that keeps a deleted award's text
    bool OwnDeleted = false;         // an own award was deleted: the own-data file must follow
  };
  // Whether the award file holds the awards of the own-data file (invariant 2).
  enum class OwnData { kNotRead, kRead, kUnreadable };
  // The records of the own awards (invariant 4): after each save the export reads only these,
  // not the whole award file.
  struct OwnRefs {
    std::set<int32_t> Refs;
    bool Known = false;
  };

  static bool Open(RecordFile& entry, const char* name, uint16_t keyCount, IFDKeyProc keyProc,
                   const KeyDef* keys);
  static void Close(RecordFile& entry);
  void CopyImportedAwards(std::vector<std::string>& ownLines);
  void NoteOwnAwards(AwardBlock& block, int32_t refused);
  bool FindImportedAward(int32_t number);
  void ApplyOwnAward(const AwardRecord& own);
  void ApplyOwnAwards(const std::vector<std::string>& lines, int32_t progress);
  void DeleteFromImport(int32_t number);
  bool RemoveCurrentAward(const AwardRecord& rec, DeleteTrouble& trouble);
  static void Tell(const DeleteTrouble& trouble, bool ownDataUnsaved);
  void NoteWritten(bool written, const AwardRecord& rec);
  void NoteDeleted(bool deleted, int32_t ref);
  bool FindOwnAwards(std::vector<std::string>& lines);
  bool ReadKeptOwnAwards(std::vector<std::string>& lines);

  RecordFile diplom_;
  RecordFile import_;
  OwnData ownData_ = OwnData::kNotRead;
  OwnRefs own_;
};

// The program's award files.
AwardFiles& Awards();
