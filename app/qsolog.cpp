/*
 * Turns log-file records in the tag form, as ReadAdif hands them over, into 512-byte QSO records
 * and keeps them in the record file QXDIPLOG under three keys. ImportLog reads the file whole, and
 * ImportLogBytes converts each record with QsoFromAdif, stopping at the first that fails. Only a
 * file without any error reaches StoreQsos, which sorts the identity keys and adds each QSO not
 * found. PackQso, UnpackQso and QsoKeys share one byte layout, fixed by the offsets in `at`. Every
 * engine call reports through the shared IFDResult, checked after each call before the next.
 */
#include "app/qsolog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/errorreport.h"
#include "base/userio.h"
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
// Each offset is the one before plus its length byte plus its Max: Call 8+1+20 puts Time at 29,
// Time 29+1+6 puts Band at 36, and Country 131+1+50 ends at ExtraLen, 182.
constexpr QsoField Call{8, 20}, Time{29, 6}, Band{36, 8}, Mode{45, 16}, Submode{62, 24},
    Freq{87, 15}, RstSent{103, 10}, RstRcvd{114, 10}, Dxcc{125, 5}, Country{131, 50};
constexpr int ExtraLen = 182;
// Two length bytes at 182 put the further fields at 184, and 184 + 328 fills the 512-byte record
// exactly.
constexpr int Extra = 184;
}  // namespace at

// These add up to the length of key 1 declared in LogFile: 20 + 4 (date) + 4 (time) + 8 + 14 = 50;
// the mode enters with its first 14 of 16 bytes.
constexpr size_t kIdentityCall = 20, kIdentityBand = 8, kIdentityMode = 14;

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// UTF-8 text cut to at most `max` bytes, never inside a character.
std::string CutText(std::string_view s, size_t max) {
  if (s.size() <= max) return std::string(s);
  // s[max] exists because s is longer than max; while it is a continuation byte, a cut there would
  // split a character, so n moves back to its lead byte. Example: "Mü" is M, C3, BC; with max 2,
  // s[2] is BC, so n becomes 1 and the result is "M".
  size_t n = max;
  while (n > 0 && IsContinuation(s[n])) --n;
  return std::string(s.substr(0, n));
}

std::string Trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Only ASCII letters change; the bytes of multi-byte UTF-8 characters lie outside both ranges and
// stay as they are.
std::string Cased(std::string s, bool upper) {
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view s) {
  int n = 0;
  // Callers pass only strings checked by AllDigits, at most four digits, so the result stays well
  // within int.
  for (const char c : s) n = n * 10 + (c - '0');
  return n;
}

// YYYYMMDD as a day number, NoDate when it is none.
int32_t AdifDate(std::string_view s) {
  if (s.size() != 8 || !AllDigits(s)) return NoDate;
  // The eight digits split as year 0..3, month 4..5 and day 6..7, handed over as day, month, year.
  return DayNumberOf(Number(s.substr(6, 2)), Number(s.substr(4, 2)), Number(s.substr(0, 4)));
}

bool ValidTime(std::string_view s) {
  // Hours must be below 24, minutes and seconds below 60: "2359" passes, "2400" fails, and
  // "123075" fails on its seconds.
  if ((s.size() != 4 && s.size() != 6) || !AllDigits(s)) return false;
  return Number(s.substr(0, 2)) < 24 && Number(s.substr(2, 2)) < 60 &&
         (s.size() == 4 || Number(s.substr(4, 2)) < 60);
}

// The fields the record keeps in fields of their own.
constexpr const char* kKnownFields[] = {"CALL", "QSO_DATE", "TIME_ON",  "BAND", "MODE",   "SUBMODE",
                                        "FREQ", "RST_SENT", "RST_RCVD", "DXCC", "COUNTRY"};

bool Known(const std::string& name) {
  // An exact comparison, so a name counts as known only in the spelling listed here; any other
  // goes to the further fields.
  return std::any_of(std::begin(kKnownFields), std::end(kKnownFields),
                     [&](const char* k) { return name == k; });
}

std::string Value(const AdifRecord& r, const char* name, size_t max) {
  const std::string* v = r.Find(name);
  // An absent field and one of blanks both give an empty string; the trimmed text is cut at a
  // character boundary.
  return v == nullptr ? std::string() : CutText(Trimmed(*v), max);
}

