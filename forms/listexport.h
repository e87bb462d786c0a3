// Export and printing of the result lists (the standings, an award's units): a CSV file where the
// user chooses, written whole as the program writes its text files, and a printed page (a PDF in
// the program folder when there is no printer) through the program's printing.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QWidget;
class TRichEdit;

// Asks where to write a CSV file, proposing `name`.csv; empty when the user cancelled.
QString AskCsvPath(QWidget* owner, const QString& name);
// Writes `csv` (UTF-8, lines ended by CR LF) to `path` through a synced temporary file; false,
// told to the user, when it could not be written (an old file of that name then stays).
bool SaveCsv(const QString& path, const std::string& csv);

// A table to print: a title, the column titles and the rows' cells.
struct PrintedList {
  QString Title;
  QString Note;  // a line under the title (figures, date)
  QStringList Columns;
  std::vector<QStringList> Rows;
};
// The table as a page of HTML (cells escaped).
QString PrintedListHtml(const PrintedList& table);
// Prints the table through `printer` (a hidden rich-text field of the form); returns the PDF
// written when there was no printer, else empty.
QString PrintList(TRichEdit* printer, const PrintedList& table);
