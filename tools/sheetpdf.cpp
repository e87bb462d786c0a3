#include "tools/sheetpdf.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

bool WriteSheetPdf(const std::string& html, const std::string& path, const std::string& title) {
  // The printing needs an application object; without a display the offscreen platform serves.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  int argc = 1;
  char name[] = "diplomctl";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setDocName(QString::fromStdString(title));
  QTextDocument doc;
  doc.setHtml(QString::fromStdString(html));
  doc.print(&printer);
  const QFileInfo written(QString::fromStdString(path));
  return written.exists() && written.size() > 0;
}
