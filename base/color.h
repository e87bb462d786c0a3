// The colour type that windows, the list panel and the platform layer share, with its rules.
// Colours are 32-bit platform colour values laid out as 00BBGGRR. A high byte 0x80 names a system
// colour (its low byte is the system colour index); a high byte 0x02 asks for the nearest palette
// colour, which on a true-colour screen is the colour itself.
#pragma once

#include <cstdint>

using TColor = uint32_t;

constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clSilver = 0x00C0C0C0;
constexpr TColor clNavy = 0x00800000;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBtnHighlight = 0x80000014;

// Builds a colour value from its red, green and blue parts.
constexpr TColor RGBColor(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(TColor c) {
  return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(TColor c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(TColor c) {
  return static_cast<int>((c >> 16) & 0xFF);
}

// The plain RGB value (high byte 0) of a colour: system colours are looked up, palette requests
// are stripped. The button face is F0F0F0, the button highlight white.
TColor ColorToRGB(TColor c);

// Moves a colour towards white (percent >= 0) or black (percent < 0).
TColor ShiftColor(TColor c, double percent);

// White for a dark background, black for a light one.
TColor ContrastColor(TColor c);
