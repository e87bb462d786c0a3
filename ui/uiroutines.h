// The shared routines of the windows: the two message boxes and opening the program's own web
// pages.
#pragma once

#include <QString>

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
