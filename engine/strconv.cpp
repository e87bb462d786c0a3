#include "engine/strconv.h"

#include <cstring>

namespace {

bool IsPictureChar(char c) {
  return c != '\0' && std::strchr("#@*$-+,.", c) != nullptr;
}
bool IsDigitPosition(char c) {
  return c == '#' || c == '@' || c == '*' || c == '$';
}
bool IsSeparator(char c) {
  return c == ',' || c == '.';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

void ShowOverflow(std::string_view picture, const NumberPicture& pic, bool negative, char* out) {
  for (int i = pic.FieldStart; i < pic.FieldEnd; ++i) {
    const char c = picture[i];
    if (IsDigitPosition(c)) out[i] = '*';
    if (c == '+') out[i] = negative ? '-' : '+';
    if (c == '-') out[i] = negative ? '-' : ' ';
  }
}

// The written number as it stands in the field's Width: the free room in front is filled with the
// fill character, then the currency sign takes the last free place and a floating minus the one
// before it (or the last one when there is no currency sign).
int LayOutNumber(const NumberPicture& pic, bool floatingMinus, std::string_view absText,
                 char* num) {
  const int width = pic.Width();
  const int firstDigit = width - static_cast<int>(absText.size());
  std::memset(num, pic.Fill, static_cast<size_t>(firstDigit));
  std::memcpy(num + firstDigit, absText.data(), absText.size());
  int slot = firstDigit - 1;
  if (pic.Currency) num[slot--] = '$';
  if (floatingMinus) num[slot] = '-';
  return firstDigit;
}

// |value| in decimal, followed by as many zero decimals as asked for (a whole number has no
// others). Returns the length written; `out` takes up to 11 + 1 + decimals characters.
int WriteMagnitude(int32_t value, int decimals, char* out) {
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  char reversed[16];
  int nd = 0;
  do {
    reversed[nd++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  int len = 0;
  while (nd > 0) out[len++] = reversed[--nd];
  if (decimals > 0) {
    out[len++] = '.';
    for (int k = 0; k < decimals; ++k) out[len++] = '0';
  }
  return len;
}

}  // namespace

NumberPicture ScanNumberPicture(std::string_view picture) {
  NumberPicture pic;
  const int n = static_cast<int>(picture.size());
  int i = 0;
  while (i < n && !IsPictureChar(picture[i])) ++i;
  if (i == n) return pic;
  pic.FieldStart = i;
  for (; i < n && IsPictureChar(picture[i]); ++i) {
    const char c = picture[i];
    if (c == '*') pic.Fill = '*';
    if (c == '@') {
      pic.Fill = '0';
      pic.Currency = false;
    }
    if (c == '$') pic.Currency = true;
    if (c == '+' || c == '-') pic.HasSignPosition = true;
    if (IsSeparator(c)) pic.DecimalPos = i;
    if (IsDigitPosition(c)) ++pic.DigitPositions;
  }
  pic.FieldEnd = i;
  for (int k = pic.DecimalPos + 1; pic.DecimalPos >= 0 && k < pic.FieldEnd; ++k) {
    if (IsDigitPosition(picture[k])) ++pic.DecimalPlaces;
  }
  return pic;
}

void MergeNumberPicture(std::string_view picture, const NumberPicture& pic, bool negative,
                        std::string_view absText, char* out) {
  std::memcpy(out, picture.data(), picture.size());
  if (pic.FieldStart < 0) return;

  const int width = pic.Width();
  const int len = static_cast<int>(absText.size());
  // With "*" or "@" fill and no sign position a negative value is shown without its sign.
  const bool floatingMinus = negative && !pic.HasSignPosition && pic.Fill == ' ';
  const int reserved = (pic.Currency ? 1 : 0) + (floatingMinus ? 1 : 0);
  if (len == 0 || len > width || width - len < reserved) {
    ShowOverflow(picture, pic, negative, out);
    return;
  }

  char num[512];
  const int firstDigit = LayOutNumber(pic, floatingMinus, absText, num);
  // Right to left: j is the next character of the laid-out number still to be placed.
  int j = width - 1;
  for (int i = pic.FieldEnd - 1; i >= pic.FieldStart; --i) {
    const char c = picture[i];
    if (j >= 0 && num[j] == '.') --j;  // the picture carries the decimal character itself
    if (c == '+') {
      out[i] = negative ? '-' : '+';
    } else if (c == '-') {
      out[i] = negative ? '-' : ' ';
    } else if (IsSeparator(c) && (i >= pic.DecimalPos || (j >= firstDigit && IsDigit(num[j])))) {
      out[i] = c;
    } else {
      // A digit position, or a separator left of the number's first digit, which is filled like
      // one so that no stray "," stands in front of the number.
      out[i] = j >= 0 ? num[j--] : pic.Fill;
    }
  }
}

ShortStr FormatNumberPicture(std::string_view picture, int32_t value) {
  // The "." behind the picture is the decimal point of a field that reaches the picture's end. A
  // full picture still gets it here, so that its last character is not lost with the ".".
  char work[kShortStrMax + 1];
  const size_t n = picture.size() > kShortStrMax ? kShortStrMax : picture.size();
  std::memcpy(work, picture.data(), n);
  work[n] = '.';
  const std::string_view pictureWithPoint(work, n + 1);
  const NumberPicture pic = ScanNumberPicture(pictureWithPoint);

  char absText[16 + kShortStrMax];
  const int len = WriteMagnitude(value, pic.DecimalPlaces, absText);
  char out[kShortStrMax + 1];
  MergeNumberPicture(pictureWithPoint, pic, value < 0, std::string_view(absText, len), out);
  return ShortStr(std::string_view(out, n));
}

ShortStr StripBlanks(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && (s[begin] == ' ' || s[begin] == '\0')) ++begin;
  while (end > begin && s[end - 1] == ' ') --end;
  return ShortStr(s.substr(begin, end - begin));
}

ShortStr KeyUpcase(std::string_view s) {
  ShortStr result(s);
  for (int i = 0; i < result.Len; ++i) result.Chars[i] = KeyUpcaseChar(result.Chars[i]);
  return result;
}

ShortStr EnsureTrailingBackslash(std::string_view path) {
  ShortStr result(path);
  if (result.Len == 0) return result;
  const char last = result.Chars[result.Len - 1];
  if (last == '\0' || last == ':' || last == '/' || last == '\\') return result;
  result.Append('/');
  return result;
}

char DosCharToAnsi(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x81:
      return '\xFC';  // ü
    case 0x84:
      return '\xE4';  // ä
    case 0x8E:
      return '\xC4';  // Ä
    case 0x94:
      return '\xF6';  // ö
    case 0x99:
      return '\xD6';  // Ö
    case 0x9A:
      return '\xDC';  // Ü
    case 0xE1:
      return '\xDF';  // ß
    case 0xFB:
      return 'Y';
    default:
      return c;
  }
}
