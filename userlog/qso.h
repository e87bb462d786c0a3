// One contact (QSO) of the user's log, as the program keeps it, and how a record of a logger's
// file becomes one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userlog/adif.h"
#include "userlog/logresult.h"
#include "userlog/qsofields.h"

// Where a confirmation of a contact comes from: a paper card, or one of the confirmation services.
enum class QslSource : uint8_t { kCard, kLotw, kEqsl, kDcl };
inline constexpr QslSource kQslSources[] = {QslSource::kCard, QslSource::kLotw, QslSource::kEqsl,
                                            QslSource::kDcl};

// The fields that say whether a confirmation of that source was received, and when
// ("QSL_RCVD"/"QSLRDATE", "LOTW_QSL_RCVD"/"LOTW_QSLRDATE", "EQSL_QSL_RCVD"/"EQSL_QSLRDATE",
// "DCL_QSL_RCVD"/"DCL_QSLRDATE").
const char* QslReceivedField(QslSource source);
const char* QslDateField(QslSource source);

struct Qso {
  int32_t Date = -1;  // day number
  std::string Call, Time, Band, Mode, Submode, Freq, RstSent, RstRcvd, Dxcc, Country;
  // Every further field of the contact, in the order its file had them: names upper case,
  // values UTF-8 as read (the confirmations, STATE, IOTA, GRIDSQUARE … and any other field).
  QsoFields Fields;

  bool operator==(const Qso&) const = default;

  // The value of a field by its ADIF name, of the members above (but QSO_DATE) and the further
  // fields alike; empty when the contact has none.
  std::string_view Field(std::string_view name) const;
  // Whether a confirmation of that source was received ("Y", or "V" for a verified card), and its
  // day (-1 when the contact gives none or none that is a date).
  bool Confirmed(QslSource source) const;
  int32_t ConfirmedOn(QslSource source) const;
};

// The largest number of characters of a call.
namespace qsofield {
constexpr size_t kCall = 20;
}  // namespace qsofield

// The QSO of a record read from a log file. Not ok, with the reason, when the record has no call
// or no valid date, a call longer than 20 characters or a time that is none. Every field is kept
// whole, whatever its length.
LogResult QsoFromAdif(const AdifRecord& record, Qso& qso);

// The band of a frequency in MHz ("14.074" is "20m"); empty when it is in none.
// Test seam: the program takes it only inside QsoFromAdif.
std::string BandOfFrequency(const std::string& freq);

// A day number as the log format writes a date (YYYYMMDD).
std::string AdifDateText(int32_t day);

// A contact's time as "HH:MM" (or "HH:MM:SS"), and its report as "sent/received" ("59
// (gegeben)" or "57 (erhalten)" when only one of them is known, empty when neither is).
std::string ShownTime(const Qso& qso);
std::string ShownReport(const Qso& qso);
