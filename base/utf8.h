// The few facts about UTF-8 that text cut to a byte count needs.
#pragma once

#include <cstddef>
#include <string_view>

// A byte that continues a character (10xxxxxx), never the first byte of one.
inline bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest beginning of `s` of at most `max` bytes that does not end inside a character.
inline std::string_view Utf8Prefix(std::string_view s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  while (n > 0 && IsUtf8Continuation(s[n])) --n;
  return s.substr(0, n);
}
