/*
 * Maps each submode of the log format's mode list to its mode through one table sorted by submode
 * bytes and searched by binary search. A compile-time check keeps that order, which the search
 * depends on. NormaliseMode uses the lookup to move a submode written as a mode into the submode
 * field and put its mode in its place.
 */
#include "userlog/modes.h"

#include <algorithm>
#include <iterator>

namespace {

// One row. Both texts are literals, so the string_views taken from them stay valid for the whole
// run.
struct SubmodeOf {
  const char* Submode;
  const char* Mode;
};

// The submodes of the log format's mode list with their modes, in byte order of the submode.
constexpr SubmodeOf kSubmodes[] = {
    {"8PSK1000", "PSK"},
    {"8PSK1000F", "PSK"},
    {"8PSK1200F", "PSK"},
    {"8PSK125", "PSK"},
    {"8PSK125F", "PSK"},
    {"8PSK125FL", "PSK"},
    {"8PSK250", "PSK"},
    {"8PSK250F", "PSK"},
    {"8PSK250FL", "PSK"},
    {"8PSK500", "PSK"},
    {"8PSK500F", "PSK"},
    {"AMTORFEC", "TOR"},
    {"ASCI", "RTTY"},
    {"C4FM", "DIGITALVOICE"},
    {"CHIP128", "CHIP"},
    {"CHIP64", "CHIP"},
    {"DMR", "DIGITALVOICE"},
    {"DOM-M", "DOMINO"},
    {"DOM11", "DOMINO"},
    {"DOM16", "DOMINO"},
    {"DOM22", "DOMINO"},
    {"DOM4", "DOMINO"},
    {"DOM44", "DOMINO"},
    {"DOM5", "DOMINO"},
    {"DOM8", "DOMINO"},
    {"DOM88", "DOMINO"},
    {"DOMINOEX", "DOMINO"},
    {"DOMINOF", "DOMINO"},
    {"DSTAR", "DIGITALVOICE"},
    {"FMHELL", "HELL"},
    {"FREEDV", "DIGITALVOICE"},
    {"FSK31", "PSK"},
    {"FSKH105", "HELL"},
    {"FSKH245", "HELL"},
    {"FSKHELL", "HELL"},
    {"FSQCALL", "MFSK"},
    {"FST4", "MFSK"},
    {"FST4W", "MFSK"},
    {"FT4", "MFSK"},
    {"GTOR", "TOR"},
    {"HELL80", "HELL"},
    {"HELLX5", "HELL"},
    {"HELLX9", "HELL"},
    {"HFSK", "HELL"},
    {"ISCAT-A", "ISCAT"},
    {"ISCAT-B", "ISCAT"},
    {"JS8", "MFSK"},
    {"JT4A", "JT4"},
    {"JT4B", "JT4"},
    {"JT4C", "JT4"},
    {"JT4D", "JT4"},
    {"JT4E", "JT4"},
    {"JT4F", "JT4"},
    {"JT4G", "JT4"},
    {"JT65A", "JT65"},
    {"JT65B", "JT65"},
    {"JT65B2", "JT65"},
    {"JT65C", "JT65"},
    {"JT65C2", "JT65"},
    {"JT9-1", "JT9"},
    {"JT9-10", "JT9"},
    {"JT9-2", "JT9"},
    {"JT9-30", "JT9"},
    {"JT9-5", "JT9"},
    {"JT9A", "JT9"},
    {"JT9B", "JT9"},
    {"JT9C", "JT9"},
    {"JT9D", "JT9"},
    {"JT9E", "JT9"},
    {"JT9E FAST", "JT9"},
    {"JT9F", "JT9"},
    {"JT9F FAST", "JT9"},
    {"JT9G", "JT9"},
    {"JT9G FAST", "JT9"},
    {"JT9H", "JT9"},
    {"JT9H FAST", "JT9"},
    {"JTMS", "MFSK"},
    {"LSB", "SSB"},
    {"M17", "DIGITALVOICE"},
    {"MFSK11", "MFSK"},
    {"MFSK128", "MFSK"},
    {"MFSK128L", "MFSK"},
    {"MFSK16", "MFSK"},
    {"MFSK22", "MFSK"},
    {"MFSK31", "MFSK"},
    {"MFSK32", "MFSK"},
    {"MFSK4", "MFSK"},
    {"MFSK64", "MFSK"},
    {"MFSK64L", "MFSK"},
    {"MFSK8", "MFSK"},
    {"NAVTEX", "TOR"},
    {"OLIVIA 16/1000", "OLIVIA"},
    {"OLIVIA 16/500", "OLIVIA"},
    {"OLIVIA 32/1000", "OLIVIA"},
    {"OLIVIA 4/125", "OLIVIA"},
    {"OLIVIA 4/250", "OLIVIA"},
    {"OLIVIA 8/250", "OLIVIA"},
    {"OLIVIA 8/500", "OLIVIA"},
    {"OPERA-BEACON", "OPERA"},
    {"OPERA-QSO", "OPERA"},
    {"PAC2", "PAC"},
    {"PAC3", "PAC"},
    {"PAC4", "PAC"},
    {"PAX2", "PAX"},
    {"PCW", "CW"},
    {"PSK10", "PSK"},
    {"PSK1000", "PSK"},
    {"PSK1000RC2", "PSK"},
    {"PSK125", "PSK"},
    {"PSK125RC10", "PSK"},
    {"PSK125RC12", "PSK"},
    {"PSK125RC16", "PSK"},
    {"PSK125RC4", "PSK"},
    {"PSK125RC5", "PSK"},
    {"PSK250", "PSK"},
    {"PSK250RC2", "PSK"},
    {"PSK250RC3", "PSK"},
    {"PSK250RC5", "PSK"},
    {"PSK250RC6", "PSK"},
    {"PSK250RC7", "PSK"},
    {"PSK31", "PSK"},
    {"PSK500", "PSK"},
    {"PSK500RC2", "PSK"},
    {"PSK500RC3", "PSK"},
    {"PSK500RC4", "PSK"},
    {"PSK63", "PSK"},
    {"PSK63F", "PSK"},
    {"PSK63RC10", "PSK"},
    {"PSK63RC20", "PSK"},
    {"PSK63RC32", "PSK"},
    {"PSK63RC4", "PSK"},
    {"PSK63RC5", "PSK"},
    {"PSK800RC2", "PSK"},
    {"PSKAM10", "PSK"},
    {"PSKAM31", "PSK"},
    {"PSKAM50", "PSK"},
    {"PSKFEC31", "PSK"},
    {"PSKHELL", "HELL"},
    {"Q65", "MFSK"},
    {"QPSK125", "PSK"},
    {"QPSK250", "PSK"},
    {"QPSK31", "PSK"},
    {"QPSK500", "PSK"},
    {"QPSK63", "PSK"},
    {"QRA64A", "QRA64"},
    {"QRA64B", "QRA64"},
    {"QRA64C", "QRA64"},
    {"QRA64D", "QRA64"},
    {"QRA64E", "QRA64"},
    {"ROS-EME", "ROS"},
    {"ROS-HF", "ROS"},
    {"ROS-MF", "ROS"},
    {"SCAMP_FAST", "FSK"},
    {"SCAMP_OO", "MTONE"},
    {"SCAMP_OO_SLW", "MTONE"},
    {"SCAMP_SLOW", "FSK"},
    {"SCAMP_VSLOW", "FSK"},
    {"SIM31", "PSK"},
    {"SITORB", "TOR"},
    {"SLOWHELL", "HELL"},
    {"THOR-M", "THOR"},
    {"THOR100", "THOR"},
    {"THOR11", "THOR"},
    {"THOR16", "THOR"},
    {"THOR22", "THOR"},
    {"THOR25X4", "THOR"},
    {"THOR4", "THOR"},
    {"THOR5", "THOR"},
    {"THOR50X1", "THOR"},
    {"THOR50X2", "THOR"},
    {"THOR8", "THOR"},
    {"THRBX", "THRB"},
    {"THRBX1", "THRB"},
    {"THRBX2", "THRB"},
    {"THRBX4", "THRB"},
    {"THROB1", "THRB"},
    {"THROB2", "THRB"},
    {"THROB4", "THRB"},
    {"USB", "SSB"},
    {"VARA FM 1200", "DYNAMIC"},
    {"VARA FM 9600", "DYNAMIC"},
    {"VARA HF", "DYNAMIC"},
    {"VARA SATELLITE", "DYNAMIC"},
};

constexpr bool InOrder() {
  // Requiring each row to be strictly less than the next rejects a row out of order and a row
  // given twice alike, since equal neighbours fail the test too. Byte order puts "JT9-10" before
  // "JT9-2".
  for (size_t i = 1; i < std::size(kSubmodes); ++i) {
    if (!(std::string_view(kSubmodes[i - 1].Submode) < std::string_view(kSubmodes[i].Submode))) {
      return false;
    }
  }
  return true;
}
// A row added out of place stops the build instead of making lower_bound miss rows without notice.
static_assert(InOrder(), "kSubmodes must be sorted by submode, each once");

}  // namespace

