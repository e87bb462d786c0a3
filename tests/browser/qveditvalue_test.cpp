/*
 * Checks the value logic behind the edit field without any widget. FormatNumber turns numbers into
 * picture text, ReadDecimalFraction and ReadWholeNumber parse typed text, and TqvEditValue joins
 * them, converting each data type between a raw variable and its text with size checks and a
 * remembered last real value. The 6-byte Real48 and 10-byte Extended80 layouts are tested on their
 * own, and round trips through pictured text check that each real type keeps the picture's
 * decimals.
 */
#include "browser/qveditvalue.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/shortstr.h"

namespace {

// ---- Number picture, real form ------------------------------------------------------------------

TEST(FormatNumber, RealForm) {
  struct Case {
    const char* picture;
    long double value;
    const char* expected;
  };
  // The last separator in the picture marks the decimals, so 9.996 in ##,## rounds to 10,00 and
  // needs both whole places. A value with no room, such as 123.4, or -13.1 whose minus needs a
  // third place, fills every place with stars. A $ floats to the first digit with the minus before
  // it, and text around the places, or a picture without any, stays as it is.
  const Case cases[] = {
      {"#####", 42, "   42"},
      {"##,##", 3.14159L, " 3,14"},
      {"##,##", -3.14159L, "-3,14"},
      {"##,##", 9.996L, "10,00"},  // rounding carries into the whole part
      {"##,##", 0, " 0,00"},
      {"##.##", 2.5L, " 2.50"},
      {"#####", 123456, "*****"},
      {"##,##", 123.4L, "**,**"},
      {"##,##", -13.1L, "**,**"},  // no room left for the minus
      {"@@@@@", 42, "00042"},
      {"@@@,@@", 3.5L, "003,50"},
      {"***,**", 3.5L, "**3,50"},
      {"###-", -5, "  5-"},
      {"+##,#", 2.26L, "+ 2,3"},
      {"-##,##", -1.5L, "- 1,50"},
      {"$###", 7, "  $7"},
      {"$##,##", -1.5L, "-$1,50"},
      {"#,###.##", 1234.5L, "1,234.50"},
      {"#.###,##", 1234.5L, "1.234,50"},
      {"#,###.##", 12.5L, "   12.50"},
      {"EUR ###,## netto", 12.346L, "EUR  12,35 netto"},
      {"##,##", 1e300L, "**,**"},
      {"##,##", HUGE_VALL, "**,**"},
      {"##,##-", -HUGE_VALL, "**,**-"},
      {"##,##", NAN, "**,**"},
      {"ohne Feld", 42, "ohne Feld"},
      {"", 42, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumber(c.picture, c.value), c.expected)
        << "'" << c.picture << "' with " << static_cast<double>(c.value);
  }
}

TEST(FormatNumber, IntegerFormTreatsSeparatorsAsThousands) {
  // The integer form reads every separator as grouping, so 42 in ##,## fills five right-aligned
  // places with no decimals.
  EXPECT_EQ(FormatNumberInteger("#,###", 1234), "1,234");
  EXPECT_EQ(FormatNumberInteger("#####", 42), "   42");
  EXPECT_EQ(FormatNumberInteger("##,##", 42), "   42");  // the real form would show "42,00"
  EXPECT_EQ(FormatNumber("##,##", 42), "42,00");
}

// ---- Reading ------------------------------------------------------------------------------------

TEST(Reading, DecimalFractions) {
  struct Case {
    const char* text;
    bool valid;
    long double expected;
  };
  // Leading blanks and a sign are allowed, trailing blanks are not. Comma or point each work as
  // the single decimal mark, and grouping as in 1.000,5 is refused. Exponents are read, while inf,
  // nan, hex and values out of range such as 1e5000 are invalid.
  const Case cases[] = {
      {"12,", true, 12},
      {",5", true, 0.5L},
      {"1.5", true, 1.5L},
      {"-1,5", true, -1.5L},
      {"-0,5", true, -0.5L},
      {"-,5", true, -0.5L},
      {"+1,25", true, 1.25L},
      {" 3,5", true, 3.5L},
      {",1", true, 0.1L},
      {"1,x", false, 0},
      {"", false, 0},
      {",", false, 0},
      {"-", false, 0},
      {"-,", false, 0},
      {"1,5,", false, 0},
      {"1.5,2", false, 0},
      {"1,-5", false, 0},
      {"1,5 ", false, 0},
      {"1.000,5", false, 0},
      {"2E3", true, 2000},
      {"-2.5e-1", true, -0.25L},
      {"1e", false, 0},
      {".5", true, 0.5L},
      {"5.", true, 5},
      {"inf", false, 0},
      {"nan", false, 0},
      {"0x10", false, 0},
      {"1e5000", false, 0},
      {"12 ", false, 0},
      {"  -7", true, -7},
      {"0,123456789012345678", true, 0.123456789012345678L},
  };
  // v starts at 99 and is compared only for valid text.
  for (const Case& c : cases) {
    long double v = 99;
    EXPECT_EQ(ReadDecimalFraction(c.text, v), c.valid) << "'" << c.text << "'";
    if (c.valid) {
      EXPECT_EQ(v, c.expected) << "'" << c.text << "'";
    }
  }
}

TEST(Reading, WholeNumbers) {
  struct Case {
    const char* text;
    bool valid;
    int32_t expected;
  };
  // The full int32 range reads exactly, and 2147483648, one past it, is refused. Trailing blanks,
  // a blank after the sign and a decimal point are refused too.
  const Case cases[] = {
      {"42", true, 42},
      {" 42", true, 42},
      {"+42", true, 42},
      {"-42", true, -42},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"12a", false, 0},
      {"", false, 0},
      {"42 ", false, 0},
      {"- 4", false, 0},
      {"4.0", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 99;
    EXPECT_EQ(ReadWholeNumber(c.text, v), c.valid) << "'" << c.text << "'";
    if (c.valid) {
      EXPECT_EQ(v, c.expected) << "'" << c.text << "'";
    }
  }
}

// ---- The field's value logic --------------------------------------------------------------------

TqvEditValue Field(qveditdatatype type, const char* mask) {
  TqvEditValue f;
  f.DataType = type;
  f.SetPictureMask(mask);
  return f;
}

template <typename T>
T Get(TqvEditValue& f, const std::string& text) {
  T v;
  // The 0x5A fill means a result of 0 for invalid text proves the getter wrote the variable rather
  // than leaving it alone.
  std::memset(static_cast<void*>(&v), 0x5A, sizeof v);
  EXPECT_TRUE(f.GetValueStr(text, &v, sizeof v));
  return v;
}

template <typename T>
void Store(void* to, const T& v) {
  std::memcpy(to, &v, sizeof v);
}

template <typename T>
std::string Set(TqvEditValue& f, const T& v, std::string text = "old") {
  EXPECT_NE(f.SetValueStr(text, &v, sizeof v), SetValueOutcome::Refused);
  return text;
}

TEST(EditValue, PictureMaskStoresNinesAsHashes) {
  TqvEditValue f;
  f.SetPictureMask("99.99");
  EXPECT_EQ(f.PictureMask(), "##.##");
  // The stored mask is cut to 255 characters.
  f.SetPictureMask(std::string(300, '9'));
  EXPECT_EQ(f.PictureMask(), std::string(255, '#'));
}

TEST(EditValue, WholeNumberTypes) {
  TqvEditValue nr = Field(dtLongint, "#####");
  EXPECT_EQ(Set(nr, int32_t{42}), "42");
  EXPECT_EQ(Set(nr, int32_t{-42}), "-42");
  EXPECT_EQ(Set(nr, int32_t{123456}), "*****");
  EXPECT_EQ(Get<int32_t>(nr, "12a"), 0);
  EXPECT_EQ(Get<int32_t>(nr, ""), 0);
  EXPECT_EQ(Get<int32_t>(nr, "-17"), -17);

  TqvEditValue word = Field(dtWord, "#####");
  EXPECT_EQ(Get<uint16_t>(word, "70000"), 4464);  // the low 16 bits
  EXPECT_EQ(Get<uint16_t>(word, "-1"), 65535);
  EXPECT_EQ(Set(word, uint16_t{65535}), "65535");

  TqvEditValue byte = Field(dtByte, "###");
  // Byte fields keep the low 8 bits: 300 - 256 = 44. Likewise, -1 in a word field wraps to 65535.
  EXPECT_EQ(Get<uint8_t>(byte, "300"), 44);
  EXPECT_EQ(Get<uint8_t>(byte, "x"), 0);
  EXPECT_EQ(Set(byte, uint8_t{255}), "255");

  TqvEditValue integer = Field(dtInteger, "@@@@");
  EXPECT_EQ(Set(integer, int32_t{7}), "0007");
  TqvEditValue grouped = Field(dtInteger, "#,###,###");
  EXPECT_EQ(Set(grouped, int32_t{1234}), "1,234");
}

TEST(EditValue, CharactersAndStrings) {
  TqvEditValue flag = Field(dtChar, "");
  // Blanks around the character are trimmed, and text of blanks only reads as code 0.
  EXPECT_EQ(Get<char>(flag, " x "), 'x');
  EXPECT_EQ(Get<char>(flag, ""), '\0');
  EXPECT_EQ(Get<char>(flag, "   "), '\0');
  EXPECT_EQ(Set(flag, 'J'), "J");
  EXPECT_EQ(Set(flag, '\0'), "");

  TqvEditValue name = Field(dtString, "####");  // the picture has no effect on strings
  EXPECT_EQ(Set(name, ShortStr("DL-Diplom 42")), "DL-Diplom 42");
  // Text longer than 255 characters is cut to 255 in a full ShortStr.
  ShortStr full = Get<ShortStr>(name, std::string(300, 'a'));
  EXPECT_EQ(full.Len, 255);
  EXPECT_EQ(Get<ShortStr>(name, "").Len, 0);

  // A record field of string[5]: six bytes, the text is cut to five characters.
  uint8_t field[6];
  ASSERT_TRUE(name.GetValueStr("Hallo Welt", field, sizeof field));
  EXPECT_EQ(field[0], 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field + 1), 5), "Hallo");
  // A stored length beyond the field is cut when shown.
  const uint8_t damaged[4] = {200, 'a', 'b', 'c'};
  std::string text;
  // The length byte says 200, but only the three bytes after it lie within the given size, so the
  // text is abc.
  ASSERT_EQ(name.SetValueStr(text, damaged, sizeof damaged), SetValueOutcome::Written);
  EXPECT_EQ(text, "abc");
}

