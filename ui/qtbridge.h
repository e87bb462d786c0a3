// The crossing between the program's values and Qt's: platform colours to QColor and
// Windows-1252 text to and from QString. Every stored text is Windows-1252; it becomes Unicode
// only here, on its way into a widget.
#pragma once

#include <QColor>
#include <QString>
#include <string>
#include <string_view>

#include "base/color.h"

// The QColor of a platform colour (system colours resolved).
QColor ToQColor(TColor c);

// The platform colour (00BBGGRR) of a QColor.
TColor FromQColor(const QColor& c);

// Windows-1252 bytes as a QString.
QString FromAnsi(std::string_view s);

// A QString as Windows-1252 bytes; characters the character set lacks become "?".
std::string ToAnsi(const QString& s);
