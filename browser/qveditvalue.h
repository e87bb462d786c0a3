// The value side of the typed entry field TqvEdit, free of any widget: how a value of one of the
// field's data types is shown as the field's text and read back from it.
//
// The field never restricts what the user types. Only when the program puts a value into the
// field (SetValueStr) or takes it out (GetValueStr) do the data type and the number picture
// matter. The value is exchanged through an untyped variable whose layout the data type gives
// (see ValueSizeOf); the widget keeps one TqvEditValue and hands it its current text.
//
// Texts are Windows-1252 bytes; a text is taken as at most 255 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The data types, in this order (ordinal 0..9), with the layout of the exchanged variable.
enum qveditdatatype : uint8_t {
  dtString,    // short string: length byte and up to 255 characters
  dtInteger,   // 32-bit signed
  dtWord,      // 16-bit unsigned
  dtByte,      // 8-bit unsigned
  dtChar,      // one 8-bit character, code 0 = none
  dtLongint,   // 32-bit signed
  dtReal,      // 6-byte real (Real48)
  dtSingle,    // 32-bit IEEE floating point
  dtDouble,    // 64-bit IEEE floating point
  dtExtended,  // 80-bit extended floating point (Extended80)
};

// Size in bytes of the variable of a data type; 256 for dtString (a full short string).
size_t ValueSizeOf(qveditdatatype type);

// ---- Floating-point layouts ---------------------------------------------------------------------

// The 6-byte real: byte 0 the exponent e (bias 129, 0 means the value 0), bytes 1..5 a 39-bit
// fraction f, least significant byte first, with the sign in the top bit of byte 5. The value is
// (-1)^sign * 2^(e-129) * 1.f; there are no infinities and no denormals.
struct Real48 {
  uint8_t Bytes[6];
};

// The 80-bit extended: bytes 0..7 the 64-bit mantissa with its integer bit (least significant
// byte first), bytes 8..9 the 15-bit exponent (bias 16383) and the sign in the top bit. On x86-64
// a long double holds exactly this in its first ten bytes, so it may serve as the variable.
struct Extended80 {
  uint8_t Bytes[10];
};

// Rounds to the 40 significant bits of the 6-byte real. Values below its smallest magnitude
// (about 2.9E-39) become 0; false (and `out` unchanged) when the value is above its largest
// (about 1.7E38) or not finite.
bool LongDoubleToReal48(long double value, Real48& out);
long double Real48ToLongDouble(const Real48& r);

Extended80 LongDoubleToExtended80(long double value);
long double Extended80ToLongDouble(const Extended80& e);

// ---- Number picture -----------------------------------------------------------------------------

// The picture (cut to 255 characters) with its numeric field showing Value. The field is the first
// run of "#@*$-+,."; "#", "@", "*", "$" are digit positions, "+" and "-" sign positions, the last
// "," or "." the decimal point with the digit positions after it as decimal places (the value is
// rounded to them). "*" and "@" fill with "*" and "0", otherwise blanks fill; "$" is a floating
// currency sign. A value too wide for the field shows "*" in every digit position.
// FormatNumber("##,##", 3.14159) is " 3,14"; "###-" with -5 gives "  5-"; "$###" with 7 "  $7".
std::string FormatNumber(std::string_view picture, long double value);

// The whole-number form used for the integer data types: the picture is read with a "." behind it,
// so a field that reaches the end of the picture has no decimal places and its "," and "." are
// thousands separators ("#,###" shows 1234 as "1,234").
std::string FormatNumberInteger(std::string_view picture, int32_t value);

// ---- Reading values -----------------------------------------------------------------------------

// A signed decimal whole number of 32 bits: leading blanks, an optional sign, digits and nothing
// else. False, with `value` unchanged, when the text is no such number (an empty text is none).
bool ReadWholeNumber(std::string_view text, int32_t& value);

// A decimal fraction in 64-bit precision. The first "," is the decimal point ("12," is 12, ",5" is
// 0.5, "-0,5" is -0.5); a text without "," is read as a plain decimal number with "." as decimal
// point and an optional exponent ("1.5", "-2E3"). False, with `value` unchanged, when the text is
// no such number or beyond the range of long double.
bool ReadDecimalFraction(std::string_view text, long double& value);

// ---- The field's value logic --------------------------------------------------------------------

// What SetValueStr did.
enum class SetValueOutcome : uint8_t {
  Refused,    // `size` is too small for the data type; nothing happened
  Unchanged,  // the value is already shown, the text stays as the user left it
  Written,    // `text` holds the text to show
};

class TqvEditValue {
 public:
  qveditdatatype DataType = dtString;

  // The last floating-point value shown or read, so that an unchanged value is not written again
  // over what the user typed. HaveLast is shared by dtDouble and dtExtended.
  double LastDouble = 0;
  long double LastExtended = 0;
  bool HaveLast = false;

  // The number picture for the numeric types; every "9" is stored as "#", and it is cut to 255
  // characters. With an empty picture every numeric value shows as an empty text.
  const std::string& PictureMask() const { return pictureMask_; }
  void SetPictureMask(std::string_view mask);

  // Shows the variable at `value` (`size` bytes, layout by DataType; for dtString at least the
  // length byte) in `text`:
  //   dtString   the string itself (a shorter short string of `size` bytes may be passed; a
  //              length byte beyond it is cut);
  //   integers   the value through the whole-number form of the picture, blanks trimmed;
  //   dtChar     the character, or an empty text for code 0;
  //   dtReal, dtSingle   the value through the picture, blanks trimmed;
  //   dtDouble   Unchanged when HaveLast and the value equals LastDouble; otherwise shown as
  //              the reals are, and LastDouble := value, HaveLast := true;
  //   dtExtended Unchanged when HaveLast and the value equals LastExtended, and also when the
  //              formatted value equals the text; LastExtended := value, HaveLast := true.
  // The widget puts `text` on screen only when the outcome is Written.
  SetValueOutcome SetValueStr(std::string& text, const void* value, size_t size);

  // Reads `text` into the variable at `value` (`size` bytes, layout by DataType). Invalid text
  // never fails: it yields 0, the character with code 0 or an empty string.
  //   dtString   the text, cut to the room of a shorter short string;
  //   dtInteger, dtLongint   ReadWholeNumber, 0 when invalid;
  //   dtWord, dtByte         read as a 32-bit number of which the low 16 or 8 bits are kept;
  //   dtChar     the first character of the text trimmed of blanks, code 0 when nothing is left;
  //   reals      ReadDecimalFraction converted to the type, 0 when invalid or out of the type's
  //              range; dtDouble and dtExtended also set LastDouble / LastExtended.
  // False, with nothing written, when `size` is too small for the data type.
  bool GetValueStr(std::string_view text, void* value, size_t size);

 private:
  std::string ShowWhole(int32_t value) const;
  std::string ShowReal(long double value) const;

  std::string pictureMask_;
};
