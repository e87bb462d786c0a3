// Windows-1252, the character set of every stored text, against Unicode code points.
#pragma once

#include <string>
#include <string_view>

// The Unicode code point of a Windows-1252 byte.
char32_t AnsiToUnicode(unsigned char b);

// The Windows-1252 byte of a code point, or -1 when the character set has none.
int UnicodeToAnsi(char32_t u);

// Whole texts between Windows-1252 and UTF-8; characters the code page lacks become "?".
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
