/*
 * Checks the engine's date and time conversions. Day numbers count from 1 January 1600 as day 0 up
 * to 31 December 3999, and each converts back to day, month and year and yields a weekday. The
 * file also covers two-digit years, pictures that format and parse dates and times, four-byte sort
 * keys of day numbers, and the current date and time. The whole valid range is compared day by day
 * with the civil calendar of std::chrono; the rest uses fixed cases.
 */
#include "engine/dateconv.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <string>

namespace {

namespace chr = std::chrono;

// ShortStr is read through View(); copying it into a std::string lets EXPECT_EQ compare it with
// literals and print both sides.
std::string Str(const ShortStr& s) {
  return std::string(s.View());
}

// Every day of the valid range against the civil calendar of <chrono>, both ways, with the weekday.
TEST(DayNumbers, AgreeWithTheCivilCalendarForEveryValidDay) {
  // Day 0 is this date, so each expected day number is the distance in days from it: 1 January
  // 1601 is 366, since 1600 is a leap year.
  const chr::sys_days first = chr::year{1600} / chr::January / 1;
  const chr::sys_days last = chr::year{3999} / chr::December / 31;
  int failures = 0;
  // The failures bound stops the loop after five mismatches, so one wrong formula cannot report a
  // failure for each of the roughly 876,000 days.
  for (chr::sys_days d = first; d <= last && failures < 5; d += chr::days{1}) {
    const chr::year_month_day ymd(d);
    const int day = static_cast<int>(unsigned(ymd.day()));
    const int month = static_cast<int>(unsigned(ymd.month()));
    const int year = static_cast<int>(ymd.year());
    const int32_t expected = static_cast<int32_t>((d - first).count());

    const int32_t dn = DayNumberOf(day, month, year);
    int sd = -1, sm = -1, sy = -1;
    // SplitDayNumber is given the expected number rather than dn, so a fault in DayNumberOf cannot
    // hide or cancel a fault in the split.
    SplitDayNumber(expected, sd, sm, sy);
    // c_encoding counts Sunday as 0 through Saturday as 6, the encoding WeekdayOf is held to.
    const int weekday = static_cast<int>(chr::weekday(d).c_encoding());
    if (dn != expected || sd != day || sm != month || sy != year || WeekdayOf(dn) != weekday) {
      ADD_FAILURE() << year << "-" << month << "-" << day << ": day number " << dn << " expected "
                    << expected << ", split " << sy << "-" << sm << "-" << sd << ", weekday "
                    << WeekdayOf(dn) << " expected " << weekday;
      ++failures;
    }
  }
  // The last valid day is day 876581: six 400-year cycles of 146097 days each, less one because
  // day 0 is the first.
  EXPECT_EQ(DayNumberOf(31, 12, 3999), static_cast<int32_t>((last - first).count()));
}

TEST(DayNumbers, FixedPointsAndInvalidDates) {
  struct Case {
    int day, month, year;
    int32_t expected;
  };
  // 29.2.2000 is day 146156: one 400-year cycle of 146097 days plus the 59 days of January and
  // February 2000. 1900 and 2100 are not leap years, but 2400 is. Years 0 to 99 are read as
  // two-digit years (98 becomes 1998, 0 becomes 2000), while negative years and years outside 1600
  // to 3999 give NoDate.
  const Case cases[] = {
      {1, 1, 1600, 0},
      {31, 1, 1600, 30},
      {1, 2, 1600, 31},
      {29, 2, 1600, 59},
      {1, 3, 1600, 60},
      {1, 1, 1601, 366},
      {29, 2, 1900, NoDate},
      {29, 2, 2000, 146156},
      {31, 12, 4000, NoDate},
      {31, 12, 1599, NoDate},
      {0, 1, 2000, NoDate},
      {32, 1, 2000, NoDate},
      {31, 4, 2000, NoDate},
      {1, 13, 2000, NoDate},
      {1, 0, 2000, NoDate},
      {29, 2, 2100, NoDate},
      {29, 2, 2400, 292253},
      {5, 3, 98, DayNumberOf(5, 3, 1998)},
      {1, 1, 0, DayNumberOf(1, 1, 2000)},
      {1, 1, -5, NoDate},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumberOf(c.day, c.month, c.year), c.expected)
        << c.day << "." << c.month << "." << c.year;
  }
}

