// The characters of the log files as both of their readers (app/adif.cpp, app/adifxml.cpp) see
// them.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace adifchars {

inline char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string Uppered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A control character that has no place in a log file (binary junk).
inline bool IsJunk(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && !IsSpace(c)) || u == 0x7F;
}

}  // namespace adifchars
