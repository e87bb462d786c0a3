/*
 * Message language choice, blank padding to a width and DOS-to-Windows character mapping, each
 * done byte by byte.
 */
#include "app/uitext.h"

#include "engine/strconv.h"

#include <algorithm>

std::string_view LangText(std::string_view german, std::string_view english) {
  return Language == 1 ? german : english;
}

std::string PadRight(std::string_view s, int n) {
  // A negative n gives an empty string; n above 255 is capped at 255.
  const size_t len = static_cast<size_t>(std::clamp(n, 0, 255));
  std::string out(s.substr(0, len));
  out.resize(len, ' ');
  return out;
}

std::string DosToAnsi(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), DosCharToAnsi);
  return out;
}
