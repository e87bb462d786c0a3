// Printing of the rich-text field: the default printer, or a PDF file when there is no printer.
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include "ui/controls.h"
#include "ui/uiroutines.h"

namespace {

// The PDF that stands in for the printer: beside the loaded file, with its base name.
QString PdfFallbackPath(const QString& loadedFile, const QString& title) {
  if (loadedFile.isEmpty())
    return QDir::current().absoluteFilePath(QFileInfo(title).completeBaseName() + ".pdf");
  const QFileInfo info(loadedFile);
  return info.absoluteDir().absoluteFilePath(info.completeBaseName() + ".pdf");
}

}  // namespace

QString TRichEdit::Print(const QString& title) {
  const QPrinterInfo installed = QPrinterInfo::defaultPrinter();
  if (!installed.isNull()) {
    QPrinter printer(installed, QPrinter::HighResolution);
    printer.setDocName(title);
    document()->print(&printer);
    return {};
  }
  const QString pdf = PdfFallbackPath(loadedFile_, title);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setDocName(title);
  document()->print(&printer);
  ShowInfo(
      QStringLiteral(
          "Es ist kein Drucker eingerichtet. Das Dokument wurde in die Datei \"%1\" geschrieben.")
          .arg(QDir::toNativeSeparators(pdf)));
  return pdf;
}
