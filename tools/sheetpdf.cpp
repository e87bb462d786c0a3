#include "tools/sheetpdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cerrno>

namespace {

// The sheet as the bytes of a PDF, printed by Qt into memory; empty when nothing came out.
QByteArray SheetPdfBytes(const std::string& html, const std::string& title) {
  // The printing needs an application object; without a display the offscreen platform serves.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  int argc = 1;
  char name[] = "diplomctl";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle(QString::fromStdString(title));
    QTextDocument doc;
    doc.setHtml(QString::fromStdString(html));
    doc.print(&writer);
  }  // the writer finishes the file when it goes
  return bytes.contains("%%EOF") ? bytes : QByteArray();
}

// Writes all bytes, a piece at a time where the file takes less; false on any failure.
bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Puts the bytes into the file at `path`: every write, the sync of a regular file and the close
// are checked. A regular file that could not be written whole is removed, so that no cut PDF is
// left to be taken for the sheet; a device or a pipe is only written to.
bool WriteWholeFile(const std::string& path, const QByteArray& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bool ok = WriteAll(fd, bytes);
  ok = ok && (!regular || fsync(fd) == 0);
  ok = close(fd) == 0 && ok;
  if (!ok && regular) unlink(path.c_str());
  return ok;
}

}  // namespace

bool WriteSheetPdf(const std::string& html, const std::string& path, const std::string& title) {
  const QByteArray bytes = SheetPdfBytes(html, title);
  return !bytes.isEmpty() && WriteWholeFile(path, bytes);
}
