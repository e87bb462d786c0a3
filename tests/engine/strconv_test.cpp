#include "engine/strconv.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace strconv_test {  // named: the suite's files are compiled together

std::string Str(const ShortStr& s) {
  return std::string(s.View());
}

TEST(NumberPictures, WholeNumbers) {
  struct Case {
    const char* picture;
    int32_t value;
    const char* expected;
  };
  const Case cases[] = {
      // Blank, zero and star fill.
      {"########", 42, "      42"},
      {"@@@@@@@@", 42, "00000042"},
      {"*****", 42, "***42"},
      {"###", 0, "  0"},
      {"########", -42, "     -42"},
      {"*****", -42, "***42"},  // no room for a sign under "*" or "@" fill
      {"@@@@@", -42, "00042"},
      // Overflow shows "*" in every digit position.
      {"###", 1234, "***"},
      {"#####", 123456, "*****"},
      {"###", -123, "***"},  // the minus needs a place of its own
      {"#,###", -1234, "*,***"},
      {"#####+", 1234567, "*****+"},
      {"#####-", -1234567, "*****-"},
      {"###########", INT32_MIN, "-2147483648"},
      {"##########", INT32_MIN, "**********"},
      // Sign positions.
      {"###-", -5, "  5-"},
      {"###-", 5, "  5 "},
      {"+###", -5, "-  5"},
      {"+###", 5, "+  5"},
      {"@@@@-", -42, "0042-"},
      // Floating currency sign, switched off by "@".
      {"$###", 7, "  $7"},
      {"$###", -7, " -$7"},
      {"$##", -7, "-$7"},
      {"$##", 123, "***"},
      {"$$$$", 1234, "****"},
      {"$@@@", 7, "0007"},
      // Separators: thousands when the field reaches the end, cut in front of the number.
      {"#,###,###", 1234567, "1,234,567"},
      {"#,###,###", 42, "       42"},
      {"#,###,###", 1234, "    1,234"},
      {"##,###", -1234, "-1,234"},
      {"##,###", -12, "   -12"},
      {"#,#", -7, " -7"},  // the minus stays next to the digit
      {"$,##", 5, "  $5"},
      {"@,@@@,@@@", 1234, "00001,234"},
      {"*,***", 7, "****7"},
      // A field that does not reach the end of the picture keeps its decimal point.
      {"##,## EUR", 42, "42,00 EUR"},
      {"##,## EUR", 4, " 4,00 EUR"},
      {"#### Stk.", 42, "  42 Stk."},
      {"Nr ####", 42, "Nr   42"},
      {"Nr ####", -42, "Nr  -42"},
      // No field at all, or an empty picture.
      {"abc", 42, "abc"},
      {"", 42, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(FormatNumberPicture(c.picture, c.value)), c.expected)
        << "'" << c.picture << "' with " << c.value;
  }
}

TEST(NumberPictures, LongPictures) {
  // A full short string keeps its last digit; a longer picture is cut to 255 characters.
  const std::string full(255, '#');
  EXPECT_EQ(Str(FormatNumberPicture(full, 42)), std::string(253, ' ') + "42");
  const std::string longer = std::string(250, '#') + "@@@@@@@@";
  EXPECT_EQ(Str(FormatNumberPicture(longer, 42)), std::string(253, '0') + "42");
}

TEST(NumberPictures, ScanFindsTheFieldAndItsParts) {
  const NumberPicture pic = ScanNumberPicture("EUR $#,###.## netto");
  EXPECT_EQ(pic.FieldStart, 4);
  EXPECT_EQ(pic.FieldEnd, 13);
  EXPECT_EQ(pic.DecimalPos, 10);
  EXPECT_EQ(pic.DigitPositions, 7);
  EXPECT_EQ(pic.DecimalPlaces, 2);
  EXPECT_EQ(pic.Width(), 8);
  EXPECT_TRUE(pic.Currency);
  EXPECT_FALSE(pic.HasSignPosition);
  EXPECT_EQ(pic.Fill, ' ');

  const NumberPicture stars = ScanNumberPicture("**@*-");
  EXPECT_EQ(stars.Fill, '*');  // the last of "*" and "@" counts
  EXPECT_TRUE(stars.HasSignPosition);
  EXPECT_EQ(stars.DecimalPos, -1);

  EXPECT_EQ(ScanNumberPicture("none").FieldStart, -1);
}

TEST(Texts, StripBlanks) {
  EXPECT_EQ(Str(StripBlanks("  abc  ")), "abc");
  EXPECT_EQ(Str(StripBlanks(std::string_view("\0 \0ab c", 7))), "ab c");
  EXPECT_EQ(Str(StripBlanks(std::string_view("ab\0 ", 4))), std::string("ab\0", 3));
  EXPECT_EQ(Str(StripBlanks("   ")), "");
  EXPECT_EQ(Str(StripBlanks("")), "");
  EXPECT_EQ(StripBlanks(std::string(300, 'x')).Len, 255);
}

TEST(Texts, KeyUpcaseChangesOnlyLatinLettersAndUmlauts) {
  EXPECT_EQ(Str(KeyUpcase("M\xFCller")), "M\xDCLLER");
  EXPECT_EQ(Str(KeyUpcase("stra\xDF"
                          "e")),
            "STRA\xDF"
            "E");
  EXPECT_EQ(Str(KeyUpcase("\xE4\xF6\xFC")), "\xC4\xD6\xDC");
  for (int c = 0; c < 256; ++c) {
    const char in = static_cast<char>(c);
    int expected = c;
    if ((c >= 'a' && c <= 'z') || c == 0xE4 || c == 0xF6 || c == 0xFC) expected = c - 0x20;
    EXPECT_EQ(static_cast<unsigned char>(KeyUpcase(std::string_view(&in, 1)).Chars[0]), expected)
        << "byte " << c;
  }
}

TEST(Texts, TrailingSeparatorOfAFolder) {
  EXPECT_EQ(Str(EnsureTrailingBackslash("")), "");
  EXPECT_EQ(Str(EnsureTrailingBackslash("C:")), "C:");
  EXPECT_EQ(Str(EnsureTrailingBackslash("C:\\DATA")), "C:\\DATA/");
  EXPECT_EQ(Str(EnsureTrailingBackslash("C:\\DATA\\")), "C:\\DATA\\");
  EXPECT_EQ(Str(EnsureTrailingBackslash("/home/ham")), "/home/ham/");
  EXPECT_EQ(Str(EnsureTrailingBackslash("/home/ham/")), "/home/ham/");
  EXPECT_EQ(Str(EnsureTrailingBackslash(std::string_view("x\0", 2))), std::string("x\0", 2));
  const std::string full(255, 'd');
  EXPECT_EQ(Str(EnsureTrailingBackslash(full)), full);
}

}  // namespace strconv_test