std::string_view ModeOfSubmode(std::string_view submode) {
  const auto* end = std::end(kSubmodes);
  // The comparator takes a row and the key, so no view of the key's type is built per row;
  // lower_bound returns the first row whose submode is not less than the key.
  const auto* at = std::lower_bound(
      std::begin(kSubmodes), end, submode,
      [](const SubmodeOf& s, std::string_view key) { return std::string_view(s.Submode) < key; });
  // When the key is absent, lower_bound lands on the next larger row, so equality is checked:
  // "PSK32" lands on "PSK500" and gives empty. The match is on exact bytes, so "usb" falls past
  // the last row and is not found.
  if (at == end || std::string_view(at->Submode) != submode) return {};
  return at->Mode;
}

void NormaliseMode(std::string& mode, std::string& submode) {
  // parent views a literal of the table, not `mode`, so it stays valid after `mode` is overwritten
  // below.
  const std::string_view parent = ModeOfSubmode(mode);
  if (!parent.empty()) {
    // This is copied before `mode` is replaced. A submode already given wins: mode "USB" with
    // submode "LSB" becomes SSB/LSB, and "USB" is dropped.
    if (submode.empty()) submode = mode;
    mode = std::string(parent);
  } else if (mode.empty() && !submode.empty()) {
    // This runs only when no mode is given: submode "FT4" fills the mode with "MFSK", while an
    // unknown submode leaves the mode empty. A mode that is no submode, such as "SSB", is never
    // changed.
    mode = std::string(ModeOfSubmode(submode));
  }
}
