// The user's log: the contacts (QSOs) read from the logger's files, kept in the record file
// QXDIPLOG beside the award files.
//
// A record is 512 bytes; its texts are UTF-8, each a length byte and its characters:
//   0 4 engine (0)          4 4 date (day number)      8 21 call (20, upper case)
//  29 7 time on (HHMM or HHMMSS)  36 9 band (8, lower case)  45 17 mode (16, upper case)
//  62 25 submode (24)      87 16 frequency (15, MHz)  103 11 report sent (10)
// 114 11 report received (10)  125 6 DXCC entity (5)  131 51 country (50)
// 182 2 length of the further fields (u16, little-endian)
// 184 328 the further fields the program does not use, as the tag form writes them
//        ("<NAME:len>value", lengths in bytes).
//
// Keys: 1 the QSO's identity (no duplicates): call (20), date (4), time to the minute (4),
// band (8) and mode (14), blank-padded; 2 the call (20, duplicates); 3 the date (4, duplicates).
// A QSO whose identity is already there is not added again, so a log imported twice, or a later
// export of the same log, adds only what is new.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/adif.h"
#include "engine/keystr.h"

inline constexpr const char* kLogFileName = "QXDIPLOG";
constexpr uint16_t kQsoRecLen = 512;
constexpr size_t kQsoExtraMax = 328;

enum QsoKey : uint16_t { kQsoKeyIdentity = 1, kQsoKeyCall = 2, kQsoKeyDate = 3 };

struct Qso {
  int32_t Date = -1;  // day number
  std::string Call, Time, Band, Mode, Submode, Freq, RstSent, RstRcvd, Dxcc, Country;
  std::string Extra;  // the further fields in the tag form

  bool operator==(const Qso&) const = default;
};

// The largest number of characters of each text field.
namespace qsofield {
constexpr size_t kCall = 20, kTime = 6, kBand = 8, kMode = 16, kSubmode = 24, kFreq = 15, kRst = 10,
                 kDxcc = 5, kCountry = 50;
}

// The QSO of a record read from a log file. False, with `why` (German), when the record has no
// call or no valid date, a call longer than 20 characters or a time that is none. Longer texts
// are cut at a character; further fields that do not fit are dropped whole and `extraCut` set.
bool QsoFromAdif(const AdifRecord& record, Qso& qso, std::string& why, bool& extraCut);

// The band of a frequency in MHz ("14.074" is "20m"); empty when it is in none.
std::string BandOfFrequency(const std::string& freq);

// A record's bytes and back.
void PackQso(const Qso& qso, uint8_t* record);
Qso UnpackQso(const uint8_t* record);

// The key routine of QXDIPLOG.
IFDKeyStr QsoKeys(const void* record, uint16_t keyNr);

// What an import did.
struct LogImportSummary {
  bool Read = false;    // the file could be read
  bool Parsed = false;  // the file is a sound log file (else Error and ErrorLine tell)
  bool Stored = false;  // the log file took every new QSO
  int ErrorLine = 0;
  std::string Error;     // UTF-8
  int Records = 0;       // QSOs in the file
  int Added = 0;         // new in the log
  int AlreadyThere = 0;  // found in the log already
  int ExtraCut = 0;      // QSOs whose further fields did not all fit
};

// Reads the log file at `path` whole and, when it is sound, adds its QSOs that are not yet in the
// log; progress through the user interface. A file with any fault adds nothing.
LogImportSummary ImportLog(const std::string& path);
// As ImportLog, from the file's bytes.
LogImportSummary ImportLogBytes(std::string_view bytes);

// Hands every QSO of the log in date order to `visit`. False when the log cannot be read to its
// end (a missing log is an empty one).
bool ForEachQso(const std::function<void(const Qso&)>& visit);
// Number of QSOs in the log (0 when there is none).
int32_t LogQsoCount();
