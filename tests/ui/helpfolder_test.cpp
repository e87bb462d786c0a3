#include "ui/helpfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void WriteContents(const QString& folder) {
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile page(folder + "/index.html");
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html></html>");
}

// The help beside the help file comes first, then the installed help found from the program's
// folder (an installation laid out as bin/ and share/diplome/help/), then the build tree's.
TEST(HelpFolder, PrefersTheHelpFileFolderThenTheInstallationThenTheBuildTree) {
  QTemporaryDir root;
  const QString beside = root.filePath("work/help");
  const QString bin = root.filePath("prefix/bin");
  const QString installed = root.filePath("prefix/share/diplome/help");
  const QString buildTree = QStringLiteral(HELP_SOURCE_DIR);
  ASSERT_TRUE(QDir().mkpath(bin));

  EXPECT_EQ(buildTree, FindHelpFolder(beside, bin));  // neither has pages
  ASSERT_TRUE(QDir().mkpath(installed));
  EXPECT_EQ(buildTree, FindHelpFolder(beside, bin));  // a folder without a contents page
  WriteContents(installed);
  EXPECT_EQ(installed, FindHelpFolder(beside, bin));
  EXPECT_EQ(installed, InstalledHelpFolder(bin));
  EXPECT_EQ(buildTree, FindHelpFolder(beside, root.filePath("elsewhere/bin")));
  EXPECT_EQ(buildTree, FindHelpFolder(beside, QString()));
  WriteContents(beside);
  EXPECT_EQ(beside, FindHelpFolder(beside, bin));
}

}  // namespace
