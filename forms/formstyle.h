// The windows' look: the program's colour scheme and the routines that apply it to dialogs and to
// the owner-drawn popup items.
#pragma once

#include <QFont>
#include <QPainter>

#include "app/colorscheme.h"

class QWidget;
class TMenuItem;

// The main window's font as it was designed: 8 point "MS Sans Serif". Where that face is not
// installed (it never is here), the metric twin of Arial stands in at the same size: its text
// widths come close to the ones the window's fixed pixel widths were made for, where the
// system's general substitute (a wider face) cuts texts such as the sort box's orders.
QFont DesignWindowFont();

// Colours a dialog: the form itself, then its panels, caption label and flat buttons at any depth,
// found by their exact object names.
void StyleForm(QWidget* form);

// Popup item size: 19 high, the caption's width in Arial 9 plus 20 wide, at least 120.
void MeasureMenuItem(TMenuItem* item, QPainter& canvas, int& width, int& height);

// Popup item painting in the list's colours; a selected item in the caption colour.
void DrawMenuItem(TMenuItem* item, QPainter& canvas, const QRect& rect, bool selected);