TEST(EditValue, EmptyPictureShowsEveryNumberAsEmptyText) {
  TqvEditValue f;
  // Each comma expression sets the type before the call; with an empty picture, every numeric type
  // shows empty text.
  EXPECT_EQ((f.DataType = dtInteger, Set(f, int32_t{42})), "");
  EXPECT_EQ((f.DataType = dtLongint, Set(f, int32_t{42})), "");
  EXPECT_EQ((f.DataType = dtWord, Set(f, uint16_t{42})), "");
  EXPECT_EQ((f.DataType = dtByte, Set(f, uint8_t{42})), "");
  EXPECT_EQ((f.DataType = dtSingle, Set(f, 4.2f)), "");
  EXPECT_EQ((f.DataType = dtDouble, Set(f, 4.2)), "");
  EXPECT_EQ((f.DataType = dtExtended, Set(f, LongDoubleToExtended80(4.2L))), "");
  Real48 r;
  ASSERT_TRUE(LongDoubleToReal48(4.2L, r));
  EXPECT_EQ((f.DataType = dtReal, Set(f, r)), "");
}

TEST(EditValue, TooSmallAVariableIsRefused) {
  TqvEditValue f = Field(dtDouble, "###");
  float small = 1;
  std::string text = "keep";
  // A float is too small for dtDouble, so both directions refuse. The text and the variable stay
  // as they were, and no last value is remembered; with size 0 even a string is refused.
  EXPECT_EQ(f.SetValueStr(text, &small, sizeof small), SetValueOutcome::Refused);
  EXPECT_FALSE(f.GetValueStr("5", &small, sizeof small));
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(small, 1);
  EXPECT_FALSE(f.HaveLast);
  f.DataType = dtString;
  EXPECT_FALSE(f.GetValueStr("5", &small, 0));
}

