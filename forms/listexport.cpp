/*
 * Turns result lists into a CSV file or a printed page. SaveCsv splits the text into lines, hands
 * them to the program's line writer and tells the user when the write fails. PrintList renders the
 * table as simple HTML into a rich-text field and lets that field print it.
 */
#include "forms/listexport.h"

#include <QDir>
#include <QFileDialog>

#include "app/textlines.h"
#include "ui/controls.h"
#include "ui/uiroutines.h"

QString AskCsvPath(QWidget* owner, const QString& name) {
  // The proposed file lies in the current working directory, and Qt's own dialog is used instead
  // of the platform's.
  return QFileDialog::getSaveFileName(owner, QStringLiteral("Liste exportieren"),
                                      QDir::current().absoluteFilePath(name + ".csv"),
                                      QStringLiteral("CSV-Datei (*.csv);;Alle Dateien (*)"),
                                      nullptr, QFileDialog::DontUseNativeDialog);
}

bool SaveCsv(const QString& path, const std::string& csv) {
  // SaveLines ends every line with CR LF itself: the text is handed over without them.
  TextLines lines = SplitTextLines(csv);
  // An empty last element, left by a trailing line break, is dropped so the file does not end with
  // a blank line.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (SaveLines(path.toStdString(), lines)) return true;
  ShowInfo(QString::fromUtf8("Die Datei \"%1\" konnte nicht geschrieben werden.")
               .arg(QDir::toNativeSeparators(path)));
  return false;
}

QString PrintedListHtml(const PrintedList& table) {
  // Title, note and every cell are escaped, so characters such as < or & in a call or note show as
  // text and do not break the table.
  QString html = QStringLiteral("<html><body><h3>%1</h3>").arg(table.Title.toHtmlEscaped());
  if (!table.Note.isEmpty()) html += QStringLiteral("<p>%1</p>").arg(table.Note.toHtmlEscaped());
  html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
  for (const QString& c : table.Columns) html += "<th>" + c.toHtmlEscaped() + "</th>";
  html += "</tr>";
  for (const QStringList& row : table.Rows) {
    html += "<tr>";
    for (const QString& cell : row) html += "<td>" + cell.toHtmlEscaped() + "</td>";
    html += "</tr>";
  }
  return html + "</table></body></html>";
}

QString PrintList(TRichEdit* printer, const PrintedList& table) {
  printer->setHtml(PrintedListHtml(table));
  return printer->Print(table.Title);
}
