/*
 * Checks the colour helpers against fixed RGB values. ShiftColor moves each channel towards white
 * for a positive percent and towards black for a negative one. ColorToRGB turns the program's
 * named and system colours into plain RGB, and ContrastColor picks black or white for a
 * background.
 */
#include "app/colorscheme.h"

#include <gtest/gtest.h>

namespace {

// One shift: the colour, the signed percent, and the expected red, green and blue channels.
struct ShiftCase {
  TColor colour;
  double percent;
  int r, g, b;
};

TEST(ShiftColor, MovesTowardsWhiteOrBlack) {
  const ShiftCase cases[] = {
      {clBlack, 70, 178, 178, 178},
      {clNavy, 70, 178, 178, 217},
      {clWhite, -10, 230, 230, 230},
      {PanelColor, 60, 230, 237, 252},
      {PanelColor, -10, 130, 155, 216},
      {MainColor, 50, 191, 207, 231},
      {clWhite, 100, 255, 255, 255},
      {clWhite, -100, 0, 0, 0},
      {RGBColor(200, 100, 50), 100, 255, 255, 255},
  };
  for (const auto& c : cases) {
    const TColor s = ShiftColor(c.colour, c.percent);
    EXPECT_EQ(RGBColor(c.r, c.g, c.b), s) << std::hex << c.colour << " by " << c.percent;
    // Each result has its top byte zero, so it is a plain RGB value whatever colour went in.
    EXPECT_EQ(s & 0xFF000000u, 0u);
  }
}

TEST(ShiftColor, ZeroKeepsTheColourAndResolvesSystemColours) {
  for (TColor c : {MainColor, PanelColor, CaptionColor, clNavy, RGBColor(1, 2, 3)}) {
    EXPECT_EQ(ColorToRGB(c), ShiftColor(c, 0)) << std::hex << c;
  }
  // ListHeaderColor resolves to button face, 240 per channel, and shifting it by 50 % gives 247.
  EXPECT_EQ(RGBColor(0xF0, 0xF0, 0xF0), ShiftColor(ListHeaderColor, 0));
  // The sorted column's title: button face +50 %.
  EXPECT_EQ(RGBColor(247, 247, 247), ShiftColor(ListHeaderColor, 50));
}

TEST(ColorToRGB, StripsPaletteRequestsAndResolvesButtonFace) {
  EXPECT_EQ(RGBColor(0x7F, 0x9F, 0xCF), ColorToRGB(MainColor));
  EXPECT_EQ(RGBColor(0xC0, 0xD2, 0xF7), ColorToRGB(PanelColor));
  EXPECT_EQ(RGBColor(0xFF, 0xBF, 0x55), ColorToRGB(CaptionColor));
  EXPECT_EQ(RGBColor(0xFF, 0xDF, 0xAA), ColorToRGB(ButtonColor));
  EXPECT_EQ(RGBColor(0xF0, 0xF0, 0xF0), ColorToRGB(clBtnFace));
}

TEST(ContrastColor, SwitchesAt383) {
  // The channel sum decides: 127+128+127 = 382 gives white, and 128+128+127 = 383 gives black.
  EXPECT_EQ(clWhite, ContrastColor(RGBColor(127, 128, 127)));
  EXPECT_EQ(clBlack, ContrastColor(RGBColor(128, 128, 127)));
  EXPECT_EQ(clWhite, ContrastColor(ListCursorColor));
  EXPECT_EQ(clBlack, ContrastColor(CaptionColor));
  EXPECT_EQ(clBlack, ContrastColor(ListHeaderColor));
  EXPECT_EQ(clBlack, ContrastColor(MainColor));
  EXPECT_EQ(clBlack, ContrastColor(PanelColor));
}

}  // namespace
