#include "app/datetext.h"

#include <gtest/gtest.h>

#include "app/diplomrec.h"
#include "engine/dateconv.h"

namespace {

// Every writer of dates goes through DayText, the own-data file among them, whose blank dates are
// part of its format; what it writes reads back as the same day.
TEST(DayText, DatesAndNoDate) {
  EXPECT_EQ(DayText(DayNumberOf(5, 3, 1998)), "05.03.1998");
  EXPECT_EQ(DayText(DayNumberOf(31, 12, 3999)), "31.12.3999");
  EXPECT_EQ(DayText(NoDate), "  .  .    ");
  EXPECT_EQ(DayText(ShownDate(0)), kNoDateText);  // a cleared record's date field
  const int32_t leap = DayNumberOf(29, 2, 2024);
  EXPECT_EQ(ParseDatePicture("dd.mm.yyyy", DayText(leap)), leap);
}

}  // namespace
