/*
 * Checks a typed call, band and mode, then resolves the station's place from the call. For each
 * award it asks the loaded log what such a contact would gain, orders the answers by gain, and
 * names a gain in German or English.
 */
#include "userlog/usefulcall.h"

#include <algorithm>

#include "userlog/modes.h"
#include "userlog/qsoplace.h"

LogResult MakeProspect(std::string_view call, std::string_view band, std::string_view mode,
                       int32_t date, const CountryFile* cty, ProspectQso& out) {
  // Reset first, so a failure leaves an empty prospect.
  out = ProspectQso();
  std::vector<std::string> items;
  // The call goes through the rules' prefix parser, so it is checked by the same syntax.
  if (LogResult r = ParsePrefixList(call, items); !r.Ok()) return r;
  if (items.empty()) return LogResult::Fail(LogError::kQsoNoCall);
  // One call only: a list, an exact item or "*" is no call.
  if (items.size() > 1) return LogResult::Fail(LogError::kRuleBadPrefix, ",");
  // The error names the first such character; for "DL=1" it names "=".
  if (items[0].find_first_of("=*") != std::string::npos) {
    return LogResult::Fail(LogError::kRuleBadPrefix,
                           items[0].substr(items[0].find_first_of("=*"), 1));
  }
  std::vector<std::string> bands, modes;
  if (LogResult r = ParseBandList(band, bands); !r.Ok()) return r;
  if (LogResult r = ParseModeList(mode, modes); !r.Ok()) return r;
  if (bands.size() > 1) return LogResult::Fail(LogError::kRuleBadBand, ",");
  if (modes.size() > 1) return LogResult::Fail(LogError::kRuleBadMode, ",");
  out.Call = items[0];
  if (!bands.empty()) out.Band = bands[0];
  // The comma joins both steps under the if, so NormaliseMode runs only when a mode was given.
  if (!modes.empty()) out.Mode = modes[0], NormaliseMode(out.Mode, out.Submode);
  out.Date = date;
  // Only call, band and mode are set, so PlaceOfQso resolves entity, continent and zones from the
  // call alone.
  Qso q;
  q.Call = out.Call;
  q.Band = out.Band;
  q.Mode = out.Mode;
  q.Submode = out.Submode;
  const QsoPlace place = PlaceOfQso(q, cty);
  out.Dxcc = place.Dxcc;
  out.Country = place.Name;
  out.Cont = place.Cont;
  out.CqZone = place.CqZone;
  out.ItuZone = place.ItuZone;
  return {};
}

bool GainsSomething(ProspectGain gain) {
  return gain != ProspectGain::kNone && gain != ProspectGain::kWorked;
}

std::vector<UsefulAward> UsefulFor(const std::vector<AwardToCount>& awards, const LoadedLog& log,
                                   const ProspectQso& qso) {
  std::vector<UsefulAward> out;
  for (const AwardToCount& a : awards) {
    ProspectAnswer p = log.Prospect(a.Rule, qso);
    // An award whose rule does not take the contact is left out; kWorked is kept.
    if (p.Gain != ProspectGain::kNone) out.push_back({a.Number, a.Name, std::move(p.Unit), p.Gain});
  }
  // The gains in the order of the enumeration are the order of how much the contact adds.
  std::stable_sort(out.begin(), out.end(), [](const UsefulAward& a, const UsefulAward& b) {
    // kWorked ranks 9, after every other gain kept; the rest rank by enumerator value, and
    // stable_sort keeps the order of `awards` within a rank.
    const auto rank = [](ProspectGain g) { return g == ProspectGain::kWorked ? 9 : int(g); };
    return rank(a.Gain) < rank(b.Gain);
  });
  return out;
}

std::string_view GainText(ProspectGain gain, LogLanguage language) {
  static constexpr std::string_view kTexts[][2] = {
      {"z\xC3\xA4hlt nicht", "does not count"}, {"neu", "new"},
      {"neu auf Band/Betriebsart", "new slot"}, {"Best\xC3\xA4tigung fehlt", "unconfirmed"},
      {"schon gez\xC3\xA4hlt", "worked"},       {"Einheit unbekannt", "unit unknown"},
  };
  // The row is the gain's enumerator value; column 0 is German, column 1 every other language.
  return kTexts[static_cast<size_t>(gain)][language == LogLanguage::kGerman ? 0 : 1];
}
