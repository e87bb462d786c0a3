/*
 * Parses 32-bit decimal integers, throwing EConvertError that quotes the whole original text.
 */
#include "base/convert.h"

#include <charconv>

std::string InvalidIntegerMessage(std::string_view text) {
  return "'" + std::string(text) + "' ist kein g\xFCltiger Integerwert";
}

int32_t StrToInt(std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const bool plus = !rest.empty() && rest.front() == '+';
  if (plus) rest.remove_prefix(1);
  // from_chars takes a minus but no plus, so the plus is stripped by hand, and "+-5" is refused
  // here.
  if (plus && !rest.empty() && rest.front() == '-')
    throw EConvertError(InvalidIntegerMessage(text));
  int32_t value = 0;
  const char* end = rest.data() + rest.size();
  auto [ptr, ec] = std::from_chars(rest.data(), end, value);
  // Trailing blanks, other leftovers or values beyond 32 bits all throw.
  if (rest.empty() || ec != std::errc() || ptr != end)
    throw EConvertError(InvalidIntegerMessage(text));
  return value;
}
