// Reading a logger's file into the user's log from the window: the file is asked for, read with
// the progress in the main window's progress bar, and the user is told what it brought. Reached
// from the list's popup menu.
#pragma once

#include <QString>

#include "forms/filefolders.h"
#include "userlog/logimport.h"
#include "userlog/logresult.h"

class QWidget;

inline constexpr const char* kLogImportMenuText = "Logbuch einlesen (ADIF)";

// A failed step of the user's log as the window tells it: a German sentence.
QString LogMessageText(const LogResult& result);

// What the user is told after an import of the file at `path`.
QString LogImportResultText(const QString& path, const LogImportSummary& s);

// A file the program asks the user for: to read (a log) or to write (a sheet), in the folder last
// used for that kind, with F1 and a Hilfe button showing the help page of the subject.
struct FileQuestion {
  QString Title;
  QString Filter;
  FileFolder Folder = FileFolder::kLog;
  int HelpContext = 0;
  bool Save = false;
  QString Proposed;  // the name proposed when saving
};

// Qt's file dialog (German, the same on every desktop) for the question; the chosen file, or empty
// when the user cancelled. The chosen file's folder is remembered for the next question.
QString AskProgramFile(QWidget* owner, const FileQuestion& question);

// Asks for a log file (.adi, .adx) and imports it; the result is told. False when no file was
// chosen.
bool ImportLogFromWindow(QWidget* owner);
