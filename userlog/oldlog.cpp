/*
 * Converts between the old record file's 512-byte records and Qso values and reads that file
 * through the engine. PackQso and UnpackQso apply the fixed layout through the at:: offsets, and
 * QsoKeys builds the three keys from a record's bytes. ReadOldLog opens the file through LogFile,
 * walks it by the date key and unpacks each record from the engine's buffer. The engine reports
 * through the shared IFDResult, which the code reads right after the calls it depends on.
 */
#include "userlog/oldlog.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "app/errorreport.h"
#include "base/userio.h"
#include "base/utf8.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/engineerrors.h"
#include "engine/opframe.h"

namespace {

// A text field of the record: offset of its length byte and its most bytes.
struct QsoField {
  int Offset;
  size_t Max;
};

namespace at {
constexpr int Date = 4;
// Offset is the field's length byte, and the text follows it: Call at 8 holds up to 20 bytes in 9
// to 28, so the next field begins at 29.
constexpr QsoField Call{8, 20}, Time{29, 6}, Band{36, 8}, Mode{45, 16}, Submode{62, 24},
    Freq{87, 15}, RstSent{103, 10}, RstRcvd{114, 10}, Dxcc{125, 5}, Country{131, 50};
constexpr int ExtraLen = 182;
constexpr int Extra = 184;
}  // namespace at

// The identity key is 20 + 4 (date) + 4 (time) + 8 + 14 = 50 bytes, the length key 1 is defined
// with. A mode is cut to 14 of its 16 bytes here.
constexpr size_t kIdentityCall = 20, kIdentityBand = 8, kIdentityMode = 14;

// UTF-8 text cut to at most `max` bytes, never inside a character.
std::string CutText(std::string_view s, size_t max) {
  return std::string(Utf8Prefix(s, max));
}

void PutText(uint8_t* rec, QsoField f, const std::string& s) {
  const std::string cut = CutText(s, f.Max);
  rec[f.Offset] = static_cast<uint8_t>(cut.size());
  std::memcpy(rec + f.Offset + 1, cut.data(), cut.size());
}

std::string GetText(const uint8_t* rec, QsoField f) {
  // A damaged length byte above the field's size is clamped, so reading never runs into the next
  // field.
  const size_t n = std::min<size_t>(rec[f.Offset], f.Max);
  return std::string(reinterpret_cast<const char*>(rec + f.Offset + 1), n);
}

void PadInto(IFDKeyStr& key, std::string_view s, size_t len) {
  const size_t n = std::min(s.size(), len);
  std::memcpy(key.Chars + key.Len, s.data(), n);
  // Blank-padding to a fixed width keeps every part of a key at the same position, so keys compare
  // part by part.
  std::memset(key.Chars + key.Len + n, ' ', len - n);
  key.Len = static_cast<uint8_t>(key.Len + len);
}

IFDKeyStr IdentityKey(const uint8_t* rec) {
  IFDKeyStr key;
  PadInto(key, GetText(rec, at::Call), kIdentityCall);
  int32_t date = 0;
  std::memcpy(&date, rec + at::Date, 4);
  const IFDKeyStr dateKey = DayNumberKey(date);
  std::memcpy(key.Chars + key.Len, dateKey.Chars, 4);
  key.Len = static_cast<uint8_t>(key.Len + 4);
  // Only HHMM is kept: "123456" and "1234" give the same key, so the identity is to the minute.
  PadInto(key, GetText(rec, at::Time).substr(0, 4), 4);
  PadInto(key, GetText(rec, at::Band), kIdentityBand);
  PadInto(key, GetText(rec, at::Mode), kIdentityMode);
  return key;
}

// The old record file, open for reading it once; it is never created here.
class LogFile {
 public:
  LogFile() {
    if (!OldLogExists()) return;
    f_ = IFDFile::Init(nullptr, {.Name = kOldLogName,
                                 .FileName = kOldLogName,
                                 .CreateIfMissing = false,
                                 .RecLen = kQsoRecLen,
                                 .KeyCount = 3,
                                 .BufSize = kQsoRecLen,
                                 .KeyProc = QsoKeys,
                                 .RetryLimit = 32});
    if (f_ == nullptr) return;
    const uint16_t lens[] = {50, 20, 4};
    // The loop stops at the first key the engine refuses. The last argument is true for keys 2 and
    // 3, which the header gives as allowing duplicates.
    for (uint16_t k = 1; k <= 3 && IFDResult == 0; ++k) f_->DefineKey(k, lens[k - 1], k != 1);
    if (IFDResult == 0) f_->SetProgressHandler(IndexProgress);
  }
  ~LogFile() {
    if (f_ == nullptr) return;
    f_->Done();
    EngineDelete(f_);
  }
  // Not copyable, because two copies would both call Done and EngineDelete on the same object.
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  IFDFile* Object() const { return f_; }
  uint8_t* Buffer() const { return static_cast<uint8_t*>(f_->RecordBuffer()); }

