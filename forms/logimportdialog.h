// Reading a logger's file into the user's log from the window: the file is asked for, read with
// the progress in the main window's progress bar, and the user is told what it brought. Reached
// from the list's popup menu.
#pragma once

#include <QString>

#include "userlog/logimport.h"
#include "userlog/logresult.h"

class QWidget;

inline constexpr const char* kLogImportMenuText = "Logbuch einlesen (ADIF)";

// A failed step of the user's log as the window tells it: a German sentence.
QString LogMessageText(const LogResult& result);

// What the user is told after an import of the file at `path`.
QString LogImportResultText(const QString& path, const LogImportSummary& s);

// Asks for a log file (.adi, .adx) and imports it; the result is told. False when no file was
// chosen.
bool ImportLogFromWindow(QWidget* owner);