TEST(DayNumbers, NegativeDayNumbersHaveNoDate) {
  // NoDate and any other negative number split into 0, 0, 0 and have weekday 7, one past
  // Saturday's 6.
  for (int32_t date : {NoDate, -2, INT32_MIN}) {
    int d = 9, m = 9, y = 9;
    SplitDayNumber(date, d, m, y);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(WeekdayOf(date), 7);
  }
}

TEST(Calendar, TwoDigitYearsLeapYearsAndMonthLengths) {
  // Two-digit years 0 to 39 fall in 2000 to 2039 and 40 to 99 in 1940 to 1999; from 100 on the
  // year is taken as written.
  EXPECT_EQ(ExpandTwoDigitYear(0), 2000);
  EXPECT_EQ(ExpandTwoDigitYear(39), 2039);
  EXPECT_EQ(ExpandTwoDigitYear(40), 1940);
  EXPECT_EQ(ExpandTwoDigitYear(99), 1999);
  EXPECT_EQ(ExpandTwoDigitYear(100), 100);
  EXPECT_EQ(ExpandTwoDigitYear(1998), 1998);

  EXPECT_TRUE(LeapYearTest(1600));
  EXPECT_TRUE(LeapYearTest(2000));
  EXPECT_TRUE(LeapYearTest(1996));
  EXPECT_FALSE(LeapYearTest(1900));
  EXPECT_FALSE(LeapYearTest(1999));

  EXPECT_EQ(MonthLength(2, 2000), 29);
  EXPECT_EQ(MonthLength(2, 1900), 28);
  EXPECT_EQ(MonthLength(2, 0), 29);  // 2000
  EXPECT_EQ(MonthLength(4, 1999), 30);
  EXPECT_EQ(MonthLength(12, 1999), 31);
  // A month outside 1 to 12 has length 0 rather than an error.
  EXPECT_EQ(MonthLength(0, 1999), 0);
  EXPECT_EQ(MonthLength(13, 1999), 0);

  // DateIsValid expands two-digit years first, so year 0 is the leap year 2000 and 99 is the
  // common year 1999.
  EXPECT_TRUE(DateIsValid(29, 2, 0));
  EXPECT_TRUE(DateIsValid(31, 12, 39));  // 2039
  EXPECT_FALSE(DateIsValid(29, 2, 99));  // 1999
}

TEST(DatePictures, Format) {
  const int32_t march5 = DayNumberOf(5, 3, 1998);  // a Thursday
  struct Case {
    const char* picture;
    int32_t date;
    const char* expected;
  };
  // Lower-case letters pad with zeros and upper-case ones with blanks; a single y keeps only the
  // last digit of the year. A run of n or N gives the month name padded or cut to the run's width,
  // N in capitals, and w and W do the same for the weekday. Letters after the first run of a kind
  // stay as text, and NoDate blanks every field while separators remain.
  const Case cases[] = {
      {"dd.mm.yyyy", march5, "05.03.1998"},
      {"dd/mm/yyyy", march5, "05/03/1998"},
      {"DD.MM.YYYY", march5, " 5. 3.1998"},
      {"dd.mm.yy", march5, "05.03.98"},
      {"d.m.y", march5, "5.3.8"},
      {"yyyymmdd", DayNumberOf(1, 1, 1600), "16000101"},
      {"dd. nnnnnnnnn yyyy", march5, "05. March     1998"},
      {"NNN dd", march5, "MAR 05"},
      {"www, dd.mm.", march5, "Thu, 05.03."},
      {"WWWWWWWWWW", march5, "THURSDAY  "},
      {"Tag: dd.mm.yyyy", march5, "Tag: 05.03.1998"},
      {"dd.mm.yyyy dd", march5, "05.03.1998 dd"},  // only the first run is filled
      {"dd.mm.yyyy", NoDate, "  .  .    "},
      {"dd/MM/yyyy", NoDate, "  /  /    "},
      {"nnn w", NoDate, "     "},
      {"", march5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(FormatDatePicture(c.picture, c.date)), c.expected) << c.picture;
  }
  // The picture is 49 characters and the result keeps only the first 40, so the run of x is cut
  // from 38 to 29.
  const std::string longPicture = "dd.mm.yyyy " + std::string(38, 'x');
  EXPECT_EQ(Str(FormatDatePicture(longPicture, march5)), "05.03.1998 " + std::string(29, 'x'));
}

