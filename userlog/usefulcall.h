// What a contact with a station would be good for: every award whose rule would take a contact
// with the call (on the band and in the mode, when given), and what it would add to each (a new
// unit, a unit in a new slot, a confirmation still missing, nothing new).
//
// The awards and their rules are read once (AwardsToCount, userlog/standings.h); each question
// then only asks the loaded log (LoadedLog::Prospect), so that it is answered while the call is
// being typed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userlog/counting.h"
#include "userlog/countingrules.h"
#include "userlog/countryfile.h"
#include "userlog/logresult.h"
#include "userlog/standings.h"

// The contact asked about: a call, and a band and a mode (empty: any), on `date` (a day number;
// -1: no date test). Its place is resolved from the call with `cty` (may be null). Not ok when
// the call is empty or holds a character no call has (kQsoNoCall, kRuleBadPrefix), or the band
// or mode holds one (kRuleBadBand, kRuleBadMode).
LogResult MakeProspect(std::string_view call, std::string_view band, std::string_view mode,
                       int32_t date, const CountryFile* cty, ProspectQso& out);

// One award the contact would count for.
struct UsefulAward {
  int32_t Number = 0;
  std::string Name;  // Windows-1252
  std::string Unit;  // the unit it would give, as Explain shows it ("230 Germany", "" for qso)
  ProspectGain Gain = ProspectGain::kWorked;
};

// The awards of `awards` whose rule takes the contact: those where it would add something (a new
// unit, a new slot, a unit whose confirmation is missing, a unit not yet known) first, in that
// order, then those where its unit counts already; by number within each.
std::vector<UsefulAward> UsefulFor(const std::vector<AwardToCount>& awards, const LoadedLog& log,
                                   const ProspectQso& qso);

// What the contact adds, short: German for the window ("neu", "neu auf Band/Betriebsart",
// "Bestätigung fehlt", "schon gezählt", "Einheit unbekannt"), English for diplomctl ("new",
// "new slot", "unconfirmed", "worked", "unit unknown").
std::string_view GainText(ProspectGain gain, LogLanguage language);
// Whether the contact would add to the award's figures (every gain but kWorked and kNone).
bool GainsSomething(ProspectGain gain);
