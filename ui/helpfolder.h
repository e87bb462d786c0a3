// Where the help pages are found. The help file's own folder comes first (its pages lie in the
// folder "help" beside it); on an installed system the pages lie in the data folder of the
// installation, found from the program's own folder; in a build tree, the sources' help folder.
#pragma once

#include <QString>

// The help folder of an installation whose programs lie in programDir (for example
// /usr/bin -> /usr/share/diplome/help).
QString InstalledHelpFolder(const QString& programDir);

// The first of the preferred folder, the installed folder for programDir and the build tree's
// folder that holds a contents page ("index.html"); the build tree's folder when none does.
QString FindHelpFolder(const QString& preferred, const QString& programDir);
