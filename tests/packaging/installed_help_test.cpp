// Runs on the tree that the install test put into its staging folder: the installed program's
// folder leads to the installed help pages, not to the build tree's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "ui/helpfolder.h"

namespace {

TEST(InstalledHelp, TheInstalledProgramFindsTheInstalledPages) {
  const QString prefix = QStringLiteral(STAGED_PREFIX);
  const QString bin = prefix + "/bin";
  ASSERT_TRUE(QFileInfo(bin + "/diplome").isExecutable()) << "run the install test first";
  const QString folder = FindHelpFolder(QStringLiteral("/nonexistent/help"), bin);
  EXPECT_EQ(QDir::cleanPath(prefix + "/share/diplome/help"), folder);
  for (const char* page :
       {"index.html", "700001001.html", "700002001.html", "700002002.html", "700002003.html",
        "700002004.html", "700002005.html", "700002006.html", "700002007.html", "700002008.html",
        "700002009.html", "700002010.html", "700002011.html"}) {
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + page)) << page;
  }
}

}  // namespace
