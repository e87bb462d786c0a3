// Conversions of short strings: whole numbers through a number picture, blank stripping, the
// upper-casing that decides the order of text keys, and the trailing separator of a folder path.
// All texts are Windows-1252 bytes; results are short strings (at most 255 characters).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/shortstr.h"

// ---- Number pictures ----------------------------------------------------------------------------
//
// A number picture is a text with one numeric field: the first run of the characters "#@*$-+,.".
// Inside it "#", "@", "*" and "$" are digit positions, "+" and "-" sign positions, and the last ","
// or "." is the decimal point. "*" makes "*" the fill character, "@" makes it "0" (the last of them
// counts) and switches the floating currency sign off, which "$" switches on. Everything outside
// the field is copied unchanged.

struct NumberPicture {
  int FieldStart = -1;  // first character of the numeric field; -1 when the picture has none
  int FieldEnd = -1;    // one past its last character
  int DecimalPos = -1;  // the decimal point of the field, -1 when it has none
  int DigitPositions = 0;
  int DecimalPlaces = 0;  // digit positions right of the decimal point
  bool HasSignPosition = false;
  bool Currency = false;
  char Fill = ' ';

  // Room for the absolute value written with DecimalPlaces decimals.
  int Width() const { return DigitPositions + (DecimalPlaces > 0 ? 1 : 0); }
};

// The picture may be up to 256 characters long (a full short string plus the "." that the whole
// number form appends).
NumberPicture ScanNumberPicture(std::string_view picture);

// Fills the numeric field of `picture` into `out` (picture.size() characters, no terminator).
// `absText` is the absolute value written with exactly pic.DecimalPlaces decimals and "." as its
// decimal point; an empty `absText` stands for a value that cannot be written at all. A value that
// does not fit shows "*" in every digit position.
void MergeNumberPicture(std::string_view picture, const NumberPicture& pic, bool negative,
                        std::string_view absText, char* out);

// The picture (cut to 255 characters) with its numeric field showing Value as a whole number. The
// picture is read with a "." behind its last character, so a field that reaches the end of the
// picture has no decimal places and its "," and "." are thousands separators; that "." is not part
// of the result. FormatNumberPicture("#,###", 1234) is "1,234"; "###" with 1234 gives "***".
ShortStr FormatNumberPicture(std::string_view picture, int32_t value);

// ---- Texts --------------------------------------------------------------------------------------

// S without trailing blanks and without leading blanks and NUL characters.
ShortStr StripBlanks(std::string_view s);

// Upper-casing for text keys: a..z and, in code page 1252, ä, ö, ü become A..Z, Ä, Ö, Ü. Every
// other byte stays as it is (ß, é and the like too), so key order does not depend on any locale.
ShortStr KeyUpcase(std::string_view s);
// The same for one character.
inline char KeyUpcaseChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // In code page 1252 Ä, Ö, Ü lie exactly 0x20 below ä, ö, ü, as A..Z below a..z.
  if ((u >= 'a' && u <= 'z') || u == 0xE4 || u == 0xF6 || u == 0xFC)
    return static_cast<char>(u - 0x20);
  return c;
}

// A character of a DOS (code page 437/850) text as Windows-1252: the umlauts and sharp s; 0xFB
// becomes "Y". Every other byte stays.
char DosCharToAnsi(char c);

// The folder path with its separator at the end, "/" on this platform. A path that is empty or
// already ends in NUL, ":", "/" or "\" is returned unchanged, and so is one that is full.
ShortStr EnsureTrailingBackslash(std::string_view path);
