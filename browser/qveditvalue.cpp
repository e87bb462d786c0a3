/*
 * Converts values of the field's data types to and from text. Numbers are read by small parsers
 * that check the syntax first and only then convert with std::from_chars, so the result does not
 * depend on the locale; they are shown through a number picture. The 6-byte and 80-bit layouts are
 * built and taken apart bit by bit from a long double with frexp and ldexp. TqvEditValue joins
 * these: SetValueStr picks a show function by DataType, and GetValueStr parses the text both as a
 * whole number and as a decimal and stores whichever one fits the type.
 */
#include "browser/qveditvalue.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/textparse.h"
#include "engine/shortstr.h"
#include "engine/strconv.h"

namespace {

// Every text is cut to this length before use, so a string's length fits its one length byte.
constexpr size_t kTextMax = kShortStrMax;

// substr clamps, so a shorter text comes back whole.
std::string_view CutText(std::string_view text) {
  return text.substr(0, kTextMax);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Only the space character counts as a blank; a tab makes the text invalid.
std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Takes an optional sign off the front; true for "-".
bool TakeSign(std::string_view& s) {
  if (s.empty() || (s.front() != '+' && s.front() != '-')) return false;
  const bool negative = s.front() == '-';
  s.remove_prefix(1);
  return negative;
}

// Counts the run of digits that starts at `from`. A `from` at or past the end gives 0; for
// example, "12.5" from 3 gives 1.
size_t CountDigits(std::string_view s, size_t from) {
  size_t n = 0;
  while (from + n < s.size() && IsDigit(s[from + n])) ++n;
  return n;
}

// Converts a syntax-checked decimal text (no blanks, no "+") locale-independently; false when the
// value lies outside the range of long double.
bool ConvertDecimal(std::string_view text, long double& value) {
  long double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // A parse error, an out-of-range value and leftover characters are all rejected, so the text
  // must be consumed entirely.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

// The platform's reading of a decimal number: blanks, sign, digits with an optional "." and
// fraction, an optional exponent, nothing after.
bool ReadPlainDecimal(std::string_view text, long double& value) {
  std::string_view s = SkipBlanks(text);
  const bool negative = TakeSign(s);
  // mantissaDigits counts the digits on both sides of the ".", so ".5" and "5." pass but a lone
  // "." fails.
  size_t i = CountDigits(s, 0);
  size_t mantissaDigits = i;
  if (i < s.size() && s[i] == '.') {
    const size_t fraction = CountDigits(s, i + 1);
    mantissaDigits += fraction;
    i += 1 + fraction;
  }
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t k = i + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    const size_t exponentDigits = CountDigits(s, k);
    if (exponentDigits == 0) return false;
    i = k + exponentDigits;
  }
  // Anything after the number fails, trailing blanks included.
  if (i != s.size()) return false;
  // s no longer holds the sign, so the sign is applied afterwards. For "-2E3", s is "2E3", which
  // reads as 2000 and then becomes -2000.
  if (!ConvertDecimal(s, value)) return false;
  if (negative) value = -value;
  return true;
}

// The text as a number whose decimal point is the "," at `comma`: whole part (blanks, sign,
// digits; empty is 0) and fraction (digits; empty is 0), with the sign of the text.
bool ReadCommaDecimal(std::string_view text, size_t comma, long double& value) {
  std::string_view whole = SkipBlanks(text.substr(0, comma));
  const std::string_view fraction = text.substr(comma + 1);
  const bool negative = TakeSign(whole);
  // A second "," lands in the fraction and fails the digit test, and so does a blank between the
  // sign and the digits.
  if (CountDigits(whole, 0) != whole.size() || CountDigits(fraction, 0) != fraction.size()) {
    return false;
  }
  // Empty parts become "0", so ",5" converts as "0.5" and "-0,5" as -0.5.
  std::string number(whole.empty() ? "0" : whole);
  number += '.';
  number += fraction.empty() ? std::string_view("0") : fraction;
  if (!ConvertDecimal(number, value)) return false;
  if (negative) value = -value;
  return true;
}

template <typename T>
void Store(void* to, const T& v) {
  std::memcpy(to, &v, sizeof v);
}
template <typename T>
T Load(const void* from) {
  T v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

}  // namespace

size_t ValueSizeOf(qveditdatatype type) {
  switch (type) {
    case dtString:
      return sizeof(ShortStr);
    case dtInteger:
    case dtLongint:
      return 4;
    case dtWord:
      return 2;
    case dtByte:
    case dtChar:
      return 1;
    case dtReal:
      return sizeof(Real48);
    case dtSingle:
      return 4;
    case dtDouble:
      return 8;
    case dtExtended:
      return sizeof(Extended80);
  }
  // Only reached for a value outside the enum; callers then find any size large enough.
  return 0;
}

// ---- Floating-point layouts ---------------------------------------------------------------------

bool LongDoubleToReal48(long double value, Real48& out) {
  // NaN and infinities fail and leave `out` untouched.
  if (!std::isfinite(value)) return false;
  Real48 r{};
  // The sign is dropped here, so -0 stores as plain 0.
  if (value == 0) {
    out = r;
    return true;
  }
  int e = 0;
  const long double m = std::frexp(std::fabs(value), &e);  // |value| = m * 2^e, m in [0.5, 1)
  // 40 significant bits with the leading one, rounded to nearest (even on ties).
  uint64_t mantissa = static_cast<uint64_t>(std::nearbyint(std::ldexp(m, 40)));
  // Rounding can carry to 2^40, for example when m is just below 1. Halving keeps 40 bits, and the
  // exponent absorbs the carry.
  if (mantissa == (uint64_t{1} << 40)) {
    mantissa >>= 1;
    ++e;
  }
  // Worked case: 1.0 gives m = 0.5 and e = 1, so exponent is 129 and mantissa is 2^39.
  const int exponent = e + 128;  // 1.f * 2^(e-1) with a bias of 129
  if (exponent > 255) return false;
  // No denormals exist, so anything below the smallest exponent is flushed to 0.
  if (exponent < 1) {
    out = r;  // below the smallest 6-byte real
    return true;
  }
  // Removes the implied leading one, which leaves 39 bits. Bit 7 of byte 5 therefore stays free
  // for the sign.
  const uint64_t fraction = mantissa - (uint64_t{1} << 39);
  r.Bytes[0] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 5; ++i) r.Bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  if (std::signbit(value)) r.Bytes[5] |= 0x80;
  out = r;
  return true;
}

long double Real48ToLongDouble(const Real48& r) {
  // Exponent byte 0 means 0 whatever the other bytes hold.
  if (r.Bytes[0] == 0) return 0;
  uint64_t fraction = 0;
  for (int i = 4; i >= 0; --i) fraction = (fraction << 8) | r.Bytes[1 + i];
  // Masks off the sign bit before the implied one is restored.
  fraction &= (uint64_t{1} << 39) - 1;
  const uint64_t mantissa = (uint64_t{1} << 39) | fraction;
  // Value = mantissa * 2^(e-129-39); for 1.0 this is 2^39 * 2^-39.
  const long double magnitude =
      std::ldexp(static_cast<long double>(mantissa), r.Bytes[0] - 129 - 39);
  return (r.Bytes[5] & 0x80) != 0 ? -magnitude : magnitude;
}

Extended80 LongDoubleToExtended80(long double value) {
  constexpr int kBias = 16383;
  uint64_t mantissa = 0;
  int exponent = 0;
  if (std::isnan(value)) {
    mantissa = uint64_t{3} << 62;  // the quiet NaN
    exponent = 0x7FFF;
  } else if (std::isinf(value)) {
    mantissa = uint64_t{1} << 63;
    exponent = 0x7FFF;
  } else if (value != 0) {
    int e = 0;
    const long double m = std::frexp(std::fabs(value), &e);
    // m in [0.5, 1) means value = 2m * 2^(e-1), the form 1.f with the integer bit. For 1.0,
    // exponent is 16383 and the mantissa is 2^63.
    exponent = e - 1 + kBias;
    if (exponent >= 1) {
      long double scaled = std::nearbyint(std::ldexp(m, 64));
      if (scaled >= std::ldexp(1.0L, 64)) {  // rounding carried into a new bit
        scaled = std::ldexp(1.0L, 63);
        ++exponent;
      }
      mantissa = static_cast<uint64_t>(scaled);
    } else {
      // Denormal: the integer bit is 0 and the exponent field 0 means 2^(1 - bias).
      mantissa =
          static_cast<uint64_t>(std::nearbyint(std::ldexp(std::fabs(value), kBias - 1 + 63)));
      exponent = 0;
    }
    // An exponent pushed past the range by rounding becomes infinity.
    if (exponent >= 0x7FFF) {
      mantissa = uint64_t{1} << 63;
      exponent = 0x7FFF;
    }
  }
  Extended80 x{};
  // The mantissa is stored least significant byte first. Byte 9 holds the exponent's top 7 bits
  // under the sign.
  for (int i = 0; i < 8; ++i) x.Bytes[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  x.Bytes[8] = static_cast<uint8_t>(exponent);
  x.Bytes[9] = static_cast<uint8_t>((exponent >> 8) | (std::signbit(value) ? 0x80 : 0));
  return x;
}

long double Extended80ToLongDouble(const Extended80& x) {
  constexpr int kBias = 16383;
  uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | x.Bytes[i];
  const int exponent = ((x.Bytes[9] & 0x7F) << 8) | x.Bytes[8];
  const bool negative = (x.Bytes[9] & 0x80) != 0;
  long double magnitude;
  if (exponent == 0x7FFF) {
    // Shifting left by one drops the integer bit: a zero fraction means infinity, anything else
    // NaN.
    magnitude = (mantissa << 1) == 0 ? HUGE_VALL : NAN;
  } else {
    // Exponent 0 uses 2^(1-bias) and takes the mantissa as it stands, so a cleared integer bit is
    // honoured.
    const int e = exponent == 0 ? 1 - kBias : exponent - kBias;
    magnitude = std::ldexp(static_cast<long double>(mantissa), e - 63);
  }
  return negative ? -magnitude : magnitude;
}

// ---- Number picture -----------------------------------------------------------------------------

std::string FormatNumber(std::string_view picture, long double value) {
  picture = CutText(picture);
  const NumberPicture pic = ScanNumberPicture(picture);
  // The absolute value with the field's decimal places; left empty (shown as too wide) when it is
  // not finite or longer than any field could be.
  char absText[kTextMax + 64];
  size_t len = 0;
  if (std::isfinite(value)) {
    const auto r = std::to_chars(absText, absText + sizeof absText, std::fabs(value),
                                 std::chars_format::fixed, pic.DecimalPlaces);
    if (r.ec == std::errc()) len = static_cast<size_t>(r.ptr - absText);
  }
  // The output is exactly as wide as the picture. The sign travels as a flag because absText holds
  // only the magnitude, and -0 counts as not negative.
  std::string out(picture.size(), ' ');
  MergeNumberPicture(picture, pic, value < 0, std::string_view(absText, len), out.data());
  return out;
}

std::string FormatNumberInteger(std::string_view picture, int32_t value) {
  return std::string(FormatNumberPicture(picture, value).View());
}

// ---- Reading values -----------------------------------------------------------------------------

bool ReadWholeNumber(std::string_view text, int32_t& value) {
  std::string_view s = SkipBlanks(text);
  const bool negative = TakeSign(s);
  // At least one digit is needed, and nothing may follow the digits.
  if (s.empty() || CountDigits(s, 0) != s.size()) return false;
  int64_t v = 0;
  for (char c : s) {
    v = v * 10 + (c - '0');
    // The bound INT32_MAX+1 lets "-2147483648" through and stops the int64 from overflowing on
    // long texts. "2147483648" passes this test but fails the range check unless it is negative.
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool ReadDecimalFraction(std::string_view text, long double& value) {
  size_t comma = text.find(',');
  // A trailing "," is dropped and the rest read as plain. "12," gives 12, and "1.5," gives 1.5.
  if (comma != std::string_view::npos && comma + 1 == text.size()) {
    text.remove_suffix(1);
    comma = std::string_view::npos;
  }
  if (comma == std::string_view::npos) return ReadPlainDecimal(text, value);
  return ReadCommaDecimal(text, comma, value);
}

// ---- The field's value logic --------------------------------------------------------------------

void TqvEditValue::SetPictureMask(std::string_view mask) {
  pictureMask_.assign(CutText(mask));
  for (char& c : pictureMask_) {
    if (c == '9') c = '#';
  }
}

std::string TqvEditValue::ShowWhole(int32_t value) const {
  if (pictureMask_.empty()) return std::string();
  return std::string(TrimBlanks(FormatNumberInteger(pictureMask_, value)));
}

std::string TqvEditValue::ShowReal(long double value) const {
  if (pictureMask_.empty()) return std::string();
  return std::string(TrimBlanks(FormatNumber(pictureMask_, value)));
}

SetValueOutcome TqvEditValue::SetValueStr(std::string& text, const void* value, size_t size) {
  // A string needs only its length byte. A null pointer is refused like a short size.
  const size_t needed = DataType == dtString ? 1 : ValueSizeOf(DataType);
  if (value == nullptr || size < needed) return SetValueOutcome::Refused;
  const auto* bytes = static_cast<const uint8_t*>(value);
  switch (DataType) {
    case dtString: {
      // A length byte larger than the room is clamped. With size 11 and length 200, 10 characters
      // are taken.
      const size_t len = bytes[0] < size - 1 ? bytes[0] : size - 1;
      text.assign(reinterpret_cast<const char*>(bytes + 1), len);
      break;
    }
    case dtInteger:
    case dtLongint:
      text = ShowWhole(Load<int32_t>(value));
      break;
    case dtWord:
      text = ShowWhole(Load<uint16_t>(value));
      break;
    case dtByte:
      text = ShowWhole(bytes[0]);
      break;
    case dtChar:
      text = bytes[0] == 0 ? std::string() : std::string(1, static_cast<char>(bytes[0]));
      break;
    case dtReal:
      text = ShowReal(Real48ToLongDouble(Load<Real48>(value)));
      break;
    case dtSingle:
      text = ShowReal(Load<float>(value));
      break;
    case dtDouble: {
      const double v = Load<double>(value);
      // NaN never compares equal, so a NaN is written every time.
      if (HaveLast && v == LastDouble) return SetValueOutcome::Unchanged;
      text = ShowReal(v);
      LastDouble = v;
      HaveLast = true;
      break;
    }
    case dtExtended: {
      const long double v = Extended80ToLongDouble(Load<Extended80>(value));
      if (HaveLast && v == LastExtended) return SetValueOutcome::Unchanged;
      // LastExtended is updated before the text comparison, so it also changes when the outcome is
      // Unchanged.
      std::string shown = ShowReal(v);
      LastExtended = v;
      HaveLast = true;
      if (shown == text) return SetValueOutcome::Unchanged;
      text = std::move(shown);
      break;
    }
  }
  return SetValueOutcome::Written;
}

bool TqvEditValue::GetValueStr(std::string_view text, void* value, size_t size) {
  const size_t needed = DataType == dtString ? 1 : ValueSizeOf(DataType);
  if (value == nullptr || size < needed) return false;
  text = CutText(text);
  auto* bytes = static_cast<uint8_t*>(value);
  // Text that is no number reads as 0 (both readers leave the value alone when they fail).
  int32_t whole = 0;
  long double real = 0;
  // Both readers run whatever the type; a reader that fails leaves its 0.
  ReadWholeNumber(text, whole);
  ReadDecimalFraction(text, real);
  switch (DataType) {
    case dtString: {
      const size_t len = text.size() < size - 1 ? text.size() : size - 1;
      bytes[0] = static_cast<uint8_t>(len);
      std::memcpy(bytes + 1, text.data(), len);
      break;
    }
    case dtInteger:
    case dtLongint:
      Store(value, whole);
      break;
    case dtWord:
      // Only the low bits survive: "70000" stores 4464, and "-1" stores 65535.
      Store(value, static_cast<uint16_t>(whole));
      break;
    case dtByte:
      // "300" stores 44, the low 8 bits.
      bytes[0] = static_cast<uint8_t>(whole);
      break;
    case dtChar: {
      const std::string_view trimmed = TrimBlanks(text);
      bytes[0] = trimmed.empty() ? 0 : static_cast<uint8_t>(trimmed.front());
      break;
    }
    case dtReal: {
      Real48 r{};
      if (!LongDoubleToReal48(real, r)) r = Real48{};
      Store(value, r);
      break;
    }
    case dtSingle:
      Store(value, std::fabs(real) <= FLT_MAX ? static_cast<float>(real) : 0.0f);
      break;
    case dtDouble:
      // Records the stored value so that a later SetValueStr of the same value, once HaveLast is
      // set, leaves the user's text alone.
      LastDouble = std::fabs(real) <= DBL_MAX ? static_cast<double>(real) : 0.0;
      Store(value, LastDouble);
      break;
    case dtExtended:
      LastExtended = real;
      Store(value, LongDoubleToExtended80(real));
      break;
  }
  return true;
}
