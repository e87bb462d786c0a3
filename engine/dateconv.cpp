#include "engine/dateconv.h"

#include <time.h>

#include <cstring>

#include "engine/strconv.h"

namespace {

constexpr char kDateSeparator = '/';
constexpr char kTimeSeparator = ':';
constexpr int kCenturyThreshold = 1940;

const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
const char* const kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

// 1 January 1600 was a Saturday.
constexpr int kWeekdayOfDayZero = 6;

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}
bool IsUpperAscii(char c) {
  return c >= 'A' && c <= 'Z';
}

// A picture being filled: at most 40 characters.
struct Picture {
  char Chars[kPictureMax];
  int Len;

  explicit Picture(std::string_view s) {
    Len = static_cast<int>(s.size() > kPictureMax ? kPictureMax : s.size());
    std::memcpy(Chars, s.data(), static_cast<size_t>(Len));
  }
  ShortStr Result() const { return ShortStr(std::string_view(Chars, static_cast<size_t>(Len))); }
  void Replace(char from, char to) {
    for (int i = 0; i < Len; ++i) {
      if (Chars[i] == from) Chars[i] = to;
    }
  }
  // Every occurrence of the letter, in either case, becomes a blank.
  void BlankLetter(char lower) {
    Replace(lower, ' ');
    Replace(UpperAscii(lower), ' ');
  }
};

struct Run {
  int Start = -1;
  int Len = 0;
};

// The first run of a field letter: the lower-case letter is looked for first, the upper-case one
// only when it is absent; the run goes on over the letter in either case.
Run FindRun(const char* chars, int len, char lower) {
  const char upper = UpperAscii(lower);
  Run run;
  for (int i = 0; i < len && run.Start < 0; ++i) {
    if (chars[i] == lower) run.Start = i;
  }
  for (int i = 0; i < len && run.Start < 0; ++i) {
    if (chars[i] == upper) run.Start = i;
  }
  if (run.Start < 0) return run;
  int end = run.Start;
  while (end < len && (chars[end] == lower || chars[end] == upper)) ++end;
  run.Len = end - run.Start;
  return run;
}

// Right-aligned; digits that do not fit are cut from the left, and positions left over show "0"
// under a lower-case letter and a blank under an upper-case one.
void FillNumber(Picture& p, char letter, int value) {
  const Run run = FindRun(p.Chars, p.Len, letter);
  unsigned rest = value < 0 ? 0u : static_cast<unsigned>(value);
  bool digitsLeft = true;
  for (int i = run.Start + run.Len - 1; i >= run.Start; --i) {
    if (digitsLeft) {
      p.Chars[i] = static_cast<char>('0' + rest % 10);
      rest /= 10;
      digitsLeft = rest > 0;
    } else {
      p.Chars[i] = IsUpperAscii(p.Chars[i]) ? ' ' : '0';
    }
  }
}

// Left-aligned, cut or blank-padded to the run; upper-cased under an upper-case letter.
void FillName(Picture& p, char letter, const char* name) {
  const Run run = FindRun(p.Chars, p.Len, letter);
  const int nameLen = name == nullptr ? 0 : static_cast<int>(std::strlen(name));
  for (int k = 0; k < run.Len; ++k) {
    char& c = p.Chars[run.Start + k];
    const char ch = k < nameLen ? name[k] : ' ';
    c = IsUpperAscii(c) ? UpperAscii(ch) : ch;
  }
}

// A decimal integer with optional sign and nothing else; false when the text is none or too large.
bool ReadInteger(std::string_view text, int& value) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > 2147483647LL) return false;
  }
  value = static_cast<int>(negative ? -v : v);
  return true;
}

// The characters of s under the letter's run, without blanks and trimmed; empty when the picture
// has no such field.
ShortStr FieldText(const Picture& pic, std::string_view s, char letter) {
  const Run run = FindRun(pic.Chars, pic.Len, letter);
  ShortStr collected;
  for (int k = 0; k < run.Len; ++k) {
    const char c = s[static_cast<size_t>(run.Start + k)];
    if (c != ' ') collected.Append(c);
  }
  return StripBlanks(collected.View());
}

// One numeric field of a date text: its default when the picture lacks the letter or the text
// does not match the picture's length, -1 when it is empty or no integer.
int ParseNumberField(const Picture& pic, std::string_view s, char letter, int defaultValue) {
  if (static_cast<int>(s.size()) != pic.Len || FindRun(pic.Chars, pic.Len, letter).Len == 0) {
    return defaultValue;
  }
  const ShortStr text = FieldText(pic, s, letter);
  int value = -1;
  if (text.Len == 0 || !ReadInteger(text.View(), value)) return -1;
  return value;
}

// The month name field: 0 when absent, the month of the first name that matches the text (both
// cut or padded to the run's length and upper-cased), -1 when none does.
int ParseMonthName(const Picture& pic, std::string_view s) {
  const Run run = FindRun(pic.Chars, pic.Len, 'n');
  if (static_cast<int>(s.size()) != pic.Len || run.Len == 0) return 0;
  const ShortStr text = FieldText(pic, s, 'n');
  if (text.Len == 0) return -1;
  for (int month = 1; month <= 12; ++month) {
    const char* name = kMonthNames[month - 1];
    const int nameLen = static_cast<int>(std::strlen(name));
    bool equal = true;
    for (int k = 0; k < run.Len && equal; ++k) {
      const char a = k < text.Len ? UpperAscii(text.Chars[k]) : ' ';
      const char b = k < nameLen ? UpperAscii(name[k]) : ' ';
      equal = a == b;
    }
    if (equal) return month;
  }
  return -1;
}

