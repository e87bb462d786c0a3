// The country file: which DXCC entity, continent, CQ zone and ITU zone a call belongs to, by its
// prefix or as an exact call, in the form radio amateurs keep current as cty.csv.
//
// The file is text, one entity a line (LF or CR LF; a UTF-8 byte-order mark and blank lines are
// skipped). A line has ten fields separated by commas:
//   1 primary prefix ("DL", "3D2/c"); a leading '*' marks an entity that counts only for the
//     WAE list (African Italy "*IG9", Shetland "*GM/s"): for DXCC it counts as the entity of
//     the same number
//   2 name   3 DXCC entity number   4 continent (AF AN AS EU NA OC SA)   5 CQ zone (1-40)
//   6 ITU zone (1-90)   7 latitude   8 longitude   9 offset from UTC in hours
//  10 the prefixes and exact calls, separated by blanks, ending in ';'. An exact call begins
//     with '='. Each may be followed by overrides for that prefix or call: (CQ zone) [ITU zone]
//     <latitude/longitude> {continent} ~UTC offset~.
// For example:  7O,Yemen,492,AS,21,39,15.65,-48.12,-3.0,7O =7O2A(37)[48];
//
// Positions, the offset from UTC and the primary prefix are checked but not kept: resolution
// needs only the entity, the continent and the zones.
//
// Invariants of a loaded table:
//   1. Every prefix and exact call is in the table once, under its kind; where the file lists one
//      twice (it lists some calls under a WAE-only line and under its DXCC entity, which count
//      alike), the first listing is kept.
//   2. A key's continent and zones are the ones that hold for it: the line's, with the key's own
//      overrides applied.
//   3. Every line's Credit names a line that is not WAE-only, or the line itself when the file
//      has no other line of that number.
//   4. A failed load leaves the table empty: it never holds part of a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userlog/logresult.h"

enum class Continent : uint8_t { kNone, kAF, kAN, kAS, kEU, kNA, kOC, kSA };

// "EU" and back; "" and kNone for none.
std::string_view ContinentCode(Continent c);
Continent ContinentFromCode(std::string_view code);

// One line of the file.
struct CtyEntity {
  std::string Name;
  int Dxcc = 0;
  bool WaeOnly = false;  // the primary prefix began with '*'
  Continent Cont = Continent::kNone;
  uint8_t CqZone = 0;
  uint8_t ItuZone = 0;
  uint16_t Credit = 0;  // the line whose number and name the entity counts as (invariant 3)
};

// What a prefix or exact call of the table stands for (invariant 2).
struct CtyMatch {
  uint16_t Entity = 0;  // the line, an index for CountryFile::Entity
  Continent Cont = Continent::kNone;
  uint8_t CqZone = 0;
  uint8_t ItuZone = 0;
};

class CountryFile {
 public:
  // Reads a whole file's bytes, replacing what was loaded before. A malformed line refuses the
  // file whole, naming the line and the fault.
  LogResult Load(std::string_view bytes);
  // The same from a file; a file that cannot be read is refused with the system's reason.
  LogResult LoadFile(const std::string& path);

  // The entry of exactly this call ("=CALL" in the file), or null.
  const CtyMatch* FindExact(std::string_view call) const;
  // The entry of the longest prefix that `text` begins with, or null.
  const CtyMatch* FindLongestPrefix(std::string_view text) const;
  // The line counting for DXCC entity `dxcc` (not a WAE-only one), or null.
  const CtyEntity* FindDxcc(int dxcc) const;

  const CtyEntity& Entity(uint16_t index) const { return entities_[index]; }
  size_t EntityCount() const { return entities_.size(); }
  size_t KeyCount() const { return keys_.size(); }

 private:
  enum class Kind : uint8_t { kPrefix, kExact };
  // A key's text is keyText_[Offset, Offset + Len).
  struct Key {
    uint32_t Offset = 0;
    uint8_t Len = 0;
    Kind KeyKind = Kind::kPrefix;
    CtyMatch Match;
  };

  void Clear();
  const CtyMatch* Find(Kind kind, std::string_view text) const;
  // Adds a key unless the table holds it already (invariant 1).
  void AddKey(Kind kind, std::string_view text, const CtyMatch& match);
  void LinkCredits();

  std::vector<CtyEntity> entities_;
  std::string keyText_;
  std::vector<Key> keys_;
  std::vector<uint32_t> slots_;   // open addressing: a key's index + 1, 0 for an empty slot
  std::vector<uint16_t> byDxcc_;  // entity number -> line + 1 (0: none)
  size_t longestPrefix_ = 0;
};

// Where the country file is looked for: a cty.csv in the program folder (a newer one the user put
// there) comes before the one the system's package installs.
struct CountryFileLocations {
  std::string ProgramDir = ".";
  std::string SystemFile = "/usr/share/hamradio-files/cty.csv";
};

// The path of the file to read: ProgramDir/cty.csv when it exists, else SystemFile when that
// exists, else "".
std::string FindCountryFile(const CountryFileLocations& where = {});