// Writing 1.5 shows 1,50 and remembers it, and writing 1.5 again is Unchanged and keeps the typed
// 7. Reading 7 makes 7 the last value, so the next 1.5 differs and is written, and 2.25 differs as
// well.
TEST(EditValue, AnUnchangedDoubleIsNotWrittenAgain) {
  TqvEditValue f = Field(dtDouble, "###,##");
  EXPECT_FALSE(f.HaveLast);
  std::string text;
  const double v = 1.5;
  ASSERT_EQ(f.SetValueStr(text, &v, sizeof v), SetValueOutcome::Written);
  EXPECT_EQ(text, "1,50");
  EXPECT_TRUE(f.HaveLast);
  EXPECT_EQ(f.LastDouble, 1.5);

  text = "7";  // the user types
  ASSERT_EQ(f.SetValueStr(text, &v, sizeof v), SetValueOutcome::Unchanged);
  EXPECT_EQ(text, "7") << "the same value again leaves the user's text alone";

  EXPECT_EQ(Get<double>(f, text), 7);
  EXPECT_EQ(f.LastDouble, 7);
  ASSERT_EQ(f.SetValueStr(text, &v, sizeof v), SetValueOutcome::Written);
  EXPECT_EQ(text, "1,50") << "after reading a different value the value is shown again";

  const double other = 2.25;
  ASSERT_EQ(f.SetValueStr(text, &other, sizeof other), SetValueOutcome::Written);
  EXPECT_EQ(text, "2,25");
}

