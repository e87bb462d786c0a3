#include "base/textparse.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Only blanks are padding: a tab or a line break is part of the text.
TEST(TrimBlanks, TakesBlanksOffBothEndsOnly) {
  const struct {
    std::string_view In;
    std::string_view Out;
  } cases[] = {
      {"  DL1ABC  ", "DL1ABC"}, {"a b", "a b"},     {"     ", ""}, {"", ""},
      {"\tx\t", "\tx\t"},       {" \r\n ", "\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimBlanks(c.In), c.Out) << '"' << c.In << '"';
}

TEST(WholeNumbers, BlankAndBadFields) {
  long v = -1;
  EXPECT_TRUE(ParseWholeNumber("   42", v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(ParseWholeNumber("     ", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(ParseWholeNumber(" -7 ", v));
  EXPECT_EQ(v, -7);
  EXPECT_FALSE(ParseWholeNumber("12a", v));
  EXPECT_FALSE(ParseWholeNumber("99999999999", v));
  EXPECT_FALSE(ParseWholeNumber("-", v));
}

// The 32-bit range is the field's: its ends are read, one beyond is refused.
TEST(WholeNumbers, TheThirtyTwoBitRangeAndNothingBeyond) {
  long v = 0;
  EXPECT_TRUE(ParseWholeNumber("2147483647", v));
  EXPECT_EQ(v, 2147483647L);
  EXPECT_TRUE(ParseWholeNumber("-2147483648", v));
  EXPECT_EQ(v, -2147483648L);
  EXPECT_FALSE(ParseWholeNumber("2147483648", v));
  EXPECT_FALSE(ParseWholeNumber("-2147483649", v));
  EXPECT_FALSE(ParseWholeNumber("+-5", v));
  EXPECT_FALSE(ParseWholeNumber("4 2", v));
}

}  // namespace