// The further fields as the tag form writes them, as many whole ones as fit.
std::string ExtraFields(const AdifRecord& r, bool& cut) {
  std::string extra;
  cut = false;
  for (const AdifField& f : r.Fields) {
    if (Known(f.Name)) continue;
    const std::string tag = "<" + f.Name + ":" + std::to_string(f.Value.size()) + ">" + f.Value;
    // A tag that would pass kQsoExtraMax is dropped whole and marks `cut`, but the loop goes on,
    // so a later, shorter tag may still fit: with 300 bytes used, a 40-byte tag is skipped and a
    // following 20-byte one is taken.
    if (extra.size() + tag.size() > kQsoExtraMax) {
      cut = true;
      continue;
    }
    extra += tag;
  }
  return extra;
}

void PutText(uint8_t* rec, QsoField f, const std::string& s) {
  const std::string cut = CutText(s, f.Max);
  // Max is at most 50, so the count fits in the length byte; the bytes after the text keep the
  // zeros PackQso wrote.
  rec[f.Offset] = static_cast<uint8_t>(cut.size());
  std::memcpy(rec + f.Offset + 1, cut.data(), cut.size());
}

std::string GetText(const uint8_t* rec, QsoField f) {
  // Clamping to Max keeps a length byte that is too large from reading into the next field.
  const size_t n = std::min<size_t>(rec[f.Offset], f.Max);
  return std::string(reinterpret_cast<const char*>(rec + f.Offset + 1), n);
}

void PadInto(IFDKeyStr& key, std::string_view s, size_t len) {
  // Appends at key.Len, cut to `len` and padded with blanks to exactly `len` bytes, so each part
  // of a key sits at a fixed place.
  const size_t n = std::min(s.size(), len);
  std::memcpy(key.Chars + key.Len, s.data(), n);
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
  // Only HHMM enters the key, so "1230" and "123045" with the other parts equal count as one QSO.
  PadInto(key, GetText(rec, at::Time).substr(0, 4), 4);
  PadInto(key, GetText(rec, at::Band), kIdentityBand);
  PadInto(key, GetText(rec, at::Mode), kIdentityMode);
  return key;
}

// The log's record file, open for the length of one operation.
class LogFile {
 public:
  explicit LogFile(bool create) {
    struct stat st {};
    // Without `create`, a missing QXDIPLOG.DAT leaves f_ null, so reading a log never creates one;
    // with it, the file is created when missing.
    if (!create && stat((std::string(kLogFileName) + ".DAT").c_str(), &st) != 0) return;
    f_ = IFDFile::Init(nullptr, {.Name = kLogFileName,
                                 .FileName = kLogFileName,
                                 .CreateIfMissing = true,
                                 .RecLen = kQsoRecLen,
                                 .KeyCount = 3,
                                 .BufSize = kQsoRecLen,
                                 .KeyProc = QsoKeys,
                                 .RetryLimit = 32});
    if (f_ == nullptr) return;
    const uint16_t lens[] = {50, 20, 4};
    // Key 1 (50 bytes) takes no duplicates, keys 2 (20) and 3 (4) do; the loop stops at the first
    // definition that sets IFDResult.
    for (uint16_t k = 1; k <= 3 && IFDResult == 0; ++k) f_->DefineKey(k, lens[k - 1], k != 1);
    if (IFDResult == 0) f_->SetProgressHandler(IndexProgress);
  }
  ~LogFile() {
    // Done closes the file and EngineDelete frees the object on every return from a function
    // holding the LogFile.
    if (f_ == nullptr) return;
    f_->Done();
    EngineDelete(f_);
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  IFDFile* Object() const { return f_; }
  uint8_t* Buffer() const { return static_cast<uint8_t*>(f_->RecordBuffer()); }

 private:
  IFDFile* f_ = nullptr;
};

// The QSOs' identity keys, and their positions in key order (a QSO named twice in a file comes
// twice, side by side). Stored in that order, the index pages that take the new keys stay in the
// cache.
struct IdentityOrder {
  std::vector<IFDKeyStr> Keys;
  std::vector<uint32_t> Order;

