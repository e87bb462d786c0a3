// The one result of every operation on the user's log: reading a logger's file, reading and
// writing the counting rules, loading the log, counting. It says whether the step went through
// and, when not, what failed (a code), the file and line where it applies and the values the
// reason names. The result carries no prose: the window words it in German, the command line in
// English, each from the same code (LogText), so no message mixes the two.
//
// Invariants:
//   1. Ok() exactly when Error is kNone; an ok result names no file, line or value.
//   2. Line counts from 1; 0 means the reason applies to no one line.
//   3. Value and Value2 are UTF-8 and are the only parts of a message taken from outside input.
#pragma once

#include <cstdint>
#include <string>

// Every reason a step of the log can fail. The table of their wordings is in logresult.cpp.
enum class LogError : uint8_t {
  kNone = 0,
  // Files.
  kFileUnreadable,  // the file cannot be read (to its end)
  kFileNotWritten,  // the file cannot be written whole; the old one stays
  kLogNotComplete,  // the log file refused a contact; those before it are kept
  kLogDamaged,      // the log file is not of the program's form (or is cut short)
  kFileNotFound,    // the file does not exist
  kFileNoAccess,    // the file may not be read (or written) by the user
  kFileIsFolder,    // the name is a folder's
  kFolderNotFound,  // the folder a file is to be written in does not exist
  // The tag form of a logger's file.
  kAdifBinaryBetween,
  kAdifRecordNotClosed,  // the file is cut short in the record
  kAdifNothingRead,      // no record and no header in the file
  kAdifTagNotClosed,     // the file is cut short in a tag
  kAdifBadName,          // Value: the name
  kAdifBadLength,        // Value: the field
  kAdifNoLength,         // Value: the field
  kAdifPastEnd,          // Value: the field; the file is cut short in its value
  kAdifBinaryValue,      // Value: the field
  kAdifIntoNext,         // Value: the field
  kAdifFieldTwice,       // Value: the field
  // The XML form.
  kXmlPiNotEnded,
  kXmlCommentNotEnded,
  kXmlCdataNotEnded,
  kXmlDoctype,
  kXmlBadDeclaration,
  kXmlEncoding,  // Value: the encoding
  kXmlNotUtf8,
  kXmlBadElement,
  kXmlBadNamedElement,  // Value: the element
  kXmlElementNotEnded,
  kXmlBinary,
  kXmlBadAmpersand,
  kXmlUnknownEntity,     // Value: the entity's name
  kXmlBadCharRef,        // Value: the reference
  kXmlCharRefNotLatin1,  // Value: the reference
  kXmlTooDeep,
  kXmlTextOutsideField,  // Value: the element
  kXmlNotClosed,         // Value: the element, Value2: the line it opened on
  kXmlEndMismatch,       // Value: the end tag, Value2: the open element
  kXmlNoRoot,
  kXmlWrongRoot,  // Value: the root element
  kXmlAfterRoot,
  kXmlFieldNotClosed,  // Value: the field
  kXmlFieldNested,     // Value: the field
  kXmlFieldMismatch,   // Value: the end tag, Value2: the field
  // A record that is no contact.
  kQsoNoCall,
  kQsoCallTooLong,  // Value: the call
  kQsoBadDate,      // Value: the call, Value2: the date as written
  kQsoBadTime,      // Value: the call, Value2: the time as written
  // The counting rules and their values.
  kRuleFieldCount,
  kRuleNoNumber,         // Value: the field
  kRuleBadPrefix,        // Value: the character
  kRuleBadBand,          // Value: the character
  kRuleBadMode,          // Value: the character
  kRuleBadDate,          // Value: the text
  kRuleBadOnce,          // Value: the text
  kRuleTwice,            // Value: the award number
  kAwardNotFound,        // Value: the award number
  kAwardNothingToCount,  // Value: the award number
  kRuleBadUnit,          // Value: the text
  kRuleBadSlots,         // Value: the text
  kRuleBadDxcc,          // Value: the text
  kRuleBadQsl,           // Value: the text
  kRuleOnceAndUnit,      // Value: the unit
  kRuleDatesReversed,    // Value: the first date, Value2: the last
  kAwardPrefixUnusable,  // Value: the award number, Value2: the award's prefix field
  kRuleFileNoRules,      // the file holds no rule
  // The country file (cty.csv).
  kCtyTooMany,
  kCtyFieldCount,  // Value: the fields a line has, Value2: the fields found
  kCtyNoPrefix,
  kCtyNoName,
  kCtyBadDxcc,       // Value: the field
  kCtyBadContinent,  // Value: the field
  kCtyBadCqZone,     // Value: the field
  kCtyBadItuZone,    // Value: the field
  kCtyBadLatitude,   // Value: the field
  kCtyBadLongitude,  // Value: the field
  kCtyBadUtcOffset,  // Value: the field
  kCtyBadPosition,   // Value: the field
  kCtyNoListEnd,
  kCtyBadEntry,   // Value: the entry
  kCtyMisplaced,  // Value: the entry, Value2: the character
  kCtyEmpty,
  // The marks of contacts per award (submitted, blocked).
  kMarkFieldCount,
  kMarkBadText,    // Value: the call, band or mode
  kMarkBadDate,    // Value: the text
  kMarkBadTime,    // Value: the text
  kMarkBadWord,    // Value: the text
  kMarkTwice,      // Value: the call, Value2: the award number
  kMarkNoContact,  // Value: the call, Value2: the date and time
  kMarkAmbiguous,  // Value: the call, Value2: the date and time
};

struct LogResult {
  LogError Error = LogError::kNone;
  std::string File;  // the file the reason applies to ("" when none)
  int Line = 0;
  std::string Value, Value2;

  bool Ok() const { return Error == LogError::kNone; }
  bool operator==(const LogResult&) const = default;

  static LogResult Fail(LogError error, std::string value = {}, std::string value2 = {}) {
    return {error, {}, 0, std::move(value), std::move(value2)};
  }
  // The same result placed in a file (and a line, where it has none yet).
  LogResult& At(std::string file, int line = 0) {
    File = std::move(file);
    if (Line == 0) Line = line;
    return *this;
  }
};

// The reason of a failed open or read by its errno: kFileNotFound, kFileNoAccess, kFileIsFolder,
// or kFileUnreadable for any other.
LogError FileError(int errnoValue);

enum class LogLanguage : uint8_t { kGerman, kEnglish };

// The reason alone, without file and line ("ungültige Länge im Feld CALL").
std::string LogReason(const LogResult& result, LogLanguage language);
// The whole message: the file, the line and the reason ("log.adi, Zeile 3: ungültige Länge im
// Feld CALL"); "" for an ok result.
std::string LogText(const LogResult& result, LogLanguage language);
