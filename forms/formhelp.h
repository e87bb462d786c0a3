// The help pages of the program's windows and of the additions: one context number per window or
// subject, shown by its Hilfe button and by F1.
#pragma once

constexpr int kHelpMainWindow = 700001001;
constexpr int kHelpEntryForm = 700002001;
constexpr int kHelpSearchForm = 700002002;
constexpr int kHelpChangeReport = 700002003;
constexpr int kHelpRuleForm = 700002004;
constexpr int kHelpLog = 700002005;
constexpr int kHelpCountingRules = 700002006;
constexpr int kHelpAwardSheet = 700002007;
constexpr int kHelpStationData = 700002008;
constexpr int kHelpExport = 700002009;
constexpr int kHelpStandingsForm = 700002010;
constexpr int kHelpAwardUnitsForm = 700002011;

// Shows the help page of a window's context; false when there is no application object or the
// page cannot be shown.
bool ShowFormHelp(int context);
