// The folders the program's file dialogs open in: each kind of file remembers the folder the user
// last took one from (or put one into). The first time, the home folder: the logger's export and
// a sheet to mail lie where the user keeps documents, not in the program folder.
//
// The folders are kept in the user's settings (QSettings, ~/.config/diplome/diplome.conf), not in
// a file of the program folder: a folder is a preference of the desktop the user sits at, meant
// for every program folder (diplome --dir), and a program folder copied to another machine must
// not carry paths that do not exist there. Losing it costs one walk through the dialog, so it
// needs none of the care the data files get.
#pragma once

#include <QString>

class QFileDialog;

enum class FileFolder {
  kLog,    // the logger's files read into the log
  kSheet,  // the application sheets written as PDF
};

// The folder the dialog for that kind opens in: the last one used if it still exists, else home.
QString LastFolder(FileFolder kind);

// Remembers the folder of the file the user chose.
void RememberFolder(FileFolder kind, const QString& chosenFile);
