// The counting rules and the log, read together: what the rule dialog, the standings and the
// application sheet count with. The window and the command line both load through here, so a
// file that cannot be read is reported the same way in both (each in its own language).
#pragma once

#include "userlog/awardmarks.h"
#include "userlog/counting.h"
#include "userlog/countingrules.h"
#include "userlog/logresult.h"

// Reads the rules file, then the log. Not ok, naming the file (and the line of a rule), when
// either cannot be read; nothing is then counted from a part.
LogResult LoadRulesAndLog(RuleSet& rules, LoadedLog& log);

// The same, then the marks file: the marks are read and handed to the log (LoadedLog::SetMarks).
// Not ok, naming the file and the line, when the marks file cannot be read or holds a bad line.
LogResult LoadRulesAndLog(RuleSet& rules, LoadedLog& log, AwardMarks& marks);
