// The pictures of the main window's buttons, drawn by the program itself.
#pragma once

#include <QIcon>
#include <QSize>

enum class ButtonGlyphKind { New, Change, Delete, Search, Import, Close, Help, Standings };

// The size the glyphs are designed for, in points.
inline constexpr QSize kButtonGlyphSize{24, 24};

// A picture with a see-through background, drawn anew as lines and shapes for every size and
// screen scale it is asked for (sharp at twice the size as at its own).
QIcon ButtonGlyph(ButtonGlyphKind kind);
