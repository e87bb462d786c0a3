// The shared routines of the windows: dialog styling by panel names, the owner drawing of popup
// items, the two message boxes and opening the program's own web pages.
#pragma once

#include <QPainter>
#include <QString>

class QWidget;
class TMenuItem;

// Colours a dialog: the form itself, then its panels, caption label and flat buttons at any depth,
// found by their exact object names.
void StyleForm(QWidget* form);

// Popup item size: 19 high, the caption's width in Arial 9 plus 20 wide, at least 120.
void MeasureMenuItem(TMenuItem* item, QPainter& canvas, int& width, int& height);

// Popup item painting in the list's colours; a selected item in the caption colour.
void DrawMenuItem(TMenuItem* item, QPainter& canvas, const QRect& rect, bool selected);

// Confirmation box ("Bestätigung", "&Ja", "&Nein"); true when the user answers Yes.
bool AskYesNo(const QString& text);

// Information box ("Information", "OK").
void ShowInfo(const QString& text);

// The program's own web pages: the product's page and the award-list publisher's page.
extern const char* const ProductAddress;
extern const char* const PublisherAddress;

// Opens one of the program's own web pages in the system's browser. Any other address is
// refused (false), so that no text from outside can make the desktop open files or programs.
bool OpenLink(const QString& address);
