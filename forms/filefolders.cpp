/*
 * Keeps one folder per file kind in the user's QSettings and gives it back while it still names an
 * existing directory, otherwise the home folder.
 */
#include "forms/filefolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString Key(FileFolder kind) {
  return kind == FileFolder::kLog ? QStringLiteral("folders/log") : QStringLiteral("folders/sheet");
}

QSettings Settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("diplome"),
                   QStringLiteral("diplome"));
}

}  // namespace

QString LastFolder(FileFolder kind) {
  const QString folder = Settings().value(Key(kind)).toString();
  // An empty value, or a folder deleted since it was stored, falls back to home.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QDir::homePath();
}

void RememberFolder(FileFolder kind, const QString& chosenFile) {
  // A cancelled dialog gives an empty name and stores nothing; otherwise the folder of the chosen
  // file is stored, not the file.
  if (chosenFile.isEmpty()) return;
  Settings().setValue(Key(kind), QFileInfo(chosenFile).absolutePath());
}