TEST(EditValue, AnUnchangedExtendedIsNotWrittenAgain) {
  TqvEditValue f = Field(dtExtended, "###,##");
  std::string text = "x";
  const Extended80 v = LongDoubleToExtended80(1.5L);
  ASSERT_EQ(f.SetValueStr(text, &v, sizeof v), SetValueOutcome::Written);
  EXPECT_EQ(text, "1,50");
  EXPECT_EQ(f.LastExtended, 1.5L);
  text = "9";
  ASSERT_EQ(f.SetValueStr(text, &v, sizeof v), SetValueOutcome::Unchanged);
  EXPECT_EQ(text, "9");

  // A new value whose text is already there leaves the text as it is, but is remembered.
  text = "2,50";
  const Extended80 w = LongDoubleToExtended80(2.5L);
  ASSERT_EQ(f.SetValueStr(text, &w, sizeof w), SetValueOutcome::Unchanged);
  EXPECT_EQ(f.LastExtended, 2.5L);

  // Reading also updates the remembered value, including the 0 that the invalid text 1,x gives.
  EXPECT_EQ(Extended80ToLongDouble(Get<Extended80>(f, "-0,25")), -0.25L);
  EXPECT_EQ(f.LastExtended, -0.25L);
  EXPECT_EQ(Extended80ToLongDouble(Get<Extended80>(f, "1,x")), 0);
  EXPECT_EQ(f.LastExtended, 0);

  if (LDBL_MANT_DIG == 64) {  // a native long double holds the layout in its first ten bytes
    long double native = 0;
    ASSERT_TRUE(f.GetValueStr("3,75", &native, sizeof native));
    EXPECT_EQ(native, 3.75L);
  }
}

TEST(EditValue, HaveLastIsSharedByDoubleAndExtended) {
  TqvEditValue f = Field(dtDouble, "##");
  const double d = 0;
  std::string text;
  ASSERT_EQ(f.SetValueStr(text, &d, sizeof d), SetValueOutcome::Written);
  EXPECT_EQ(text, "0");
  f.DataType = dtExtended;
  text = "typed";
  const Extended80 zero = LongDoubleToExtended80(0);
  ASSERT_EQ(f.SetValueStr(text, &zero, sizeof zero), SetValueOutcome::Unchanged);
  EXPECT_EQ(text, "typed") << "LastExtended is still 0 and HaveLast was set by the double";
}

