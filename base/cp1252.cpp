/*
 * Maps single Windows-1252 bytes to and from Unicode code points through one 32-entry table for
 * 0x80..0x9F, and builds whole-text UTF-8 conversion on top, one character at a time.
 */
#include "base/cp1252.h"

namespace {

// Unicode of the bytes 0x80..0x9F; 0 marks the five bytes that Windows-1252 leaves undefined,
// which are kept as the C1 control character of the same number.
constexpr char32_t kHighTable[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

}  // namespace

char32_t AnsiToUnicode(unsigned char b) {
  // Outside 0x80..0x9F the byte value equals its code point.
  if (b < 0x80 || b >= 0xA0) return b;
  const char32_t u = kHighTable[b - 0x80];
  return u != 0 ? u : b;
}

int UnicodeToAnsi(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
  for (int i = 0; i < 32; ++i) {
    if (kHighTable[i] == u) return 0x80 + i;
  }
  // An undefined byte's own C1 code point maps back to that byte, so undefined bytes survive a
  // round trip.
  if (u >= 0x80 && u < 0xA0 && kHighTable[u - 0x80] == 0) return static_cast<int>(u);
  return -1;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  for (const char c : ansi) {
    const char32_t u = AnsiToUnicode(static_cast<unsigned char>(c));
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // Sequence length from the lead byte; a stray continuation or invalid lead byte counts as one
    // byte.
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // The mask keeps 5, 4 or 3 payload bits; "ü" as C3 BC gives 0x03, then (0x03 << 6) | 0x3C =
    // 0xFC.
    char32_t u = n == 1 ? b : b & (0x3F >> (n - 1));
    // A sequence cut off at the end uses only the bytes present.
    for (int k = 1; k < n && i + k < utf8.size(); ++k) u = (u << 6) | (utf8[i + k] & 0x3F);
    const int a = UnicodeToAnsi(u);
    out += a < 0 ? '?' : static_cast<char>(a);
    i += static_cast<size_t>(n);
  }
  return out;
}
