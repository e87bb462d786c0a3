/*
 * Turns log results into German messages and asks the user for program files. AskProgramFile runs
 * Qt's file dialog in the folder remembered for the question's kind. It adds a Hilfe button and F1
 * tied to the question's help context, and remembers the chosen file's folder. ImportLogFromWindow
 * asks for an ADIF file this way, imports it and shows the summary built by LogImportResultText.
 */
#include "forms/logimportdialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QShortcut>

#include "forms/formhelp.h"
#include "ui/uiroutines.h"
#include "userlog/qsofile.h"

QString LogMessageText(const LogResult& result) {
  const std::string text = LogText(result, LogLanguage::kGerman);
  QString sentence = QString::fromUtf8(text.data(), qsizetype(text.size()));
  // The first letter is raised and a full stop added so the text stands as a sentence; an empty
  // text gives just ".".
  if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
  return sentence + QLatin1Char('.');
}

namespace {

// The records skipped, the first kShownSkipped of them with line and reason.
constexpr size_t kShownSkipped = 20;

QString SkippedText(const std::vector<LogResult>& skipped) {
  if (skipped.empty()) return {};
  QString text = QString::fromUtf8("\n%1 Datensätze wurden übersprungen:").arg(skipped.size());
  // Example: 25 skipped records list the first 20 and end with "… und 5 weitere.".
  for (size_t i = 0; i < skipped.size() && i < kShownSkipped; ++i) {
    text += QLatin1Char('\n') + LogMessageText(skipped[i]);
  }
  if (skipped.size() > kShownSkipped) {
    text += QString::fromUtf8("\n… und %1 weitere.").arg(skipped.size() - kShownSkipped);
  }
  return text;
}

}  // namespace

QString LogImportResultText(const QString& path, const LogImportSummary& s) {
  const QString file = QFileInfo(path).fileName();
  if (!s.Parsed) {
    // A copy is given just the file name, so the message names the file without its folder.
    LogResult shown = s.Result;
    shown.File = file.toStdString();
    const QString why = LogMessageText(shown);
    // For an unreadable file, the note that nothing was read in is left off.
    return shown.Error == LogError::kFileUnreadable
               ? why
               : why + QString::fromUtf8("\nEs wurde nichts eingelesen.");
  }
  const StoreCounts& c = s.Stored;
  QString text = QString::fromUtf8(
                     "%1: %2 QSOs gelesen, %3 neu im Logbuch, %4 ergänzt, %5 neu bestätigt, %6 "
                     "waren schon da, %7 Datensätze übersprungen.")
                     .arg(file)
                     .arg(s.Records)
                     .arg(c.Added)
                     .arg(c.Merged)
                     .arg(c.Confirmed)
                     .arg(c.AlreadyThere)
                     .arg(s.Skipped.size());
  if (c.Differing > 0) {
    text += QString::fromUtf8("\n%1 Werte weichen vom Logbuch ab; die des Logbuchs bleiben.")
                .arg(c.Differing);
  }
  text += SkippedText(s.Skipped);
  // A result that is not ok after parsing is added as the last line.
  if (!s.Result.Ok()) text += QLatin1Char('\n') + LogMessageText(s.Result);
  return text;
}

QString AskProgramFile(QWidget* owner, const FileQuestion& q) {
  QFileDialog dialog(owner, q.Title, LastFolder(q.Folder), q.Filter);
  // Qt's own dialog on every desktop: it speaks German with Qt's texts, and F1 can reach it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(q.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(q.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (q.Save) {
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // pdf is appended when the typed name has no suffix, and the proposed name is preselected.
    dialog.selectFile(q.Proposed);
  }
  // A Hilfe button beside the dialog's own ones, and F1, as in the program's dialogs.
  if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
    QPushButton* hilfe = box->addButton(QDialogButtonBox::Help);
    hilfe->setText(QStringLiteral("Hilfe"));
    QObject::connect(hilfe, &QPushButton::clicked, &dialog,
                     [context = q.HelpContext] { ShowFormHelp(context); });
  }
  // The shortcut is a child of the dialog and is destroyed with it.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), &dialog);
  QObject::connect(help, &QShortcut::activated, &dialog,
                   [context = q.HelpContext] { ShowFormHelp(context); });
  // A cancelled dialog, or an accepted one without a file, returns empty and leaves the remembered
  // folder as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().constFirst();
  RememberFolder(q.Folder, path);
  return path;
}

bool ImportLogFromWindow(QWidget* owner) {
  FileQuestion q;
  q.Title = QStringLiteral("Logbuch einlesen");
  q.Filter = QStringLiteral("ADIF-Logbuch (*.adi *.adx *.ADI *.ADX);;Alle Dateien (*)");
  q.Folder = FileFolder::kLog;
  q.HelpContext = kHelpLog;
  const QString path = AskProgramFile(owner, q);
  if (path.isEmpty()) return false;
  const LogImportSummary s = ImportLog(path.toStdString());
  ShowInfo(LogImportResultText(path, s));
  return true;
}