  explicit IdentityOrder(const std::vector<Qso>& qsos) : Keys(qsos.size()), Order(qsos.size()) {
    std::vector<uint8_t> rec(kQsoRecLen);
    for (size_t i = 0; i < qsos.size(); ++i) {
      // Each QSO is packed first, so its key comes from the same bytes QsoKeys sees when the file
      // adds the record.
      PackQso(qsos[i], rec.data());
      Keys[i] = IdentityKey(rec.data());
      Order[i] = static_cast<uint32_t>(i);
    }
    std::sort(Order.begin(), Order.end(), [this](uint32_t a, uint32_t b) {
      const int c = CompareKeys(Keys[a], Keys[b]);
      // Equal keys keep their order in the file, so the first of a repeated QSO comes first and is
      // the one added.
      return c < 0 || (c == 0 && a < b);
    });
  }
  // Whether the QSO at place `i` of the order has the key of the one before it.
  bool SameAsBefore(size_t i) const {
    return i > 0 && CompareKeys(Keys[Order[i]], Keys[Order[i - 1]]) == 0;
  }
};

// Adds the QSOs not yet in the log; false when the log file refused one. A log that was empty
// needs no lookup: only a QSO the file names twice is there already.
bool StoreQsos(const std::vector<Qso>& qsos, LogImportSummary& s) {
  const IdentityOrder identity(qsos);
  LogFile log(true);
  IFDFile* f = log.Object();
  if (f == nullptr || IFDResult != 0) return false;
  // On an empty log no FindRec is needed; repeats within the file are caught by SameAsBefore.
  const bool wasEmpty = f->LiveRecordCount() == 0;
  if (IFDResult != 0) return false;
  User().ProgressShow("Logbuch einlesen", 0, static_cast<int>(qsos.size()));
  bool ok = true;
  for (size_t i = 0; i < qsos.size() && ok; ++i) {
    const uint32_t q = identity.Order[i];
    // A repeat of the QSO just handled counts as already there without a lookup, whether that one
    // was added or found.
    bool there = identity.SameAsBefore(i);
    if (!there && !wasEmpty) {
      f->FindRec(kQsoKeyIdentity, identity.Keys[q]);
      there = IFDResult == 0;
    }
    if (there) {
      ++s.AlreadyThere;
    } else {
      f->ClearRecord();
      PackQso(qsos[q], log.Buffer());
      f->Add();
      // A refused Add ends the loop; the QSOs after it in key order are not stored, and false
      // comes back.
      ok = IFDResult == 0;
      s.Added += ok ? 1 : 0;
    }
    // The bar moves at places 0, 1000, 2000 and so on, then to the end after the loop.
    if (i % 1000 == 0) User().ProgressPosition(static_cast<int>(i));
  }
  User().ProgressPosition(static_cast<int>(qsos.size()));
  User().ProgressHide();
  return ok;
}

// The bytes of a regular file; false when it is none or cannot be read to its end.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Only a regular file is read; for a directory or device ok stays false and the loop does not
  // run.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bytes.clear();
  char piece[1 << 16];
  while (ok) {
    const ssize_t n = read(fd, piece, sizeof piece);
    // A read broken by a signal is tried again; 0 marks the end of the file, and a negative count
    // is any other error.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.append(piece, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

}  // namespace

bool QsoFromAdif(const AdifRecord& r, Qso& q, std::string& why, bool& extraCut) {
  q = Qso();
  // The call is read up to 64 bytes, so a call longer than 20 is reported below rather than cut
  // silently.
  q.Call = Cased(Value(r, "CALL", 64), true);
  const std::string date = Value(r, "QSO_DATE", 16);
  const std::string time = Value(r, "TIME_ON", 16);
  if (q.Call.empty()) {
    why = "QSO ohne Rufzeichen (CALL)";
  } else if (q.Call.size() > qsofield::kCall) {
    why = "Rufzeichen " + q.Call + " länger als 20 Zeichen";
  } else if (q.Date = AdifDate(date); q.Date == NoDate) {
    why = "QSO mit " + q.Call + " ohne gültiges Datum (QSO_DATE \"" + date + "\")";
  } else if (!time.empty() && !ValidTime(time)) {
    why = "QSO mit " + q.Call + ": ungültige Zeit (TIME_ON \"" + time + "\")";
  } else {
    // An empty time is allowed and stored empty; a given one has passed ValidTime.
    q.Time = time;
    q.Freq = Value(r, "FREQ", qsofield::kFreq);
    q.Band = Cased(Value(r, "BAND", qsofield::kBand), false);
    // Without BAND the band comes from FREQ, and it stays empty when the frequency lies in no
    // band.
    if (q.Band.empty()) q.Band = BandOfFrequency(q.Freq);
    q.Mode = Cased(Value(r, "MODE", qsofield::kMode), true);
    q.Submode = Cased(Value(r, "SUBMODE", qsofield::kSubmode), true);
    q.RstSent = Value(r, "RST_SENT", qsofield::kRst);
    q.RstRcvd = Value(r, "RST_RCVD", qsofield::kRst);
    q.Dxcc = Value(r, "DXCC", qsofield::kDxcc);
    q.Country = Value(r, "COUNTRY", qsofield::kCountry);
    q.Extra = ExtraFields(r, extraCut);
    return true;
  }
  // `why` tells the reason; q keeps only what was set before the failing check.
  return false;
}

std::string BandOfFrequency(const std::string& freq) {
  static constexpr struct {
    double Low, High;
    const char* Band;
  } kBands[] = {{0.1357, 0.1378, "2190m"}, {0.472, 0.479, "630m"}, {1.8, 2.0, "160m"},
                {3.5, 4.0, "80m"},         {5.06, 5.45, "60m"},    {7.0, 7.3, "40m"},
                {10.1, 10.15, "30m"},      {14.0, 14.35, "20m"},   {18.068, 18.168, "17m"},
                {21.0, 21.45, "15m"},      {24.89, 24.99, "12m"},  {28.0, 29.7, "10m"},
                {50.0, 54.0, "6m"},        {70.0, 71.0, "4m"},     {144.0, 148.0, "2m"},
                {222.0, 225.0, "1.25m"},   {420.0, 450.0, "70cm"}, {1240.0, 1300.0, "23cm"}};
  char* end = nullptr;
  const double mhz = std::strtod(freq.c_str(), &end);
  // strtod must take the whole text: "14.074" gives "20m", while "14.074x" or an empty text gives
  // nothing; each range includes both its ends.
  if (freq.empty() || end == freq.c_str() || *end != '\0') return {};
  for (const auto& b : kBands) {
    if (mhz >= b.Low && mhz <= b.High) return b.Band;
  }
  return {};
}

void PackQso(const Qso& q, uint8_t* rec) {
  // Zeroing first leaves bytes 0..3 and every unused byte of a field at 0, so equal QSOs pack to
  // equal records.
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
  const std::string extra = CutText(q.Extra, kQsoExtraMax);
  const auto len = static_cast<uint16_t>(extra.size());
  // The length goes low byte first, whatever the machine's byte order.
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
  // Clamping to kQsoExtraMax keeps a stored length that is too large from reading past the
  // record's end.
  const size_t len =
      std::min<size_t>(rec[at::ExtraLen] | (rec[at::ExtraLen + 1] << 8), kQsoExtraMax);
  q.Extra.assign(reinterpret_cast<const char*>(rec + at::Extra), len);
  return q;
}

IFDKeyStr QsoKeys(const void* record, uint16_t keyNr) {
  const auto* rec = static_cast<const uint8_t*>(record);
  IFDKeyStr key;
  // The same routine StoreQsos uses for its lookups, so stored and searched keys agree.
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

LogImportSummary ImportLogBytes(std::string_view bytes) {
  LogImportSummary s;
  s.Read = true;
  std::vector<Qso> qsos;
  qsos.reserve(bytes.size() / 128);  // about a record's length in a logger's file
  // Each record becomes its QSO as it is read; the first that makes none stops the taking.
  const AdifResult parsed = ReadAdif(bytes, [&](const AdifRecord& record) {
    // Once a record has failed, the records after it are passed over.
    if (!s.Error.empty()) return;
    bool cut = false;
    qsos.emplace_back();
    // Its partly filled Qso stays in the list, but the early return below keeps it from being
    // stored.
    if (!QsoFromAdif(record, qsos.back(), s.Error, cut)) s.ErrorLine = record.Line;
    s.ExtraCut += cut ? 1 : 0;
  });
  if (!parsed.Ok && (s.Error.empty() || parsed.ErrorLine < s.ErrorLine)) {
    s.Error = parsed.Error;
    s.ErrorLine = parsed.ErrorLine;
  }
  // A file with any error stores nothing; Parsed and Stored stay false.
  if (!s.Error.empty()) return s;
  s.Parsed = true;
  s.Records = static_cast<int>(qsos.size());
  s.Stored = StoreQsos(qsos, s);
  return s;
}

LogImportSummary ImportLog(const std::string& path) {
  std::string bytes;
  // Read stays false, and only the message is filled in.
  if (!ReadWholeFile(path, bytes)) {
    LogImportSummary s;
    s.Error = "die Datei kann nicht gelesen werden";
    return s;
  }
  return ImportLogBytes(bytes);
}

bool ForEachQso(const std::function<void(const Qso&)>& visit) {
  LogFile log(false);
  IFDFile* f = log.Object();
  // A missing log leaves f null and counts as read through, unless IFDResult holds an engine
  // error.
  if (f == nullptr) return IFDResult == 0;
  f->FirstRec(kQsoKeyDate);
  // Whether the first read found nothing, kept for judging the IFDResult the walk ends with.
  const bool empty = IFDResult != 0;
  while (IFDResult == 0) {
    visit(UnpackQso(log.Buffer()));
    f->NextRec(kQsoKeyDate);
  }
  return WalkEndedNormally(empty);
}

int32_t LogQsoCount() {
  LogFile log(false);
  // A missing log counts as 0; IFDResult after LiveRecordCount is not checked here.
  return log.Object() == nullptr ? 0 : log.Object()->LiveRecordCount();
}
