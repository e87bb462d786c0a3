// The user's log on disk: the text file QXDIPLOG.ADI beside the award files, in the tag form of a
// logger's file (so any logger reads it), written by the program alone, read and written whole.
//
//   Part      Bytes                                Content
//   header    "Diplome log\r\n"                    a first line of free text
//             "<ADIF_VER:5>3.1.4 "
//             "<PROGRAMID:7>Diplome "
//             "<APP_DIPLOME_LOGFORM:1>2 "          the form of this file (the record file was 1)
//             "<APP_DIPLOME_QSOS:n>N "             N, the number of contacts that follow
//             "<EOH>\r\n"
//   contact   one line each: "<NAME:n>value " for every field, then "<EOR>\r\n"; n counts the
//             value's bytes (UTF-8)
//
// A contact's fields, in this order:
//
//   Nr  Field     Value
//    1  QSO_DATE  YYYYMMDD
//    2  CALL      upper case
//    3  TIME_ON   HHMM or HHMMSS
//    4  BAND      lower case
//    5  MODE
//    6  SUBMODE
//    7  FREQ      MHz
//    8  RST_SENT
//    9  RST_RCVD
//   10  DXCC
//   11  COUNTRY
//   12… every further field of the contact, as it came (Qso::Fields), whatever its length
//
// Fields 1 to 11 are always written, an empty one as "<BAND:0>", so that they are the contact's
// named members by their place and a further field of the same name stays a further field.
//
// Invariants:
//   1. The contacts are in log order: date, time, call, band, mode (LogOrderLess).
//   2. The file is replaced whole (wholefile.h): a kill at any point leaves the old log or the
//      new one.
//   3. A file that is not exactly of this form (another form, a length that does not fit, fewer
//      contacts than the header says, anything after the last one) is unreadable, never empty,
//      and is never written over by an import (which first reads the log).
//   4. Without QXDIPLOG.ADI, the record file of earlier versions (oldlog.h) is the log; the first
//      import writes its contacts, with the new ones, to QXDIPLOG.ADI and leaves the record file
//      as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "userlog/logresult.h"
#include "userlog/qso.h"

inline constexpr const char* kLogFileName = "QXDIPLOG.ADI";

// Whether `a` comes before `b` in the log.
bool LogOrderLess(const Qso& a, const Qso& b);

// The whole log, in log order: QXDIPLOG.ADI, or the old record file, or none (empty). Not ok, and
// no contacts, when the log cannot be read.
LogResult LoadLog(std::vector<Qso>& qsos);
// Replaces QXDIPLOG.ADI by these contacts (in log order). Not ok (kFileNotWritten) when the file
// cannot be written whole; the old log then stays.
LogResult SaveLog(const std::vector<Qso>& qsos);

// The file's bytes for these contacts, and the contacts of such bytes (not ok with the line
// where they are not of the form).
// Test seam: the program writes and reads the file through SaveLog and LoadLog.
std::string LogFileBytes(const std::vector<Qso>& qsos);
LogResult ParseLogFile(std::string_view bytes, std::vector<Qso>& qsos);

// Hands every QSO of the log in log order to `visit`. Not ok when the log cannot be read.
LogResult ForEachQso(const std::function<void(const Qso&)>& visit);
// Number of QSOs in the log (0 when there is none, -1 when it cannot be read).
// Test seam: the program counts the contacts it loads.
int32_t LogQsoCount();
