/*
 * Points the help file into a temporary directory and checks that each help context opens the page
 * "<context>.html" in the help window. It also checks that the unknown context 123 is refused,
 * then quits help and deletes the window.
 */
#include "forms/formhelp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ui/forms.h"

namespace {

// Every window's help button finds its own page.
TEST(FormHelp, EachWindowShowsItsOwnPage) {
  TApplication* app = TApplication::Instance();
  QTemporaryDir dir;
  app->HelpFile = dir.filePath("Zertano.hlp");
  for (int context : {kHelpMainWindow, kHelpEntryForm, kHelpSearchForm, kHelpChangeReport,
                      kHelpRuleForm, kHelpLog, kHelpCountingRules, kHelpAwardSheet,
                      kHelpStationData, kHelpExport, kHelpStandingsForm, kHelpAwardUnitsForm}) {
    ASSERT_TRUE(ShowFormHelp(context)) << context;
    EXPECT_EQ(QString::number(context) + ".html", app->HelpWindow()->CurrentPage());
  }
  EXPECT_FALSE(ShowFormHelp(123));
  app->HelpCommand(HELP_QUIT, 0);
  delete app->HelpWindow();
}

}  // namespace
