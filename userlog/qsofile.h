// The user's log on disk: the record file QXDIPLOG beside the award files, one contact a record.
//
// A record is 512 bytes; its texts are UTF-8, each a length byte and its characters:
//
//   Offset  Length  Field
//        0       4  engine (0 in a live record)
//        4       4  date (day number)
//        8      21  call (20, upper case)
//       29       7  time on (HHMM or HHMMSS)
//       36       9  band (8, lower case)
//       45      17  mode (16, upper case)
//       62      25  submode (24)
//       87      16  frequency (15, MHz)
//      103      11  report sent (10)
//      114      11  report received (10)
//      125       6  DXCC entity (5)
//      131      51  country (50)
//      182       2  length of the further fields (u16, little-endian)
//      184     328  the further fields the program does not use, as the tag form writes them
//                   ("<NAME:len>value", lengths in bytes)
//
// Keys: 1 the QSO's identity (no duplicates): call (20), date (4), time to the minute (4),
// band (8) and mode (14), blank-padded; 2 the call (20, duplicates); 3 the date (4, duplicates).
//
// Invariants:
//   1. No two records share an identity key: a contact already in the log is never added again,
//      so a log imported twice, or a later export of the same log, adds only what is new.
//   2. Contacts are only ever added; an interrupted import leaves those added before it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/keystr.h"
#include "userlog/logresult.h"
#include "userlog/qso.h"

inline constexpr const char* kLogFileName = "QXDIPLOG";
constexpr uint16_t kQsoRecLen = 512;
constexpr size_t kQsoExtraMax = qsofield::kExtraMax;

enum QsoKey : uint16_t { kQsoKeyIdentity = 1, kQsoKeyCall = 2, kQsoKeyDate = 3 };

// A record's bytes and back.
void PackQso(const Qso& qso, uint8_t* record);
Qso UnpackQso(const uint8_t* record);

// The key routine of QXDIPLOG.
IFDKeyStr QsoKeys(const void* record, uint16_t keyNr);

// What adding contacts to the log did.
struct StoreCounts {
  int Added = 0;         // new in the log
  int AlreadyThere = 0;  // found in the log already (or named twice)
};

// Adds the contacts not yet in the log, with progress through the user interface. Not ok
// (kLogNotComplete) when the log file refused one; those added before it stay.
LogResult StoreQsos(const std::vector<Qso>& qsos, StoreCounts& counts);

// Hands every QSO of the log in date order to `visit`. Not ok when the log cannot be read to its
// end (a missing log is an empty one).
LogResult ForEachQso(const std::function<void(const Qso&)>& visit);
// Number of QSOs in the log (0 when there is none).
int32_t LogQsoCount();
