#include "forms/logimportdialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "ui/uiroutines.h"
#include "userlog/qsofile.h"

QString LogMessageText(const LogResult& result) {
  const std::string text = LogText(result, LogLanguage::kGerman);
  QString sentence = QString::fromUtf8(text.data(), qsizetype(text.size()));
  if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
  return sentence + QLatin1Char('.');
}

namespace {

// The records skipped, the first kShownSkipped of them with line and reason.
constexpr size_t kShownSkipped = 20;

QString SkippedText(const std::vector<LogResult>& skipped) {
  if (skipped.empty()) return {};
  QString text = QString::fromUtf8("\n%1 Datensätze wurden übersprungen:").arg(skipped.size());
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
    LogResult shown = s.Result;
    shown.File = file.toStdString();
    const QString why = LogMessageText(shown);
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
  if (!s.Result.Ok()) text += QLatin1Char('\n') + LogMessageText(s.Result);
  return text;
}

bool ImportLogFromWindow(QWidget* owner) {
  const QString path = QFileDialog::getOpenFileName(
      owner, QStringLiteral("Logbuch einlesen"), QString(),
      QStringLiteral("ADIF-Logbuch (*.adi *.adx *.ADI *.ADX);;Alle Dateien (*)"), nullptr,
      QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return false;
  const LogImportSummary s = ImportLog(path.toStdString());
  ShowInfo(LogImportResultText(path, s));
  return true;
}
