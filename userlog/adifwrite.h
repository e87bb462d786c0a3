// The user's log written as a logger's file, for any logger to read: the tag form (.adi) or the
// XML form (.adx). Every contact with every field, in log order; reading the file back gives the
// same contacts.
//
// Tag form: a first line, the header fields ADIF_VER, PROGRAMID and CREATED_TIMESTAMP, <EOH>;
// then one line a contact, "<NAME:n>value " for each field that has a value (n counts bytes of
// UTF-8), "<EOR>". XML form: <ADX> with <HEADER> and <RECORDS>, one <RECORD> a contact, a field
// an element of its name; an APP_<PROGRAM>_<NAME> field an <APP PROGRAMID FIELDNAME> element;
// "&", "<", ">" and '"' written as entities. Fields (both forms): QSO_DATE, CALL, TIME_ON,
// BAND, MODE, SUBMODE, FREQ, RST_SENT, RST_RCVD, DXCC, COUNTRY, then the further fields in their
// order.
#pragma once

#include <string>
#include <vector>

#include "userlog/logresult.h"
#include "userlog/qso.h"

enum class AdifForm : uint8_t { kTag, kXml };

// The form a file name asks for: XML for ".adx" (any case), else the tag form.
AdifForm FormOfName(const std::string& path);

// One contact in the form (a line of the tag form, a <RECORD> element).
std::string ContactText(const Qso& qso, AdifForm form);

// Writes the whole log to `path` (replaced whole, as the log file is). Not ok, naming the file,
// when the log cannot be read or the file not written; `count` the contacts written.
LogResult ExportLog(const std::string& path, int& count);
