/*
 * Sorts a contact's mode into a parent mode and a group using two tables: kSubmodes gives each
 * mode's submodes either whole or by a shared beginning, and kPhone and kImage list the parents of
 * two groups. ParentMode walks kSubmodes, GroupOfMode sorts its answer into a group, and
 * ModeItemMatches tries a rule's item as the mode, the submode, the parent and last as a group
 * word.
 */
#include "userlog/modegroup.h"

#include <algorithm>
#include <iterator>

namespace {

struct Submodes {
  std::string_view Mode;
  // Submodes written out, then prefixes that every further submode of the mode begins with.
  std::initializer_list<std::string_view> Exact, Prefixes;
};

// The submodes of the enumeration by their mode. Families with many numbered submodes (PSK31,
// PSK63 …, JT9A …) are given by their common beginning.
const Submodes kSubmodes[] = {
    {"SSB", {"USB", "LSB"}, {}},
    {"CW", {"PCW"}, {}},
    {"DIGITALVOICE", {"C4FM", "DMR", "DSTAR", "FREEDV", "M17"}, {}},
    {"MFSK", {"FSQCALL", "FST4", "FST4W", "FT4", "JS8", "JTMS", "Q65"}, {"MFSK"}},
    {"PSK", {"FSK31", "SIM31"}, {"PSK", "QPSK", "8PSK"}},
    {"RTTY", {"ASCI"}, {}},
    {"TOR", {"AMTORFEC", "GTOR", "NAVTEX", "SITORB"}, {}},
    {"HELL", {"FMHELL", "FSKH105", "FSKH245", "FSKHELL", "HFSK", "PSKHELL", "SLOWHELL"}, {"HELL"}},
    {"DOMINO", {"DOMINOEX", "DOMINOF"}, {"DOM"}},
    {"THOR", {}, {"THOR"}},
    {"THRB", {}, {"THRB", "THROB"}},
    {"OLIVIA", {}, {"OLIVIA "}},
    {"CHIP", {}, {"CHIP"}},
    {"JT4", {}, {"JT4"}},
    {"JT9", {}, {"JT9"}},
    {"JT65", {}, {"JT65"}},
    {"ISCAT", {}, {"ISCAT-"}},
    {"QRA64", {}, {"QRA64"}},
    {"ROS", {}, {"ROS-"}},
    {"OPERA", {}, {"OPERA-"}},
    {"PAC", {}, {"PAC"}},
    {"PAX", {}, {"PAX"}},
    {"FSK", {}, {"SCAMP_"}},
    {"DYNAMIC", {}, {"VARA "}},
};

constexpr std::string_view kPhone[] = {"SSB", "AM", "FM", "DIGITALVOICE"};
constexpr std::string_view kImage[] = {"ATV", "SSTV", "FAX"};

bool StartsWith(std::string_view s, std::string_view p) {
  // Strictly longer, so "MFSK" is not a submode by its own prefix "MFSK", while "MFSK16" is.
  return s.size() > p.size() && s.substr(0, p.size()) == p;
}

template <typename List>
bool In(const List& list, std::string_view s) {
  return std::find(std::begin(list), std::end(list), s) != std::end(list);
}

}  // namespace

std::string_view ModeGroupName(ModeGroup group) {
  // Indexed by the enum's value, so this order must stay that of ModeGroup, with kNone first.
  constexpr std::string_view kNames[] = {"", "PHONE", "CW", "DATA", "IMAGE"};
  return kNames[static_cast<size_t>(group)];
}

ModeGroup ModeGroupFromName(std::string_view name) {
  // kNone is left out of the loop, so the empty word also falls through to kNone.
  for (const ModeGroup g : {ModeGroup::kPhone, ModeGroup::kCw, ModeGroup::kData, ModeGroup::kImage})
    if (name == ModeGroupName(g)) return g;
  return ModeGroup::kNone;
}

std::string_view ParentMode(std::string_view s) {
  // Entries are tried in table order and the first match wins.
  for (const Submodes& m : kSubmodes) {
    if (s == m.Mode) return s;
    if (In(m.Exact, s)) return m.Mode;
    for (const std::string_view p : m.Prefixes)
      if (StartsWith(s, p)) return m.Mode;
  }
  return s;
}

ModeGroup GroupOfMode(std::string_view mode, std::string_view submode) {
  if (mode.empty() && submode.empty()) return ModeGroup::kNone;
  // The submode only stands in for a missing mode: mode "" with submode "FT4" gives parent MFSK,
  // and so kData.
  const std::string_view parent = ParentMode(mode.empty() ? submode : mode);
  if (In(kPhone, parent)) return ModeGroup::kPhone;
  if (parent == "CW") return ModeGroup::kCw;
  if (In(kImage, parent)) return ModeGroup::kImage;
  // Any parent not named above, known or not ("RTTY", "FOO"), counts as data.
  return ModeGroup::kData;
}

bool ModeItemMatches(std::string_view item, std::string_view mode, std::string_view submode) {
  if (item == mode || (!submode.empty() && item == submode)) return true;
  // This covers a contact that wrote a submode as its mode: item "SSB" matches mode "USB" through
  // its parent.
  if (!mode.empty() && item == ParentMode(mode)) return true;
  const ModeGroup group = ModeGroupFromName(item);
  return group != ModeGroup::kNone && group == GroupOfMode(mode, submode);
}