 private:
  IFDFile* f_ = nullptr;
};

// The further fields in the tag form ("<NAME:bytes>value"), as many whole ones as fit.
std::string TagForm(const QsoFields& fields) {
  std::string out;
  for (const FieldView& f : fields) {
    const std::string tag = "<" + std::string(f.Name) + ":" + std::to_string(f.Value.size()) + ">" +
                            std::string(f.Value);
    // A tag that does not fit is skipped rather than ending the list: later, shorter fields may
    // still fit.
    if (out.size() + tag.size() <= kOldQsoExtraMax) out += tag;
  }
  return out;
}

// The fields of the tag form TagForm writes; a piece that is not one (a damaged record) ends
// the list there.
std::vector<AdifField> FromTagForm(std::string_view s) {
  std::vector<AdifField> fields;
  while (s.size() > 2 && s[0] == '<') {
    const size_t colon = s.find(':');
    const size_t close = s.find('>');
    if (colon == std::string_view::npos || close == std::string_view::npos || colon > close) break;
    size_t len = 0;
    const auto [end, ec] = std::from_chars(s.data() + colon + 1, s.data() + close, len);
    // The digits must fill the space up to '>', and the value must lie within what is left. For
    // example, "<QTH:6>Berlin" gives QTH = Berlin and drops 13 bytes.
    if (ec != std::errc() || end != s.data() + close || len > s.size() - close - 1) break;
    fields.push_back({std::string(s.substr(1, colon - 1)), std::string(s.substr(close + 1, len))});
    s.remove_prefix(close + 1 + len);
  }
  return fields;
}

}  // namespace

void PackQso(const Qso& q, uint8_t* rec) {
  // Zeroing first leaves the engine's first four bytes 0, along with every unused byte of each
  // field.
  std::memset(rec, 0, kQsoRecLen);
  std::memcpy(rec + at::Date, &q.Date, 4);
  PutText(rec, at::Call, q.Call);
  PutText(rec, at::Time, q.Time);
  PutText(rec, at::Band, q.Band);
  PutText(rec, at::Mode, q.Mode);
  PutText(rec, at::Submode, q.Submode);
  PutText(rec, at::Freq, q.Freq);
  PutText(rec, at::RstSent, q.RstSent);
  PutText(rec, at::RstRcvd, q.RstRcvd);
  PutText(rec, at::Dxcc, q.Dxcc);
  PutText(rec, at::Country, q.Country);
  const std::string extra = TagForm(q.Fields);
  const auto len = static_cast<uint16_t>(extra.size());
  // The length is written low byte first. TagForm keeps it within 328, so it fits both the two
  // bytes and the field.
  rec[at::ExtraLen] = static_cast<uint8_t>(len & 0xFF);
  rec[at::ExtraLen + 1] = static_cast<uint8_t>(len >> 8);
  std::memcpy(rec + at::Extra, extra.data(), extra.size());
}

Qso UnpackQso(const uint8_t* rec) {
  Qso q;
  std::memcpy(&q.Date, rec + at::Date, 4);
  q.Call = GetText(rec, at::Call);
  q.Time = GetText(rec, at::Time);
  q.Band = GetText(rec, at::Band);
  q.Mode = GetText(rec, at::Mode);
  q.Submode = GetText(rec, at::Submode);
  q.Freq = GetText(rec, at::Freq);
  q.RstSent = GetText(rec, at::RstSent);
  q.RstRcvd = GetText(rec, at::RstRcvd);
  q.Dxcc = GetText(rec, at::Dxcc);
  q.Country = GetText(rec, at::Country);
  const size_t len =
      std::min<size_t>(rec[at::ExtraLen] | (rec[at::ExtraLen + 1] << 8), kOldQsoExtraMax);
  q.Fields = FromTagForm({reinterpret_cast<const char*>(rec + at::Extra), len});
  return q;
}

IFDKeyStr QsoKeys(const void* record, uint16_t keyNr) {
  const auto* rec = static_cast<const uint8_t*>(record);
  IFDKeyStr key;
  if (keyNr == kQsoKeyIdentity) return IdentityKey(rec);
  if (keyNr == kQsoKeyCall) {
    PadInto(key, GetText(rec, at::Call), kIdentityCall);
  } else if (keyNr == kQsoKeyDate) {
    int32_t date = 0;
    std::memcpy(&date, rec + at::Date, 4);
    key = DayNumberKey(date);
  }
  return key;
}

LogResult ReadOldLog(std::vector<Qso>& qsos) {
  // Cleared first, so the caller's vector holds nothing on every failing path.
  qsos.clear();
  if (!OldLogExists()) return {};
  LogFile log;
  IFDFile* f = log.Object();
  const LogResult unreadable = LogResult::Fail(LogError::kFileUnreadable).At(kOldLogName);
  if (f == nullptr) return unreadable;
  f->FirstRec(kQsoKeyDate);
  const bool empty = IFDResult != 0;
  while (IFDResult == 0) {
    qsos.push_back(UnpackQso(log.Buffer()));
    f->NextRec(kQsoKeyDate);
  }
  if (WalkEndedNormally(empty)) return {};
  // No part of a log that could not be read to its end is handed on.
  qsos.clear();
  return unreadable;
}

bool OldLogExists() {
  struct stat st {};
  // Only the .DAT part is looked for, relative to the current directory; any entry of that name
  // counts, a folder too.
  return stat((std::string(kOldLogName) + ".DAT").c_str(), &st) == 0;
}
