// Dates as day numbers, their pictures such as "dd.mm.yyyy", the four-byte date key, and the
// current date and time as text.
//
// A day number counts the days of the Gregorian calendar from 1 January 1600 (day 0); dates of the
// years 1600..3999 are valid. NoDate (-1) stands for "no date". Every operation that takes a year
// reads a year 0..99 as a two-digit year: 40..99 are 1940..1999, 00..39 are 2000..2039.
//
// Pictures (cut to 40 characters) hold fields as runs of a letter: "d" day, "m" month, "y" year,
// "n" month name, "w" weekday name; for the time "h", "m", "s", "t" (a/p) and "e". A field is the
// first run of its letter, looked for in lower case first and then in upper case, and runs on over
// the same letter in either case. Lower-case letters pad numbers with "0", upper-case letters with
// blanks and upper-case the names.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/keystr.h"
#include "engine/shortstr.h"

constexpr int32_t NoDate = -1;
constexpr int kMinYear = 1600;
constexpr int kMaxYear = 3999;
constexpr int kPictureMax = 40;

// Years 0..99 become 1940..2039; all others are returned as they are.
int ExpandTwoDigitYear(int year);

bool LeapYearTest(int year);
// 28/29, 30 or 31; 0 for a month outside 1..12.
int MonthLength(int month, int year);
bool DateIsValid(int day, int month, int year);

// The day number of a date, or NoDate when the date is not valid.
int32_t DayNumberOf(int day, int month, int year);
// The inverse of DayNumberOf; all three are 0 for a negative day number.
void SplitDayNumber(int32_t date, int& day, int& month, int& year);
// 0 = Sunday .. 6 = Saturday; 7 for a negative day number.
int WeekdayOf(int32_t date);
int32_t CurrentDayNumber();

// The picture with the first run of each date letter filled; a negative day number (NoDate)
// blanks every date letter. "dd.mm.yyyy" with 5 March 1998 is "05.03.1998".
ShortStr FormatDatePicture(std::string_view picture, int32_t date);
// The date that `s` shows in `picture`, or NoDate. `s` must be exactly as long as the picture.
// A picture without a day takes the 1st, one without a year the year 2000.
int32_t ParseDatePicture(std::string_view picture, std::string_view s);
ShortStr FormatCurrentDate(std::string_view picture);

// The four bytes of value, most significant first: for values 0 and above the keys sort like the
// numbers.
IFDKeyStr DayNumberKey(int32_t value);

// The picture with the time (seconds since midnight, 0..86399) in its "h", "m" and "s" runs. A "t"
// in the picture asks for the 12-hour clock: it becomes "a" before noon and "p" from noon on, and
// the first "e" becomes "m" ("hh:mm te" at 14:05 is "02:05 pm"). A time outside the day (-1 for
// "no time") blanks every "h", "m", "s" and "t".
ShortStr FormatTimePicture(std::string_view picture, int32_t secondsOfDay);
ShortStr FormatCurrentTime(std::string_view picture);