TEST(DatePictures, Parse) {
  struct Case {
    const char* picture;
    const char* text;
    int32_t expected;
  };
  // The text must have the picture's length. Leading blanks and a plus sign are accepted in a
  // number field; a field of only blanks is refused, and two-digit years expand as
  // ExpandTwoDigitYear does. A missing day becomes 1 and a missing year 2000, but a missing month
  // gives NoDate. A name field matches month names by their leading letters regardless of case,
  // and the first match wins.
  const Case cases[] = {
      {"dd.mm.yyyy", "05.03.1998", DayNumberOf(5, 3, 1998)},
      {"dd.mm.yyyy", " 5. 3.1998", DayNumberOf(5, 3, 1998)},
      {"dd.mm.yyyy", "05.03.98", NoDate},  // the lengths differ
      {"dd.mm.yyyy", "  .  .    ", NoDate},
      {"dd.mm.yyyy", "05.  .1998", NoDate},
      {"dd.mm.yyyy", "0x.03.1998", NoDate},
      {"dd.mm.yyyy", "31.04.1998", NoDate},
      {"dd.mm.yyyy", "29.02.2000", DayNumberOf(29, 2, 2000)},
      {"dd.mm.yyyy", "05.03.  98", DayNumberOf(5, 3, 1998)},
      {"dd.mm.yy", "05.03.25", DayNumberOf(5, 3, 2025)},
      {"dd.mm.yy", "05.03.45", DayNumberOf(5, 3, 1945)},
      {"DD.MM.YYYY", "05.03.1998", DayNumberOf(5, 3, 1998)},
      {"mm.yyyy", "03.1998", DayNumberOf(1, 3, 1998)},  // no day: the first
      {"dd.mm", "05.03", DayNumberOf(5, 3, 2000)},      // no year: 2000
      {"dd.yyyy", "05.1998", NoDate},                   // no month
      {"dd. nnn yyyy", "05. mar 1998", DayNumberOf(5, 3, 1998)},
      {"dd. nnn yyyy", "05. MAY 1998", DayNumberOf(5, 5, 1998)},
      {"dd. nnn yyyy", "05. Xyz 1998", NoDate},
      {"dd. nnnnnnnnn yyyy", "05. March     1998", DayNumberOf(5, 3, 1998)},
      {"dd. n yyyy", "05. J 1998", DayNumberOf(5, 1, 1998)},  // the first name that matches
      {"dd.mm.yyyy", "+5.03.1998", DayNumberOf(5, 3, 1998)},
      {"dd.mm.yyyy", "-1.03.1998", NoDate},
      {"", "", NoDate},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDatePicture(c.picture, c.text), c.expected) << c.picture << " / " << c.text;
  }
}

