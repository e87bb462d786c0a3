/*
 * Converts colours and Windows-1252 text between the program's types and Qt's, one byte or
 * character at a time.
 */
#include "ui/qtbridge.h"

#include "base/cp1252.h"

QColor ToQColor(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

TColor FromQColor(const QColor& c) {
  return RGBColor(c.red(), c.green(), c.blue());
}

QString FromAnsi(std::string_view s) {
  QString out;
  out.reserve(static_cast<qsizetype>(s.size()));
  for (char ch : s)
    out.append(QChar(static_cast<char16_t>(AnsiToUnicode(static_cast<unsigned char>(ch)))));
  return out;
}

std::string ToAnsi(const QString& s) {
  std::string out;
  out.reserve(static_cast<size_t>(s.size()));
  // toUcs4 joins surrogate pairs, so a character outside the basic plane also becomes a single
  // '?'.
  for (char32_t u : s.toUcs4()) {
    const int b = UnicodeToAnsi(u);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}
