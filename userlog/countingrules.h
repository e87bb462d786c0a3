// The counting rules of the awards: which contacts of the user's log count toward an award. They
// are kept in the rules file Zaehlregeln.txt in the program folder, one award per line (CR LF),
// fields separated by ";":
//
//   # comment lines begin with "#"
//   4711;DL,DA;20m,40m;CW,SSB;01.01.2020;J
//
// 1. the award number; 2. call prefixes, "," between them (empty: the award's prefix field;
// "*": every call; "=CALL": exactly that station); 3. bands (empty: every band); 4. modes,
// matched against mode and submode, or a group PHONE, CW, DATA, IMAGE (userlog/modegroup.h;
// empty: every mode); 5. the first date that counts, dd.mm.yyyy (empty: none); 6. "J" when each
// station counts once, "N" (or empty) when every contact counts.
// Five further fields may follow; a line may end after any of them (the ones left out are empty),
// so every line of the six-field form reads as it always did, and a rule that uses none of them
// is written in that form:
// 7. the last date that counts (empty: none); 8. what is counted (empty: field 6 decides):
// "qso", "call" (stations), "dxcc" (entities), "cont", "cqz", "ituz", or an ADIF field's name,
// optionally with ":N" for its first N characters ("GRIDSQUARE:4"); with field 6 "J" only
// "call" or empty; 9. slots: "band" (each band counts on its own), "mode" (each mode group),
// "band,mode" (empty: none); 10. DXCC entity numbers, "," between them (empty: every entity);
// 11. the confirmations that count: "-" or empty (worked is enough), "any", or sources of
// "card,lotw,eqsl,dcl".
// The file is replaced whole through a synced temporary file, as the own-data file is; a file
// that cannot be read or holds a line that is none of the above is reported with its line and
// never written over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userlog/logresult.h"

inline constexpr const char* kRuleFile = "Zaehlregeln.txt";

// What a rule counts: contacts, stations, or distinct values of the contact's place or of a field.
enum class CountUnit : uint8_t { kQso, kCall, kDxcc, kCont, kCqZone, kItuZone, kField };

// The confirmation sources as bits (1 << QslSource); none: worked is enough.
inline constexpr uint8_t kQslAnySource = 0x0F;

struct AwardRule {
  int32_t Number = 0;
  std::vector<std::string> Prefixes;  // upper case; "*" for every call, "=CALL" an exact station
  std::vector<std::string> Bands;     // lower case
  std::vector<std::string> Modes;     // upper case
  int32_t From = -1;                  // day number; -1: no first date
  int32_t To = -1;                    // day number; -1: no last date
  CountUnit Unit = CountUnit::kQso;
  std::string UnitField;  // kField: the ADIF field's name, upper case
  int UnitChars = 0;      // kField: its first characters only (0: the whole value)
  bool PerBand = false;
  bool PerModeGroup = false;
  std::vector<int> Dxcc;  // entity numbers; empty: every entity
  uint8_t Qsl = 0;        // sources whose confirmation counts; 0: worked is enough

  bool operator==(const AwardRule&) const = default;
};

// The unit as the file and the command line write it ("qso", "dxcc", "GRIDSQUARE:4"), and back;
// not ok (kRuleBadUnit) for a word that is none.
std::string UnitText(const AwardRule& rule);
LogResult ParseUnit(std::string_view text, AwardRule& rule);
// The slots ("band", "mode", "band,mode", ""), the DXCC list, the confirmations ("-", "any",
// "card,lotw"), each as written and back.
LogResult ParseSlots(std::string_view text, AwardRule& rule);
std::string SlotsText(const AwardRule& rule);
LogResult ParseDxccList(std::string_view text, std::vector<int>& out);
std::string DxccListText(const std::vector<int>& list);
LogResult ParseQslSources(std::string_view text, uint8_t& sources);
std::string QslSourcesText(uint8_t sources);

// A first or last date as the file writes it (dd.mm.yyyy, blanks around it dropped), and back;
// empty is no date (-1). Not ok (kRuleBadDate), naming the text, for any other text.
LogResult ParseRuleDate(std::string_view text, int32_t& day);
std::string RuleDateText(int32_t day);

// A line of the file, and back. Not ok, with the reason, when the line is no rule.
std::string FormatRuleLine(const AwardRule& rule);
LogResult ParseRuleLine(std::string_view line, AwardRule& rule);

// The items of a list written with "," (or blanks) between them, blanks dropped; a list of
// prefixes or modes upper-cased, one of bands lower-cased. Not ok, naming the character, when an
// item holds a character that has no place there.
LogResult ParsePrefixList(std::string_view text, std::vector<std::string>& out);
LogResult ParseBandList(std::string_view text, std::vector<std::string>& out);
LogResult ParseModeList(std::string_view text, std::vector<std::string>& out);
std::string JoinList(const std::vector<std::string>& items);

// The rules of lines of the rules file's form (comment and blank lines skipped). Not ok, naming
// the line (from 1), at the first line that is no rule or a second rule for an award.
LogResult ParseRuleLines(const std::vector<std::string>& lines, std::vector<AwardRule>& rules);
// The comment lines the rules file begins with (Windows-1252): what each field holds.
std::vector<std::string> RuleFileHeader();

class RuleSet {
 public:
  const std::vector<AwardRule>& Rules() const { return rules_; }
  // The rule of an award, nullptr when it has none.
  const AwardRule* Find(int32_t number) const;
  // Sets the rule of its award (kept in number order).
  void Put(const AwardRule& rule);

  // Reads the rules file; a missing file is no rules. Not ok, naming the file and the line, when
  // it cannot be read or holds a line that is no rule (or a second rule for an award).
  LogResult Load();
  // Writes the rules file whole; not ok when it could not be written (the old file then stays).
  LogResult Save() const;

 private:
  std::vector<AwardRule> rules_;
};
