// Qt's own texts in German: the dialogs and menus Qt draws itself (the file dialog, the print
// dialog, the line edits' context menu) speak the program's language. The program's own texts
// are German already and need no translation.
#pragma once

class QCoreApplication;

// Installs Qt's German translation (qtbase_de from Qt's translations folder, Debian package
// qt6-translations-l10n) into the application. False when it is not installed: Qt's dialogs then
// stay English, the program runs on. Dates in Qt's dialogs (the file dialog's "Änderungsdatum")
// follow the desktop's locale (LANG), as in every other program there.
bool LoadQtGermanTexts(QCoreApplication& app);
