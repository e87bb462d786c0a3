/*
 * Turns one record of a logger's file into a Qso. It checks the call, date and time, trims and
 * cases the named fields, and derives a missing band from the frequency. Every other field is kept
 * packed in Qso::Fields in file order. The file also formats a contact for display and for the log
 * format, and answers Qso's field and confirmation queries. A confirmation is read through Field,
 * which checks the named members before the further fields.
 */
#include "userlog/qso.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

#include "engine/dateconv.h"
#include "userlog/modes.h"

namespace {

std::string Trimmed(std::string_view s) {
  // Only blanks, tabs and line ends are stripped; a value made of nothing but those gives an empty
  // string.
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Changes only ASCII letters, so the bytes of UTF-8 letters pass through unchanged.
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

// Callers check AllDigits first; each character is taken as a digit, so "0315" gives 315.
int Number(std::string_view s) {
  int n = 0;
  for (const char c : s) n = n * 10 + (c - '0');
  return n;
}

// The first year a date may have: DayNumberOf takes years below 100 as two-digit ones, and no
// contact of a log predates radio.
constexpr int kFirstYear = 1900;

// YYYYMMDD as a day number, NoDate when it is none.
int32_t AdifDate(std::string_view s) {
  // "20240315" gives year 2024, month 03 and day 15; DayNumberOf takes day, month and year in that
  // order, and whatever it returns is passed on.
  if (s.size() != 8 || !AllDigits(s)) return NoDate;
  const int year = Number(s.substr(0, 4));
  if (year < kFirstYear) return NoDate;
  return DayNumberOf(Number(s.substr(6, 2)), Number(s.substr(4, 2)), year);
}

bool ValidTime(std::string_view s) {
  // HHMM or HHMMSS: "2359" passes, while "2400" and "123060" fail.
  if ((s.size() != 4 && s.size() != 6) || !AllDigits(s)) return false;
  return Number(s.substr(0, 2)) < 24 && Number(s.substr(2, 2)) < 60 &&
         (s.size() == 4 || Number(s.substr(4, 2)) < 60);
}

// The fields the record keeps in fields of their own (views: a name is compared by its length
// first, and every field of every record is compared with all of them).
constexpr std::string_view kKnownFields[] = {"CALL",     "QSO_DATE", "TIME_ON", "BAND",
                                             "MODE",     "SUBMODE",  "FREQ",    "RST_SENT",
                                             "RST_RCVD", "DXCC",     "COUNTRY"};

// Linear search over the eleven names, exact and case-sensitive.
bool Known(std::string_view name) {
  return std::find(std::begin(kKnownFields), std::end(kKnownFields), name) !=
         std::end(kKnownFields);
}

std::string Value(const AdifRecord& r, std::string_view name) {
  // A missing field and a blank one both give an empty string.
  const std::string* v = r.Find(name);
  return v == nullptr ? std::string() : Trimmed(*v);
}

// Every further field, in file order, with room for these alone.
QsoFields FurtherFields(const AdifRecord& r) {
  // The first pass only sums sizes, so Reserve can allocate once before the second pass adds;
  // further values are kept untrimmed, unlike the named ones.
  size_t bytes = 0, count = 0;
  for (const AdifField& f : r.Fields) {
    if (!Known(f.Name)) bytes += f.Name.size() + f.Value.size(), ++count;
  }
  QsoFields further;
  further.Reserve(bytes, count);
  for (const AdifField& f : r.Fields) {
    if (!Known(f.Name)) further.Add(f.Name, f.Value);
  }
  return further;
}

}  // namespace

LogResult QsoFromAdif(const AdifRecord& r, Qso& q) {
  // The contact is reset first; on a failure it keeps what was set before the failing check, such
  // as the call.
  q = Qso();
  q.Call = Cased(Value(r, "CALL"), true);
  const std::string date = Value(r, "QSO_DATE");
  const std::string time = Value(r, "TIME_ON");
  // The call is checked before the date so that the date and time errors can name it.
  if (q.Call.empty()) return LogResult::Fail(LogError::kQsoNoCall);
  if (q.Call.size() > qsofield::kCall) return LogResult::Fail(LogError::kQsoCallTooLong, q.Call);
  q.Date = AdifDate(date);
  if (q.Date == NoDate) return LogResult::Fail(LogError::kQsoBadDate, q.Call, date);
  // An empty time is allowed and stays empty.
  if (!time.empty() && !ValidTime(time)) {
    return LogResult::Fail(LogError::kQsoBadTime, q.Call, time);
  }
  {
    q.Time = time;
    q.Freq = Value(r, "FREQ");
    q.Band = Cased(Value(r, "BAND"), false);
    // The frequency fills in the band only when BAND is absent or blank; a given BAND is kept as
    // written, lower-cased.
    if (q.Band.empty()) q.Band = BandOfFrequency(q.Freq);
    q.Mode = Cased(Value(r, "MODE"), true);
    q.Submode = Cased(Value(r, "SUBMODE"), true);
    // Mode and submode are both upper-cased before NormaliseMode sees them.
    NormaliseMode(q.Mode, q.Submode);
    q.RstSent = Value(r, "RST_SENT");
    q.RstRcvd = Value(r, "RST_RCVD");
    q.Dxcc = Value(r, "DXCC");
    q.Country = Value(r, "COUNTRY");
    q.Fields = FurtherFields(r);
  }
  return {};
}

std::string BandOfFrequency(const std::string& freq) {
  // The band list of the log format, edges in MHz and included.
  static constexpr struct {
    double Low, High;
    const char* Band;
  } kBands[] = {
      {0.1357, 0.1378, "2190m"},   {0.472, 0.479, "630m"},      {0.501, 0.504, "560m"},
      {1.8, 2.0, "160m"},          {3.5, 4.0, "80m"},           {5.06, 5.45, "60m"},
      {7.0, 7.3, "40m"},           {10.1, 10.15, "30m"},        {14.0, 14.35, "20m"},
      {18.068, 18.168, "17m"},     {21.0, 21.45, "15m"},        {24.89, 24.99, "12m"},
      {28.0, 29.7, "10m"},         {40.0, 45.0, "8m"},          {50.0, 54.0, "6m"},
      {54.000001, 69.9, "5m"},     {70.0, 71.0, "4m"},          {144.0, 148.0, "2m"},
      {222.0, 225.0, "1.25m"},     {420.0, 450.0, "70cm"},      {902.0, 928.0, "33cm"},
      {1240.0, 1300.0, "23cm"},    {2300.0, 2450.0, "13cm"},    {3300.0, 3500.0, "9cm"},
      {5650.0, 5925.0, "6cm"},     {10000.0, 10500.0, "3cm"},   {24000.0, 24250.0, "1.25cm"},
      {47000.0, 47200.0, "6mm"},   {75500.0, 81000.0, "4mm"},   {119980.0, 123000.0, "2.5mm"},
      {134000.0, 149000.0, "2mm"}, {241000.0, 250000.0, "1mm"}, {300000.0, 7500000.0, "submm"},
  };
  // Read with from_chars: strtod follows the locale the window sets, and under a comma-decimal
  // one "14.074" would be 14 with text left over.
  double mhz = 0;
  const char* end = freq.data() + freq.size();
  // chars_format::fixed takes no exponent: "1e3" stops at the e, so stop differs from end and the
  // band is empty.
  const auto [stop, error] = std::from_chars(freq.data(), end, mhz, std::chars_format::fixed);
  if (freq.empty() || error != std::errc() || stop != end) return {};
  // The first match wins and both edges count: 14.074 and 14.35 both give "20m", while 12.0 lies
  // between bands and gives empty.
  for (const auto& b : kBands) {
    if (mhz >= b.Low && mhz <= b.High) return b.Band;
  }
  return {};
}

std::string ShownTime(const Qso& q) {
  // A time shorter than four characters is returned as stored; "1234" becomes "12:34" and "123456"
  // becomes "12:34:56".
  if (q.Time.size() < 4) return q.Time;
  std::string t = q.Time.substr(0, 2) + ":" + q.Time.substr(2, 2);
  if (q.Time.size() == 6) t += ":" + q.Time.substr(4, 2);
  return t;
}

// Only one report known is named as given or received: "59/" would read as a report cut short.
std::string ShownReport(const Qso& q) {
  if (q.RstSent.empty() && q.RstRcvd.empty()) return {};
  if (q.RstRcvd.empty()) return q.RstSent + " (gegeben)";
  if (q.RstSent.empty()) return q.RstRcvd + " (erhalten)";
  return q.RstSent + "/" + q.RstRcvd;
}

namespace {

struct QslFields {
  const char* Received;
  const char* Date;
};
// Indexed by the QslSource value, so the rows keep the enum's order: kCard, kLotw, kEqsl, kDcl.
constexpr QslFields kQslFields[] = {{"QSL_RCVD", "QSLRDATE"},
                                    {"LOTW_QSL_RCVD", "LOTW_QSLRDATE"},
                                    {"EQSL_QSL_RCVD", "EQSL_QSLRDATE"},
                                    {"DCL_QSL_RCVD", "DCL_QSLRDATE"}};

}  // namespace

const char* QslReceivedField(QslSource source) {
  // No range check is made, so source must be one of the four enumerators.
  return kQslFields[static_cast<size_t>(source)].Received;
}

const char* QslDateField(QslSource source) {
  return kQslFields[static_cast<size_t>(source)].Date;
}

std::string_view Qso::Field(std::string_view name) const {
  // QSO_DATE is not listed here; a name that matches a member is answered from the member, never
  // from a further field of that name.
  const std::pair<std::string_view, const std::string*> members[] = {
      {"CALL", &Call},       {"TIME_ON", &Time},   {"BAND", &Band},        {"MODE", &Mode},
      {"SUBMODE", &Submode}, {"FREQ", &Freq},      {"RST_SENT", &RstSent}, {"RST_RCVD", &RstRcvd},
      {"DXCC", &Dxcc},       {"COUNTRY", &Country}};
  for (const auto& [member, value] : members) {
    if (member == name) return *value;
  }
  std::string_view value;
  // The view points into this contact's strings and is valid only while the contact is unchanged.
  return Fields.Find(name, value) ? value : std::string_view();
}

bool Qso::Confirmed(QslSource source) const {
  const std::string_view received = Field(QslReceivedField(source));
  // Upper and lower case both count; empty, "N" or any other value means not confirmed.
  return received == "Y" || received == "y" || received == "V" || received == "v";
}

int32_t Qso::ConfirmedOn(QslSource source) const {
  if (!Confirmed(source)) return -1;
  // The date goes through AdifDate, so a date before 1900 or not in YYYYMMDD form gives -1 even
  // though Confirmed is true.
  const int32_t day = AdifDate(Field(QslDateField(source)));
  return day == NoDate ? -1 : day;
}

std::string AdifDateText(int32_t day) {
  int d = 0, m = 0, y = 0;
  SplitDayNumber(day, d, m, y);
  char buf[16];
  // The modulo keeps each part within its width, so the text fits the buffer; day 15, month 3,
  // year 2024 gives "20240315".
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m % 100, d % 100);
  return buf;
}
