#include "base/color.h"

#include <cmath>

namespace {

// The system colours that the program's windows use, by their index.
TColor SystemColor(int index) {
  switch (index) {
    case 0x0F:  // button face
      return RGBColor(0xF0, 0xF0, 0xF0);
    case 0x14:  // button highlight
      return clWhite;
    case 0x10:  // button shadow
      return RGBColor(0xA0, 0xA0, 0xA0);
    case 0x12:  // button text
      return clBlack;
    default:
      return clBlack;
  }
}

// One colour part moved by the amount a (0..255) towards t; for a shift towards black the result
// is darkened once more in proportion to the part's old value.
int ShiftPart(int c, int t, int a) {
  const int shifted = static_cast<int>(std::nearbyint(c + (t - c) / 255.0 * a));
  if (t == 255) return shifted;
  return shifted * c / 255;
}

}  // namespace

TColor ColorToRGB(TColor c) {
  if ((c & 0xFF000000u) == 0x80000000u) return SystemColor(static_cast<int>(c & 0xFF));
  return c & 0x00FFFFFFu;
}

TColor ShiftColor(TColor c, double percent) {
  const TColor rgb = ColorToRGB(c);
  const int target = percent >= 0 ? 255 : 0;
  const int amount = static_cast<int>(std::trunc(std::fabs(percent) * 255.0 / 100.0));
  return RGBColor(ShiftPart(RedOf(rgb), target, amount), ShiftPart(GreenOf(rgb), target, amount),
                  ShiftPart(BlueOf(rgb), target, amount));
}

TColor ContrastColor(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return RedOf(rgb) + GreenOf(rgb) + BlueOf(rgb) < 383 ? clWhite : clBlack;
}
