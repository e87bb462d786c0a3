// ShortStr: a string of at most 255 bytes (Windows-1252) with its length byte in front, the form in
// which record fields, lines and the results of the conversion routines are kept. The layout is the
// stored one: one length byte followed by the characters. Text that does not fit is cut.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

constexpr int kShortStrMax = 255;

struct ShortStr {
  uint8_t Len = 0;
  char Chars[kShortStrMax] = {};

  ShortStr() = default;
  explicit ShortStr(std::string_view s) { Assign(s); }

  void Assign(std::string_view s) {
    Len = static_cast<uint8_t>(s.size() > kShortStrMax ? kShortStrMax : s.size());
    std::memcpy(Chars, s.data(), Len);
  }
  // Appends c unless the string is full; returns whether it fitted.
  bool Append(char c) {
    if (Len >= kShortStrMax) return false;
    Chars[Len++] = c;
    return true;
  }
  int Length() const { return Len; }
  std::string_view View() const { return {Chars, Len}; }
};

static_assert(sizeof(ShortStr) == 256, "a short string is a length byte and 255 characters");

inline bool operator==(const ShortStr& a, std::string_view b) {
  return a.View() == b;
}
