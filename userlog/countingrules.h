// The counting rules of the awards: which contacts of the user's log count toward an award. They
// are kept in the rules file Zaehlregeln.txt in the program folder, one award per line (CR LF),
// fields separated by ";":
//
//   # comment lines begin with "#"
//   4711;DL,DA;20m,40m;CW,SSB;01.01.2020;J
//
// 1. the award number; 2. call prefixes, "," between them (empty: the award's prefix field;
// "*": every call); 3. bands (empty: every band); 4. modes, matched against mode and submode
// (empty: every mode); 5. the first date that counts, dd.mm.yyyy (empty: none); 6. "J" when each
// station counts once, "N" (or empty) when every contact counts. The file is replaced whole
// through a synced temporary file, as the own-data file is; a file that cannot be read or holds
// a line that is none of the above is reported with its line and never written over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userlog/logresult.h"

inline constexpr const char* kRuleFile = "Zaehlregeln.txt";

struct AwardRule {
  int32_t Number = 0;
  std::vector<std::string> Prefixes;  // upper case; "*" for every call
  std::vector<std::string> Bands;     // lower case
  std::vector<std::string> Modes;     // upper case
  int32_t From = -1;                  // day number; -1: no first date
  bool Once = false;

  bool operator==(const AwardRule&) const = default;
};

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
