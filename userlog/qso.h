// One contact (QSO) of the user's log, as the program keeps it, and how a record of a logger's
// file becomes one.
#pragma once

#include <cstdint>
#include <string>

#include "userlog/adif.h"
#include "userlog/logresult.h"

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
// The further fields, as many whole ones as fit.
constexpr size_t kExtraMax = 328;
}  // namespace qsofield

// The QSO of a record read from a log file. Not ok, with the reason, when the record has no call
// or no valid date, a call longer than 20 characters or a time that is none. Longer texts are cut
// at a character; further fields that do not fit are dropped whole and `extraCut` set.
LogResult QsoFromAdif(const AdifRecord& record, Qso& qso, bool& extraCut);

// The band of a frequency in MHz ("14.074" is "20m"); empty when it is in none.
std::string BandOfFrequency(const std::string& freq);

// A contact's time as "HH:MM" (or "HH:MM:SS"), and its report as "sent/received".
std::string ShownTime(const Qso& qso);
std::string ShownReport(const Qso& qso);