TEST(EditValue, RealTypesReadCommaFractions) {
  TqvEditValue single = Field(dtSingle, "###,##");
  EXPECT_EQ(Get<float>(single, "-1,5"), -1.5f);
  // 1e39 lies beyond float's range, which ends near 3.4e38, so it reads as 0; 1e309 does the same
  // for double.
  EXPECT_EQ(Get<float>(single, "1e39"), 0) << "beyond the range of the type";
  EXPECT_EQ(Set(single, 2.5f), "2,50");

  TqvEditValue dbl = Field(dtDouble, "###,##");
  EXPECT_EQ(Get<double>(dbl, "12,"), 12);
  EXPECT_EQ(Get<double>(dbl, ",5"), 0.5);
  EXPECT_EQ(Get<double>(dbl, "1.5"), 1.5);
  EXPECT_EQ(Get<double>(dbl, "-0,5"), -0.5);
  EXPECT_EQ(Get<double>(dbl, "1,x"), 0);
  EXPECT_EQ(Get<double>(dbl, "1e309"), 0);

  TqvEditValue real = Field(dtReal, "###,##");
  EXPECT_EQ(Real48ToLongDouble(Get<Real48>(real, "-1,5")), -1.5L);
  // The 6-byte real refuses 1e39 as well, as RangeAndRounding shows, so it reads as 0.
  EXPECT_EQ(Real48ToLongDouble(Get<Real48>(real, "1e39")), 0);
  Real48 r;
  ASSERT_TRUE(LongDoubleToReal48(-12.5L, r));
  EXPECT_EQ(Set(real, r), "-12,50");
}

// ---- Floating-point layouts ---------------------------------------------------------------------

std::string Hex(const uint8_t* b, size_t n) {
  // Two uppercase hex digits per byte, in memory order, so layouts compare as strings.
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(buf, sizeof buf, "%02X", b[i]);
    s += buf;
  }
  return s;
}

TEST(Real48Layout, KnownValues) {
  struct Case {
    long double value;
    const char* bytes;
  };
  // 1 and -1 differ only in the top bit of the last byte, the sign, while 0.5 and 1 differ only in
  // byte 0, the exponent.
  const Case cases[] = {
      {0, "000000000000"},
      {1, "810000000000"},
      {-1, "810000000080"},
      {0.5L, "800000000000"},
      {3, "820000000040"},
      {-12.5L, "8400000000C8"},
      {0.1L, "7DCDCCCCCC4C"},  // the fraction rounded to nearest
      {ldexpl(1, -128), "010000000000"},
      {ldexpl(2, 126) - ldexpl(1, 87), "FFFFFFFFFF7F"},  // the largest
  };
  for (const Case& c : cases) {
    Real48 r;
    ASSERT_TRUE(LongDoubleToReal48(c.value, r)) << static_cast<double>(c.value);
    EXPECT_EQ(Hex(r.Bytes, 6), c.bytes) << static_cast<double>(c.value);
    // 0.1 has no exact binary form, so its rounded bytes are checked but not the value read back.
    if (c.value != 0.1L) {
      EXPECT_EQ(Real48ToLongDouble(r), c.value);
    }
  }
}

