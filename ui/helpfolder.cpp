#include "ui/helpfolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool HasContents(const QString& folder) {
  return !folder.isEmpty() && QFileInfo::exists(folder + "/index.html");
}

}  // namespace

QString InstalledHelpFolder(const QString& programDir) {
  // The relative path from the installed programs to the help pages comes from the install
  // layout, so the pair moves together when the installation is relocated.
  return QDir::cleanPath(programDir + "/" + QStringLiteral(DIPLOME_HELP_FROM_BINDIR));
}

QString FindHelpFolder(const QString& preferred, const QString& programDir) {
  if (HasContents(preferred)) return preferred;
  if (!programDir.isEmpty()) {
    const QString installed = InstalledHelpFolder(programDir);
    if (HasContents(installed)) return installed;
  }
  return QStringLiteral(DIPLOME_HELP_DIR);
}