TEST(DatePictures, EveryDayOfAYearGoesThroughItsPictureAndBack) {
  // 2024 is a leap year, so 29 February makes the round trip too; in the YY picture its two-digit
  // year 24 expands back to 2024.
  for (int32_t date = DayNumberOf(1, 1, 2024); date <= DayNumberOf(31, 12, 2024); ++date) {
    for (const char* picture : {"dd.mm.yyyy", "DD. NNNNNNNNN YY", "yyyymmdd", "nnn dd, yyyy"}) {
      ASSERT_EQ(ParseDatePicture(picture, Str(FormatDatePicture(picture, date))), date) << picture;
    }
  }
}

TEST(DateKeys, AreTheBytesMostSignificantFirstAndSortLikeTheNumbers) {
  // The bytes go most significant first, so comparing keys byte by byte orders them like the
  // non-negative numbers they hold; 876581 is the last valid day number.
  const IFDKeyStr one = DayNumberKey(1);
  ASSERT_EQ(one.Len, 4);
  EXPECT_EQ(one.View(), std::string_view("\0\0\0\1", 4));
  EXPECT_EQ(DayNumberKey(0x01020304).View(), "\x01\x02\x03\x04");
  const int32_t values[] = {0, 1, 255, 256, 65535, 65536, 876581, 16777216, INT32_MAX};
  for (size_t i = 1; i < std::size(values); ++i) {
    EXPECT_LT(CompareKeys(DayNumberKey(values[i - 1]), DayNumberKey(values[i])), 0) << values[i];
  }
}

TEST(TimePictures, Format) {
  // 14:05:09 as seconds since midnight, which is 50709.
  const int32_t t1405 = 14 * 3600 + 5 * 60 + 9;
  struct Case {
    const char* picture;
    int32_t seconds;
    const char* expected;
  };
  // te gives the 12-hour clock with am or pm, and a lone t gives a single letter. Hour 0 reads 12
  // am and hour 12 reads 12 pm. Seconds below 0 or from 86400 on blank every field.
  const Case cases[] = {
      {"hh:mm", t1405, "14:05"},
      {"hh:mm:ss", t1405, "14:05:09"},
      {"HH:MM", 9 * 3600 + 5 * 60, " 9: 5"},
      {"hh:mm te", t1405, "02:05 pm"},
      {"hh:mm te", 0, "12:00 am"},
      {"hh:mm te", 12 * 3600, "12:00 pm"},
      {"hh:mmt", 11 * 3600 + 59 * 60, "11:59a"},
      {"[hh.mm]", t1405, "[14.05]"},
      {"hh:mm", -1, "  :  "},
      {"hh:mm", 86400, "  :  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(FormatTimePicture(c.picture, c.seconds)), c.expected) << c.picture;
  }
}

// The current date and time against the system clock; repeated once should the day or the minute
// change between the two readings.
TEST(CurrentDateAndTime, FollowTheSystemClock) {
  // The two time() readings bracket the engine's calls. If they differ in minute or day, the
  // engine's values may belong to either side, so the attempt is repeated.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const time_t before = time(nullptr);
    const int32_t today = CurrentDayNumber();
    const std::string date = Str(FormatCurrentDate("dd.mm.yyyy"));
    const std::string clock = Str(FormatCurrentTime("hh:mm"));
    const time_t after = time(nullptr);
    struct tm a, b;
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    // Comparing minute and day is enough, since hour, month and year cannot change unless the
    // minute changes too.
    if (a.tm_min != b.tm_min || a.tm_mday != b.tm_mday) continue;
    EXPECT_EQ(today, DayNumberOf(a.tm_mday, a.tm_mon + 1, a.tm_year + 1900));
    EXPECT_EQ(date, Str(FormatDatePicture("dd.mm.yyyy", today)));
    char expected[8];
    snprintf(expected, sizeof expected, "%02d:%02d", a.tm_hour, a.tm_min);
    EXPECT_EQ(clock, expected);
    return;
  }
  // Reached only when both attempts straddled a change of minute or day.
  FAIL() << "the clock did not hold still";
}

}  // namespace
