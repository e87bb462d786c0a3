// The help pages of the program's windows: one context number per window, shown by its Hilfe
// button and by F1.
#pragma once

constexpr int kHelpMainWindow = 700001001;
constexpr int kHelpEntryForm = 700002001;
constexpr int kHelpSearchForm = 700002002;
constexpr int kHelpChangeReport = 700002003;
constexpr int kHelpRuleForm = 700002004;
constexpr int kHelpStandingsForm = 700002010;
constexpr int kHelpAwardUnitsForm = 700002011;

// Shows the help page of a window's context; false when there is no application object or the
// page cannot be shown.
bool ShowFormHelp(int context);