bool LocalNow(struct tm& now) {
  const time_t t = time(nullptr);
  return localtime_r(&t, &now) != nullptr;
}

}  // namespace

int ExpandTwoDigitYear(int year) {
  if (year < 0 || year > 99) return year;
  return year + 1900 >= kCenturyThreshold ? year + 1900 : year + 2000;
}

bool LeapYearTest(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int MonthLength(int month, int year) {
  static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && LeapYearTest(ExpandTwoDigitYear(year))) return 29;
  return kLengths[month - 1];
}

bool DateIsValid(int day, int month, int year) {
  year = ExpandTwoDigitYear(year);
  return year >= kMinYear && year <= kMaxYear && month >= 1 && month <= 12 && day >= 1 &&
         day <= MonthLength(month, year);
}

// Years are counted from March, so that the leap day ends a year; (153 m + 2) div 5 gives the days
// of the months before month m of such a year.
int32_t DayNumberOf(int day, int month, int year) {
  if (!DateIsValid(day, month, year)) return NoDate;
  year = ExpandTwoDigitYear(year);
  if (year == kMinYear && month <= 2) return month == 1 ? day - 1 : day + 30;
  int m = month - 3;
  if (month <= 2) {
    m = month + 9;
    --year;
  }
  const int32_t y = year - kMinYear;
  return (y / 100) * 146097 / 4 + (y % 100) * 1461 / 4 + (153 * m + 2) / 5 + day + 59;
}

void SplitDayNumber(int32_t date, int& day, int& month, int& year) {
  day = month = year = 0;
  if (date < 0) return;
  if (date < 60) {  // January and February 1600
    year = kMinYear;
    month = date < 31 ? 1 : 2;
    day = date < 31 ? date + 1 : date - 30;
    return;
  }
  int64_t x = static_cast<int64_t>(date) - 60;  // days since 1 March 1600
  const int64_t centuries = (4 * x + 3) / 146097;
  x -= centuries * 146097 / 4;
  const int64_t years = (4 * x + 3) / 1461;
  x -= years * 1461 / 4;
  const int64_t m = (5 * x + 2) / 153;
  day = static_cast<int>(x - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m < 10 ? m + 3 : m - 9);
  year = static_cast<int>(kMinYear + centuries * 100 + years + (m < 10 ? 0 : 1));
}

int WeekdayOf(int32_t date) {
  if (date < 0) return 7;
  return static_cast<int>((static_cast<int64_t>(date) + kWeekdayOfDayZero) % 7);
}

int32_t CurrentDayNumber() {
  struct tm now;
  if (!LocalNow(now)) return NoDate;
  return DayNumberOf(now.tm_mday, now.tm_mon + 1, now.tm_year + 1900);
}

ShortStr FormatDatePicture(std::string_view picture, int32_t date) {
  Picture p(picture);
  if (date < 0) {
    for (char letter : {'m', 'n', 'd', 'y', 'w'}) p.BlankLetter(letter);
  } else {
    int day, month, year;
    SplitDayNumber(date, day, month, year);
    FillNumber(p, 'm', month);
    FillNumber(p, 'd', day);
    FillNumber(p, 'y', year);
    FillName(p, 'n', month >= 1 && month <= 12 ? kMonthNames[month - 1] : nullptr);
    FillName(p, 'w', kWeekdayNames[WeekdayOf(date)]);
  }
  p.Replace('/', kDateSeparator);
  return p.Result();
}

int32_t ParseDatePicture(std::string_view picture, std::string_view s) {
  const Picture pic(picture);
  if (s.size() > kPictureMax) s = s.substr(0, kPictureMax);
  const int monthName = ParseMonthName(pic, s);
  const int month = monthName == 0 ? ParseNumberField(pic, s, 'm', 0) : monthName;
  const int day = ParseNumberField(pic, s, 'd', 1);
  const int year = ParseNumberField(pic, s, 'y', 0);
  if (month == -1 || day == -1 || year == -1) return NoDate;
  return DayNumberOf(day, month, year);
}

ShortStr FormatCurrentDate(std::string_view picture) {
  return FormatDatePicture(picture, CurrentDayNumber());
}

IFDKeyStr DayNumberKey(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  IFDKeyStr key;
  key.Len = 4;
  for (int i = 0; i < 4; ++i) key.Chars[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  return key;
}

ShortStr FormatTimePicture(std::string_view picture, int32_t secondsOfDay) {
  Picture p(picture);
  if (secondsOfDay < 0 || secondsOfDay >= 86400) {
    for (char letter : {'h', 'm', 's', 't'}) p.BlankLetter(letter);
  } else {
    int hours = secondsOfDay / 3600;
    const bool twelveHour = std::memchr(p.Chars, 't', static_cast<size_t>(p.Len)) != nullptr;
    const bool pm = hours >= 12;
    if (twelveHour) hours = hours % 12 == 0 ? 12 : hours % 12;
    FillNumber(p, 'h', hours);
    FillNumber(p, 'm', secondsOfDay / 60 % 60);
    FillNumber(p, 's', secondsOfDay % 60);
    if (twelveHour) {
      *static_cast<char*>(std::memchr(p.Chars, 't', static_cast<size_t>(p.Len))) = pm ? 'p' : 'a';
      char* e = static_cast<char*>(std::memchr(p.Chars, 'e', static_cast<size_t>(p.Len)));
      if (e != nullptr) *e = 'm';
    }
  }
  p.Replace(':', kTimeSeparator);
  return p.Result();
}

ShortStr FormatCurrentTime(std::string_view picture) {
  struct tm now;
  if (!LocalNow(now)) return FormatTimePicture(picture, -1);
  return FormatTimePicture(picture, now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec);
}