TEST(Real48Layout, RangeAndRounding) {
  Real48 r;
  EXPECT_FALSE(LongDoubleToReal48(1e39L, r));
  EXPECT_FALSE(LongDoubleToReal48(HUGE_VALL, r));
  EXPECT_FALSE(LongDoubleToReal48(NAN, r));
  // 1e-40 lies below the smallest value in the table, 2^-128, and becomes all-zero bytes rather
  // than failing.
  ASSERT_TRUE(LongDoubleToReal48(1e-40L, r));
  EXPECT_EQ(Hex(r.Bytes, 6), "000000000000");
  // Exponent 0 means 0 whatever the other bytes hold.
  const Real48 zeroWithBits = {{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  EXPECT_EQ(Real48ToLongDouble(zeroWithBits), 0);
  // Rounding up the fraction 1.111...1 carries into the exponent.
  ASSERT_TRUE(LongDoubleToReal48(2 - ldexpl(1, -45), r));
  EXPECT_EQ(Real48ToLongDouble(r), 2);
  // Every value keeps 40 significant bits: the error is at most half a unit in the last place.
  for (long double v = 1e-30L; v < 1e30L; v *= 7.3L) {
    ASSERT_TRUE(LongDoubleToReal48(v, r));
    int e;
    frexpl(v, &e);
    // frexpl gives v = m * 2^e with m in [0.5, 1), so one unit in the 40th bit is 2^(e-40) and
    // half of it is 2^(e-41).
    EXPECT_LE(fabsl(Real48ToLongDouble(r) - v), ldexpl(1, e - 41)) << static_cast<double>(v);
  }
}

TEST(Extended80Layout, MatchesTheNativeLongDouble) {
  // For 1, the explicit top mantissa bit sits in byte 7 and the exponent 0x3FFF is stored low byte
  // first.
  EXPECT_EQ(Hex(LongDoubleToExtended80(1).Bytes, 10), "0000000000000080FF3F");
  EXPECT_EQ(Hex(LongDoubleToExtended80(-2).Bytes, 10), "000000000000008000C0");
  EXPECT_EQ(Hex(LongDoubleToExtended80(0).Bytes, 10), "00000000000000000000");
  const long double values[] = {
      0,         -0.0L,     1,        -1,       0.1L,          3.14159265358979323846L,
      1e4000L,   -1e-4000L, LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN, LDBL_MIN / 3,
      HUGE_VALL, -HUGE_VALL};
  for (long double v : values) {
    const Extended80 x = LongDoubleToExtended80(v);
    const long double back = Extended80ToLongDouble(x);
    EXPECT_EQ(back, v) << static_cast<double>(v);
    // signbit tells -0.0 from 0, which == cannot.
    EXPECT_EQ(std::signbit(back), std::signbit(v));
    // The first ten native bytes are compared with the layout only where long double has a 64-bit
    // mantissa.
    if (LDBL_MANT_DIG == 64) {
      uint8_t native[sizeof(long double)];
      std::memcpy(native, &v, sizeof v);
      EXPECT_EQ(Hex(x.Bytes, 10), Hex(native, 10)) << static_cast<double>(v);
    }
  }
  // NaN never equals itself, so it is checked with isnan.
  EXPECT_TRUE(std::isnan(Extended80ToLongDouble(LongDoubleToExtended80(NAN))));
}

// ---- Precision of a value written through a picture and read back -------------------------------

// What a picture with `places` decimals must give back: the value rounded to those decimals (by
// the C library, in the C locale of the test), converted to the type.
long double RoundedThroughText(long double v, int places) {
  char buf[128];
  // The C locale writes a point, and %.*Lf rounds to the given places; for example, 42.424242 with
  // 2 places gives 42.42.
  snprintf(buf, sizeof buf, "%.*Lf", places, v);
  return strtold(buf, nullptr);
}

std::string PictureWith(int places) {
  // Ten whole places, then the given number of decimals after a comma; 2 gives ##########,##.
  return "##########," + std::string(places, '#');
}

template <typename T>
void ExpectRoundTrip(qveditdatatype type, const long double* values, size_t n, int places) {
  TqvEditValue f = Field(type, PictureWith(places).c_str());
  for (size_t i = 0; i < n; ++i) {
    // The value is first converted to T, so the expectation comes from what the variable actually
    // holds.
    const T v = static_cast<T>(values[i]);
    std::string text;
    ASSERT_EQ(f.SetValueStr(text, &v, sizeof v), SetValueOutcome::Written);
    T back;
    ASSERT_TRUE(f.GetValueStr(text, &back, sizeof back));
    EXPECT_EQ(back, static_cast<T>(RoundedThroughText(v, places)))
        << "type " << int(type) << ", " << static_cast<double>(v) << " shown as '" << text << "'";
  }
}

const long double kValues[] = {0,
                               1,
                               -1,
                               0.5L,
                               0.1L,
                               -0.05L,
                               3.14159265358979323846L,
                               1234.5678L,
                               -98765.4321L,
                               1e-5L,
                               2718281.828459045L,
                               -0.99999L,
                               42.424242L};

TEST(Precision, EveryRealTypeKeepsThePicturesDecimals) {
  for (int places : {0, 2, 4}) {
    ExpectRoundTrip<float>(dtSingle, kValues, std::size(kValues), places);
    ExpectRoundTrip<double>(dtDouble, kValues, std::size(kValues), places);
    TqvEditValue f = Field(dtExtended, PictureWith(places).c_str());
    TqvEditValue r = Field(dtReal, PictureWith(places).c_str());
    for (long double v : kValues) {
      std::string text;
      const Extended80 x = LongDoubleToExtended80(v);
      ASSERT_EQ(f.SetValueStr(text, &x, sizeof x), SetValueOutcome::Written);
      EXPECT_EQ(Extended80ToLongDouble(Get<Extended80>(f, text)), RoundedThroughText(v, places))
          << text;
      Real48 rv, expected;
      ASSERT_TRUE(LongDoubleToReal48(v, rv));
      text.clear();
      ASSERT_EQ(r.SetValueStr(text, &rv, sizeof rv), SetValueOutcome::Written);
      // The expected Real48 is the stored value rounded through text and encoded again, then
      // compared byte for byte.
      ASSERT_TRUE(LongDoubleToReal48(RoundedThroughText(Real48ToLongDouble(rv), places), expected));
      EXPECT_EQ(Hex(Get<Real48>(r, text).Bytes, 6), Hex(expected.Bytes, 6)) << text;
    }
  }
}

// With enough decimals in the picture every type gets back exactly the value it showed: 9
// significant digits for single, 13 for the 6-byte real, 17 for double and 21 for extended.
TEST(Precision, EnoughDecimalsGiveTheExactValueBack) {
  const long double fractions[] = {0.1L, 0.123456789012345678901L, 0.3333333333333333333333L,
                                   0.7071067811865475244L, 0.999999999999999999L};
  struct Case {
    qveditdatatype type;
    int places;
  };
  for (const Case c :
       {Case{dtSingle, 9}, Case{dtReal, 13}, Case{dtDouble, 17}, Case{dtExtended, 21}}) {
    TqvEditValue f = Field(c.type, ("#," + std::string(c.places, '#')).c_str());
    for (long double v : fractions) {
      uint8_t in[16] = {}, out[16] = {};
      if (c.type == dtSingle) Store(in, static_cast<float>(v));
      if (c.type == dtDouble) Store(in, static_cast<double>(v));
      if (c.type == dtExtended) Store(in, LongDoubleToExtended80(v));
      if (c.type == dtReal) {
        Real48 r;
        ASSERT_TRUE(LongDoubleToReal48(v, r));
        Store(in, r);
      }
      std::string text;
      // Clearing HaveLast makes each write happen even when a value matches the remembered one.
      f.HaveLast = false;
      // ValueSizeOf gives the size of the type's variable, and the 16-byte buffers hold any of the
      // four.
      ASSERT_EQ(f.SetValueStr(text, in, ValueSizeOf(c.type)), SetValueOutcome::Written);
      ASSERT_TRUE(f.GetValueStr(text, out, ValueSizeOf(c.type)));
      EXPECT_EQ(Hex(in, ValueSizeOf(c.type)), Hex(out, ValueSizeOf(c.type)))
          << "type " << int(c.type) << " shown as '" << text << "'";
    }
  }
}

TEST(Precision, WholeNumberTypesComeBackExactly) {
  TqvEditValue f = Field(dtLongint, "###########");
  // Eleven places fit the ten digits and minus of INT32_MIN; dtInteger values are passed as
  // int32_t here too.
  for (int32_t v : {INT32_MIN, -1000000, -1, 0, 1, 99999, INT32_MAX}) {
    for (qveditdatatype t : {dtInteger, dtLongint}) {
      f.DataType = t;
      EXPECT_EQ(Get<int32_t>(f, Set(f, v)), v);
    }
  }
  f.DataType = dtWord;
  // Steps of 257 reach 65535 exactly, since 255 * 257 = 65535.
  for (int v = 0; v <= 65535; v += 257) EXPECT_EQ(Get<uint16_t>(f, Set(f, uint16_t(v))), v);
  f.DataType = dtByte;
  for (int v = 0; v <= 255; ++v) EXPECT_EQ(Get<uint8_t>(f, Set(f, uint8_t(v))), v);
}

}  // namespace
