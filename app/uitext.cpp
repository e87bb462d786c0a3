#include "uitext.h"

#include <algorithm>

std::string_view LangText(std::string_view german, std::string_view english) {
  return Language == 1 ? german : english;
}

std::string PadRight(std::string_view s, int n) {
  const size_t len = static_cast<size_t>(std::clamp(n, 0, 255));
  std::string out(s.substr(0, len));
  out.resize(len, ' ');
  return out;
}

namespace {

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

}  // namespace

std::string DosToAnsi(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), DosCharToAnsi);
  return out;
}
