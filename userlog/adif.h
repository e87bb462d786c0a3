// The reader of the log files that loggers write: the tag form (.adi) and the XML form (.adx).
// Both give the same thing: the records, each a list of fields (name upper-cased, value in
// UTF-8) with the line where the record begins.
//
// The input may be UTF-8 or Windows-1252 (Latin-1): a file that is valid UTF-8 throughout is
// read as UTF-8, any other as Windows-1252; the XML form follows its declared encoding. In the tag
// form a length counts bytes; a UTF-8 file whose lengths count characters is read as well, field
// by field, where the byte count would cut a character or leave part of the value behind.
//
// Text between fields and outside records is skipped (comments after values, a trailing <EOF>
// or <APP_X_EOF>); the fields of a header, also one that begins with "<", are dropped at <EOH>.
// A record with a fault (a length that runs into the next field or is followed by text without
// a space, control characters, a tag without a length inside it) is skipped and named with its
// line, and the rest is read. A file cut short keeps the records before the cut and names the
// cut; in the XML form, a fault after whole records ends the reading there in the same way. A
// file is refused whole only when nothing in it reads as a record or a header.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "userlog/logresult.h"

struct AdifField {
  std::string Name;   // upper-cased; in the XML form an APP element is APP_<PROGRAMID>_<FIELDNAME>
  std::string Value;  // UTF-8

  bool operator==(const AdifField&) const = default;
};

struct AdifRecord {
  int Line = 0;  // where the record's first field begins, from 1
  std::vector<AdifField> Fields;

  // The value of the first field of that name ("" when there is none).
  const std::string* Find(std::string_view name) const;
};

struct AdifResult {
  LogResult Result;  // ok, or why the file was refused whole (with its line)
  // Each record skipped, with the line it begins on and the reason, in file order; where the
  // file was cut short (or, in the XML form, where reading stopped) comes last.
  std::vector<LogResult> Skipped;
  std::vector<AdifRecord> Records;

  bool Ok() const { return Result.Ok(); }
};

// Hands each record, as soon as it is read, to the visitor (the record is reused afterwards).
using AdifVisitor = std::function<void(const AdifRecord&)>;

// Reads a whole file's bytes; the form is taken from the content (XML begins with "<?xml" or
// "<ADX", after white space and a byte-order mark). The records are collected in the result.
AdifResult ReadAdif(std::string_view bytes);
// The same, handing each sound record to `visit` instead of collecting it; a refused file has
// visited none.
AdifResult ReadAdif(std::string_view bytes, const AdifVisitor& visit);
// Each form on its own.
// Test seam: the program reads through ReadAdif, which tells the forms apart.
AdifResult ReadAdi(std::string_view bytes, const AdifVisitor& visit);
AdifResult ReadAdx(std::string_view bytes, const AdifVisitor& visit);

// True when the bytes are valid UTF-8 throughout.
bool IsValidUtf8(std::string_view bytes);
