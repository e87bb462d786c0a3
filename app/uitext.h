// Text routines shared by the windows and the list: the message language, blank padding and the
// conversion of DOS umlauts. All strings are Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The message language: 1 = German, any other value English. The program has no settings, so the
// language is fixed.
constexpr uint8_t Language = 1;

// The text of the current language from a (German, English) pair.
// Test seam: the program calls it nowhere; its texts are German.
std::string_view LangText(std::string_view german, std::string_view english);

// S cut to n characters, or filled with blanks up to n. n is a short-string length (0..255).
std::string PadRight(std::string_view s, int n);

// The DOS code-page umlauts and sharp s turned into their Windows-1252 characters (0xFB becomes
// "Y"); every other byte stays.
std::string DosToAnsi(std::string_view s);
