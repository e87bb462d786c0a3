// The user's log as earlier versions kept it: the record file QXDIPLOG (QXDIPLOG.DAT and
// QXDIPLOG.IX) of the program's engine, one contact a record. It is only read now, once, when
// there is no log file of the current form (qsofile.h) yet; the contacts it holds are then carried
// over and the record file stays as it was.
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
#pragma once

#include <cstdint>
#include <vector>

#include "engine/keystr.h"
#include "userlog/logresult.h"
#include "userlog/qso.h"

inline constexpr const char* kOldLogName = "QXDIPLOG";
constexpr uint16_t kQsoRecLen = 512;
constexpr size_t kOldQsoExtraMax = 328;

enum QsoKey : uint16_t { kQsoKeyIdentity = 1, kQsoKeyCall = 2, kQsoKeyDate = 3 };

// A record's bytes and back.
// Test seam: the program only reads old logs (ReadOldLog); the tests write them.
void PackQso(const Qso& qso, uint8_t* record);
Qso UnpackQso(const uint8_t* record);

// The key routine of QXDIPLOG.
// Test seam: the program passes it to the engine inside ReadOldLog.
IFDKeyStr QsoKeys(const void* record, uint16_t keyNr);

// Whether the record file is in the program folder.
bool OldLogExists();
// Every contact of the record file, in date order; none when there is no record file. Not ok
// (and no contacts) when it cannot be read to its end.
LogResult ReadOldLog(std::vector<Qso>& qsos);
