/*
 * Checks text helpers of the user interface against fixed tables of cases: cutting or
 * blank-filling to a width, converting DOS umlaut bytes while passing every other byte through,
 * picking the German of two texts, reading whole numbers that throw a German conversion error, and
 * mapping code-page 1252 bytes to and from Unicode. No test shares state with another.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/uitext.h"
#include "base/convert.h"
#include "base/cp1252.h"

namespace {

TEST(PadRight, CutsOrFillsWithBlanks) {
  const std::string sixty(60, 'N');
  const struct {
    std::string in;
    int n;
    std::string out;
  } cases[] = {
      {sixty, 50, std::string(50, 'N')},
      {"Name", 29, "Name" + std::string(25, ' ')},
      {"Ausgeber", 9, "Ausgeber "},
      {"exakt", 5, "exakt"},
      {"", 3, "   "},
      {"abc", 0, ""},
      {"Ausschreibung", 255, "Ausschreibung" + std::string(242, ' ')},
  };
  // Input longer than n is cut to n characters and shorter input is filled with blanks, so "Name"
  // at 29 gains 25 blanks and n of 0 gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(c.out, PadRight(c.in, c.n)) << c.in << " to " << c.n;
}

TEST(DosToAnsi, ConvertsTheUmlautsAndNothingElse) {
  const struct {
    std::string dos;
    std::string ansi;
  } cases[] = {
      {"\x81\x84\x8E\x94\x99\x9A\xE1\xFB",
       "\xFC\xE4\xC4\xF6\xD6\xDC\xDF"
       "Y"},
      {"M\x81nchen", "M\xFCnchen"},
      {"Stra\xE1"
       "e",
       "Stra\xDF"
       "e"},
      {"plain ASCII 123;", "plain ASCII 123;"},
      {"\x80\x82\x8F\xE0\xFC", "\x80\x82\x8F\xE0\xFC"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ansi, DosToAnsi(c.dos));
  // A long text (beyond a short string) is converted throughout.
  const std::string longDos(1000, '\x94');
  EXPECT_EQ(std::string(1000, '\xF6'), DosToAnsi(longDos));
}

TEST(LangText, PicksGerman) {
  EXPECT_EQ("Datei", LangText("Datei", "File"));
}

TEST(StrToInt, ReadsWholeNumbersOrRaisesTheConversionError) {
  EXPECT_EQ(123, StrToInt("123"));
  EXPECT_EQ(-5, StrToInt("-5"));
  EXPECT_EQ(7, StrToInt("+7"));
  EXPECT_EQ(10000, StrToInt("   10000"));
  EXPECT_EQ(2147483647, StrToInt("2147483647"));
  // Leading blanks pass, as "   10000" shows, but a trailing or lone blank, a doubled sign, a
  // decimal point or one past 2147483647 must throw.
  for (const char* bad : {"", "12a", "1 2", "12 ", "+-1", "1.5", "2147483648", "abc", " "}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ("'" + std::string(bad) + "' ist kein g\xFCltiger Integerwert", e.what());
    }
  }
}

TEST(Cp1252, MapsEveryByteBothWays) {
  EXPECT_EQ(U'\u20AC', AnsiToUnicode(0x80));
  EXPECT_EQ(U'\u201E', AnsiToUnicode(0x84));
  EXPECT_EQ(U'\u00FC', AnsiToUnicode(0xFC));
  EXPECT_EQ(U'A', AnsiToUnicode('A'));
  // Each of the 256 bytes must come back unchanged, so no two bytes may share a Unicode character;
  // characters outside the table give -1.
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(b, UnicodeToAnsi(AnsiToUnicode(static_cast<unsigned char>(b)))) << b;
  EXPECT_EQ(-1, UnicodeToAnsi(U'\u0416'));  // Cyrillic letter
  EXPECT_EQ(-1, UnicodeToAnsi(U'\u2603'));
}

}  // namespace
