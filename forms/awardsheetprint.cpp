#include "forms/awardsheetprint.h"

#include <QBuffer>
#include <QDir>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTextDocument>

#include "app/awardfiles.h"
#include "app/awardlistactions.h"
#include "base/userio.h"
#include "forms/formhelp.h"
#include "forms/logimportdialog.h"
#include "ui/controls.h"
#include "ui/uiroutines.h"
#include "userlog/sheetrows.h"

namespace {

// The page as a PDF (A4) at `path`, written whole or not at all: the bytes are made in memory and
// the file is renamed into place only once they are all on disk.
bool WriteSheetPdf(const QTextDocument& page, const QString& path, const QString& title) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return false;
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle(title);
    page.print(&writer);
  }  // the writer finishes the file when it goes
  QSaveFile file(path);
  return bytes.contains("%%EOF") && file.open(QIODevice::WriteOnly) &&
         file.write(bytes) == bytes.size() && file.commit();
}

// Without a printer: asks where the PDF goes and writes it there; its path, or empty when the
// user cancelled or it could not be written (the user is told).
QString SaveSheetPdf(QWidget* owner, const TRichEdit& page, int32_t number) {
  FileQuestion q;
  q.Title = QStringLiteral("Diplomantrag als PDF speichern");
  q.Filter = QStringLiteral("PDF-Dokument (*.pdf)");
  q.Folder = FileFolder::kSheet;
  q.HelpContext = kHelpAwardSheet;
  q.Save = true;
  q.Proposed = QStringLiteral("Diplomantrag-%1.pdf").arg(number);
  const QString path = AskProgramFile(owner, q);
  if (path.isEmpty()) return {};
  const QString shown = QDir::toNativeSeparators(path);
  if (!WriteSheetPdf(*page.document(), path, q.Proposed)) {
    ShowInfo(QString::fromUtf8("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(shown));
    return {};
  }
  ShowInfo(QString::fromUtf8("Der Diplomantrag wurde in die Datei \"%1\" geschrieben.").arg(shown));
  return path;
}

}  // namespace

QString PrintAwardSheet(QWidget* owner, AwardListPanel& list) {
  AwardRecord r;
  const int32_t ref = list.CurrentAwardRef();
  if (ref <= 0 || !Awards().ReadAward(ref, r)) {
    User().ShowInfo(kMsgRecordNotRead);
    return {};
  }
  std::string html;
  if (const LogResult made = AwardSheetWithLog(r, html); !made.Ok()) {
    ShowInfo(LogMessageText(made));
    return {};
  }
  TRichEdit page(nullptr, QStringLiteral("AntragText"));
  page.setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())));
  const int32_t number = r.GetInt(diplom::DipNr);
  if (QPrinterInfo::defaultPrinter().isNull()) return SaveSheetPdf(owner, page, number);
  return page.Print(QStringLiteral("Diplomantrag-%1").arg(number));
}
