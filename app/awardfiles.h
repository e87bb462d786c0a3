// The award file QXDIPD and the import copy QXDIPDT: their keys, their use-counted opening and
// closing, and the operations that keep the award file in step with the import copy, the own-data
// file QXDIPEIG.DAT and the text files.
//
// QXDIPD is a working file: at every start it is rebuilt from QXDIPDT and QXDIPEIG.DAT; the
// user's own awards reach QXDIPEIG.DAT at shutdown, when an own award is saved through the entry
// form and when one is deleted, so that a program killed or ended without its shutdown loses none.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/diplomrec.h"
#include "engine/keystr.h"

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
IFDKeyStr ImportKeys(const void* record, uint16_t keyNr);

// Opening an open file again only counts a further use; closing counts down and destroys the
// object at the last close. False when the object cannot be made.
bool OpenDiplomFile();
void CloseDiplomFile();
bool OpenImportFile();
void CloseImportFile();

// The open objects (nullptr when closed) and views on their record buffers.
IFDFile* DiplomFile();
IFDFile* ImportFile();
DiplomRec DiplomRecord();
DiplomRec ImportRecord();

// Builds QXDIPD anew from QXDIPDT and the own awards of QXDIPEIG.DAT. An own-data file that
// exists but cannot be read is reported to the user, and the export leaves it alone until a later
// rebuild reads it.
void RebuildDiplomFile();
// Rewrites QXDIPEIG.DAT from the own awards of QXDIPD (empty when there is none). False, with the
// file left as it was, when the award file has not been rebuilt from the file since it was opened,
// the file could not be read at the last rebuild, the award file cannot be walked to its end, or
// the file cannot be written.
bool ExportOwnData();
// Deletes the current award of QXDIPD everywhere: import copy, both text files, award file, and
// with `rewriteOwn` the own-data file when it was an own award. The buffer still holds the deleted
// award afterwards.
void DeleteAward(bool rewriteOwn);

// True when a walk (FirstRec, then NextRec until a failure) ended at the end of the index and not
// on a failure; `firstStep` tells that the failing call was FirstRec (an empty index ends at its
// start).
bool WalkEndedNormally(bool firstStep);

// The progress routine of index rebuilds (phase 0 start, 1 progress, 2 end).
void IndexProgress(std::string_view name, uint8_t phase, uint16_t a, int32_t b, int32_t c,
                   int32_t d, uint16_t e);
