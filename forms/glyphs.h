// The pictures of the main window's buttons, drawn by the program itself.
#pragma once

#include <QPixmap>

enum class ButtonGlyphKind { New, Change, Delete, Search, Import, Close, Help };

// A 24 x 24 picture with a see-through background.
QPixmap ButtonGlyph(ButtonGlyphKind kind);
