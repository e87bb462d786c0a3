// Adding a file's contacts to the user's log: a contact not in the log is added; one that is
// there already is merged into it.
//
// Merging keeps what the log has and adds what it lacks:
//   1. A confirmation ("Y", or "V" for a verified card, in QSL_RCVD, LOTW_QSL_RCVD,
//      EQSL_QSL_RCVD or DCL_QSL_RCVD) is added with its date; a confirmation in the log is never
//      taken back by another value or an empty field.
//   2. A field the log's contact lacks (or has empty) is filled in.
//   3. A value the log has already stays; a different one in the file is counted (Differing).
//   4. The fields that make the contact's identity (CALL, QSO_DATE, TIME_ON, BAND, MODE) are
//      never changed.
//
// A contact is in the log when one there has the same identity: call, date, time to the minute,
// band and mode. A confirmation download of LoTW (a header with PROGRAMID LoTW, or APP_LoTW_
// fields) is matched as the service matches it as well: the same call, band and mode group, the
// times within 30 minutes of each other. Its confirmations, which it writes as QSL_RCVD and
// QSLRDATE, are the service's (LOTW_QSL_RCVD, LOTW_QSLRDATE), not paper cards; one with no
// contact in the log is added as a contact.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "userlog/logresult.h"
#include "userlog/modegroup.h"
#include "userlog/qso.h"

// Where a file's contacts come from.
enum class LogSource : uint8_t { kLogger, kLotw };

// The source of a file by its bytes: LoTW when its header names the program LoTW or a record
// has an APP_LoTW_ field.
LogSource SourceOfFile(std::string_view bytes);

// Whether a confirmation of LoTW is of that contact of the log: call, band and mode group the
// same, the times (date and time on) at most 30 minutes apart.
bool SameLotwContact(const Qso& logged, const Qso& confirmation);

// What adding contacts to the log did; each contact of the file is counted once, under the first
// that applies.
struct StoreCounts {
  int Added = 0;         // new in the log
  int Confirmed = 0;     // in the log already; gained a confirmation
  int Merged = 0;        // in the log already; gained a field
  int AlreadyThere = 0;  // in the log already; unchanged
  int Differing = 0;     // values of the file that differ from the log's (the log's kept)
};

// Adds and merges the contacts into the log and writes the log when it changed. Not ok, with the
// log as it was, when the log cannot be read or written.
LogResult StoreQsos(std::vector<Qso> qsos, LogSource source, StoreCounts& counts);

// Merges `from` (a contact of a file) into `into` (the log's) by the rules above; what it
// gained is counted in `counts` (Confirmed, Merged or AlreadyThere, and Differing).
void MergeQso(Qso& into, const Qso& from, StoreCounts& counts);
