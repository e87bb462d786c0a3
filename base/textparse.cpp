/*
 * Trims blank-padded fields and reads them as 32-bit whole numbers without exceptions.
 */
#include "base/textparse.h"

#include <cstdint>

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool ParseWholeNumber(std::string_view field, long& value) {
  std::string_view t = TrimBlanks(field);
  // value stays 0 on failure and for a blank field, which counts as valid.
  value = 0;
  if (t.empty()) return true;
  bool negative = false;
  if (t.front() == '-' || t.front() == '+') {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  // A lone sign fails; at most ten digits, so long long cannot overflow before the range check.
  if (t.empty() || t.size() > 10) return false;
  long long v = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<long>(v);
  return true;
}
