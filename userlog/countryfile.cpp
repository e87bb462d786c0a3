/*
 * Turns the bytes of a cty.csv file into a lookup table. ParseFile numbers the lines and hands
 * each non-blank one to LineParser, which checks all ten fields and collects one entity per line
 * plus its prefixes and exact calls as views into the caller's bytes. Load then moves the entities
 * in, links each line to the line it counts as, and copies every key's text into keyText_ while
 * inserting it into an open-addressing hash table. Because the whole file is parsed before any
 * member is filled, a refused file leaves the table as Clear left it.
 */
#include "userlog/countryfile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "userlog/wholefile.h"

namespace {

constexpr int kFieldCount = 10;
constexpr int kDxccMax = 999;
constexpr int kCqZoneMax = 40;
constexpr int kItuZoneMax = 90;
// Key::Len is a uint8_t, so ReadKey refuses longer keys and Find returns null for longer text
// before comparing lengths.
constexpr size_t kKeyMax = 255;       // a key's length is kept in a byte
// Parse refuses the 65536th line, so every entity index fits entity_'s uint16_t, and so does the
// index + 1 that byDxcc_ stores.
constexpr size_t kEntityMax = 65535;  // a line's index is kept in 16 bits

// Ordered as the Continent enum, so ContinentCode indexes this array directly; ContinentFromCode
// searches from index 1, so kNone is only ever returned as the fallback.
constexpr std::string_view kContinents[] = {"", "AF", "AN", "AS", "EU", "NA", "OC", "SA"};

// A prefix or exact call of a line, its text a view into the file's bytes.
struct ParsedKey {
  bool Exact = false;
  std::string_view Text;
  CtyMatch Match;
};

struct ParsedFile {
  std::vector<CtyEntity> Entities;
  std::vector<ParsedKey> Keys;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/';
}

// A whole field as a whole number within [1, max].
bool ReadNumber(std::string_view s, int max, int& value) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, value);
  // The whole field must be digits: "14" passes for a CQ zone, while "0", "41", "+5" and " 5"
  // fail.
  return !s.empty() && r.ec == std::errc() && r.ptr == end && value >= 1 && value <= max;
}

// A whole field as a decimal number ("-12.43"), read the same under every locale.
bool ReadDecimal(std::string_view s) {
  double value = 0;
  const char* end = s.data() + s.size();
  // The fixed format refuses exponents; the value itself is dropped, because positions and offsets
  // are only checked.
  const auto r = std::from_chars(s.data(), end, value, std::chars_format::fixed);
  return !s.empty() && r.ec == std::errc() && r.ptr == end;
}

// Reads one line into `file`; false with `error` set when the line is malformed.
class LineParser {
 public:
  LineParser(ParsedFile& file, LogResult& error) : file_(file), error_(error) {}

  bool Parse(std::string_view line) {
    std::string_view fields[kFieldCount];
    if (!Split(line, fields)) return false;
    CtyEntity e;
    if (!ReadEntity(fields, e)) return false;
    // Checked before the push, so the new line's index still fits in 16 bits.
    if (file_.Entities.size() >= kEntityMax) return Fail(LogError::kCtyTooMany);
    entity_ = static_cast<uint16_t>(file_.Entities.size());
    // Every key of this line starts from the line's continent and zones; ReadOverride replaces
    // only what the key overrides.
    base_ = {entity_, e.Cont, e.CqZone, e.ItuZone};
    file_.Entities.push_back(std::move(e));
    return ReadKeys(fields[9]);
  }

 private:
  bool Fail(LogError why, std::string_view value = {}, std::string value2 = {}) {
    error_ = LogResult::Fail(why, std::string(value), std::move(value2));
    return false;
  }

  bool Split(std::string_view line, std::string_view* fields) {
    int n = 0;
    for (size_t start = 0;; ++n) {
      const size_t comma = line.find(',', start);
      // Fields past the tenth are counted but not stored; when no comma is left, substr clamps the
      // length to the rest of the line.
      if (n < kFieldCount) fields[n] = Trimmed(line.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    // n counts commas, so eleven fields give n = 10 and are refused as "10 expected, 11 found".
    if (n + 1 != kFieldCount)
      return Fail(LogError::kCtyFieldCount, std::to_string(kFieldCount), std::to_string(n + 1));
    return true;
  }

  bool ReadEntity(const std::string_view* f, CtyEntity& e) {
    std::string_view prefix = f[0];
    e.WaeOnly = !prefix.empty() && prefix.front() == '*';
    if (e.WaeOnly) prefix.remove_prefix(1);
    // The '*' is removed first, so a field holding only "*" is refused as having no prefix.
    if (prefix.empty()) return Fail(LogError::kCtyNoPrefix);
    if (f[1].empty()) return Fail(LogError::kCtyNoName);
    e.Name = std::string(f[1]);
    if (!ReadNumber(f[2], kDxccMax, e.Dxcc)) return Fail(LogError::kCtyBadDxcc, f[2]);
    e.Cont = ContinentFromCode(f[3]);
    if (e.Cont == Continent::kNone) return Fail(LogError::kCtyBadContinent, f[3]);
    if (!Zone(f[4], kCqZoneMax, LogError::kCtyBadCqZone, e.CqZone) ||
        !Zone(f[5], kItuZoneMax, LogError::kCtyBadItuZone, e.ItuZone))
      return false;
    if (!ReadDecimal(f[6])) return Fail(LogError::kCtyBadLatitude, f[6]);
    if (!ReadDecimal(f[7])) return Fail(LogError::kCtyBadLongitude, f[7]);
    if (!ReadDecimal(f[8])) return Fail(LogError::kCtyBadUtcOffset, f[8]);
    return true;
  }

  bool Zone(std::string_view s, int max, LogError bad, uint8_t& zone) {
    int value = 0;
    if (!ReadNumber(s, max, value)) return Fail(bad, s);
    zone = static_cast<uint8_t>(value);
    return true;
  }

  // The last field: keys separated by blanks, the whole ending in ';'.
  bool ReadKeys(std::string_view list) {
    // The field was trimmed, so the ';' must be its last non-blank character.
    if (list.empty() || list.back() != ';') return Fail(LogError::kCtyNoListEnd);
    list.remove_suffix(1);
    size_t pos = 0;
    while (pos < list.size()) {
      if (IsBlank(list[pos])) {
        ++pos;
        continue;
      }
      size_t end = pos;
      while (end < list.size() && !IsBlank(list[end])) ++end;
      if (!ReadKey(list.substr(pos, end - pos))) return false;
      pos = end;
    }
    return true;
  }

  // "=CALL(cq)[itu]<lat/long>{cont}~utc~", the call or prefix followed by its overrides.
  bool ReadKey(std::string_view token) {
    ParsedKey key{false, {}, base_};
    std::string_view rest = token;
    // ReadKeys passes only runs of non-blank characters, so the token has a first character.
    key.Exact = rest.front() == '=';
    if (key.Exact) rest.remove_prefix(1);
    size_t n = 0;
    while (n < rest.size() && IsKeyChar(rest[n])) ++n;
    key.Text = rest.substr(0, n);
    if (key.Text.empty() || key.Text.size() > kKeyMax) return Fail(LogError::kCtyBadEntry, token);
    rest.remove_prefix(n);
    // Each pass consumes one bracketed override; any leftover character must open another one.
    while (!rest.empty())
      if (!ReadOverride(token, rest, key.Match)) return false;
    file_.Keys.push_back(key);
    return true;
  }

  bool ReadOverride(std::string_view token, std::string_view& rest, CtyMatch& m) {
    // Openers and closers share an index; '~' both opens and closes, and the search starts at 1 so
    // the opener never closes itself.
    static constexpr std::string_view kOpen = "([<{~", kClose = ")]>}~";
    const size_t kind = kOpen.find(rest.front());
    const size_t close = kind == std::string_view::npos ? kind : rest.find(kClose[kind], 1);
    if (close == std::string_view::npos)
      return Fail(LogError::kCtyMisplaced, token, std::string(rest.substr(0, 1)));
    // For "(14)" the kind is 0, close is 3, and the value is "14".
    const std::string_view value = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    switch (kOpen[kind]) {
      case '(':
        return Zone(value, kCqZoneMax, LogError::kCtyBadCqZone, m.CqZone);
      case '[':
        return Zone(value, kItuZoneMax, LogError::kCtyBadItuZone, m.ItuZone);
      case '{':
        m.Cont = ContinentFromCode(value);
        // Fail returns false, so a bad code makes the whole expression false after recording the
        // error.
        return m.Cont != Continent::kNone || Fail(LogError::kCtyBadContinent, value);
      case '<': {
        const size_t slash = value.find('/');
        return (slash != std::string_view::npos && ReadDecimal(value.substr(0, slash)) &&
                ReadDecimal(value.substr(slash + 1))) ||
               Fail(LogError::kCtyBadPosition, value);
      }
      // Only '~' reaches here, because an unknown opener already failed above.
      default:
        return ReadDecimal(value) || Fail(LogError::kCtyBadUtcOffset, value);
    }
  }

  ParsedFile& file_;
  LogResult& error_;
  uint16_t entity_ = 0;
  CtyMatch base_;
};

LogResult ParseFile(std::string_view bytes, ParsedFile& file) {
  LogResult result;
  // A UTF-8 byte-order mark is dropped so that it does not become part of the first prefix.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  LineParser parser(file, result);
  int lineNr = 0;
  for (size_t start = 0; start < bytes.size();) {
    const size_t nl = bytes.find('\n', start);
    const std::string_view line = bytes.substr(start, nl - start);
    start = nl == std::string_view::npos ? bytes.size() : nl + 1;
    // Blank lines are numbered too, so Line names the line as an editor shows it.
    ++lineNr;
    if (Trimmed(line).empty()) continue;
    if (!parser.Parse(line)) {
      result.Line = lineNr;
      return result;
    }
  }
  // A file of nothing but blank lines is refused.
  if (file.Entities.empty()) return LogResult::Fail(LogError::kCtyEmpty);
  return result;
}

// FNV-1a over the kind and the text.
uint32_t HashKey(uint8_t kind, std::string_view text) {
  // The kind is mixed into the FNV offset basis, so prefix "DL" and exact call "DL" land in
  // different slots.
  uint32_t h = (2166136261u ^ kind) * 16777619u;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

}  // namespace

std::string_view ContinentCode(Continent c) {
  return kContinents[static_cast<size_t>(c)];
}

Continent ContinentFromCode(std::string_view code) {
  for (size_t i = 1; i < std::size(kContinents); ++i)
    if (kContinents[i] == code) return static_cast<Continent>(i);
  return Continent::kNone;
}

void CountryFile::Clear() {
  entities_.clear();
  keyText_.clear();
  keys_.clear();
  slots_.clear();
  byDxcc_.clear();
  longestPrefix_ = 0;
}

LogResult CountryFile::Load(std::string_view bytes) {
  Clear();
  ParsedFile file;
  LogResult result = ParseFile(bytes, file);
  if (!result.Ok()) return result;  // invariant 4: nothing of the file is kept
  entities_ = std::move(file.Entities);
  LinkCredits();
  // A power of two of at least 16 and at least twice the parsed keys: for 3000 keys, 8192 slots.
  // The mask then works as a modulus, and the table is never more than half full.
  size_t slots = 16;
  while (slots < 2 * file.Keys.size()) slots *= 2;
  slots_.assign(slots, 0);
  keys_.reserve(file.Keys.size());
  // Keys are copied into keyText_ here, because the parsed views point into bytes that belong to
  // the caller.
  for (const ParsedKey& k : file.Keys)
    AddKey(k.Exact ? Kind::kExact : Kind::kPrefix, k.Text, k.Match);
  return result;
}

LogResult CountryFile::LoadFile(const std::string& path) {
  Clear();
  std::string bytes;
  // Clear runs first, so an unreadable file also leaves the table empty.
  if (!ReadWholeFile(path, bytes)) return LogResult::Fail(LogError::kFileUnreadable).At(path);
  return Load(bytes).At(path);
}

// Invariant 3: a WAE-only line counts as the first line of its number that is not WAE-only.
void CountryFile::LinkCredits() {
  // Stores the first non-WAE line of each number as index + 1; numbers run from 1 to 999, so they
  // fit the 1000 entries.
  byDxcc_.assign(kDxccMax + 1, 0);
  for (size_t i = 0; i < entities_.size(); ++i)
    if (!entities_[i].WaeOnly && byDxcc_[entities_[i].Dxcc] == 0)
      byDxcc_[entities_[i].Dxcc] = static_cast<uint16_t>(i + 1);
  for (size_t i = 0; i < entities_.size(); ++i) {
    const uint16_t credit = byDxcc_[entities_[i].Dxcc];
    entities_[i].Credit =
        credit != 0 ? static_cast<uint16_t>(credit - 1) : static_cast<uint16_t>(i);
  }
}

void CountryFile::AddKey(Kind kind, std::string_view text, const CtyMatch& match) {
  if (Find(kind, text) != nullptr) return;  // invariant 1: the first listing is kept
  const size_t mask = slots_.size() - 1;
  // Linear probing: from the hash slot, step forward (wrapping) to the first empty slot.
  size_t slot = HashKey(static_cast<uint8_t>(kind), text) & mask;
  while (slots_[slot] != 0) slot = (slot + 1) & mask;
  Key key;
  key.Offset = static_cast<uint32_t>(keyText_.size());
  key.Len = static_cast<uint8_t>(text.size());
  key.KeyKind = kind;
  key.Match = match;
  keyText_.append(text);
  keys_.push_back(key);
  // Stored as index + 1 so that 0 can mark an empty slot.
  slots_[slot] = static_cast<uint32_t>(keys_.size());
  // Only prefixes count here, because FindLongestPrefix tries prefixes alone.
  if (kind == Kind::kPrefix && text.size() > longestPrefix_) longestPrefix_ = text.size();
}

const CtyMatch* CountryFile::Find(Kind kind, std::string_view text) const {
  // Before any load slots_ is empty, so every lookup is null.
  if (slots_.empty() || text.empty() || text.size() > kKeyMax) return nullptr;
  const size_t mask = slots_.size() - 1;
  // The probe stops at the first empty slot; the half-full sizing guarantees one exists.
  for (size_t slot = HashKey(static_cast<uint8_t>(kind), text) & mask; slots_[slot] != 0;
       slot = (slot + 1) & mask) {
    const Key& key = keys_[slots_[slot] - 1];
    if (key.KeyKind == kind && key.Len == text.size() &&
        std::memcmp(keyText_.data() + key.Offset, text.data(), text.size()) == 0)
      return &key.Match;
  }
  return nullptr;
}

const CtyMatch* CountryFile::FindExact(std::string_view call) const {
  return Find(Kind::kExact, call);
}

const CtyMatch* CountryFile::FindLongestPrefix(std::string_view text) const {
  // With "DL1ABC" and a longest prefix of 4, it tries "DL1A", "DL1", "DL", "D"; the first hit is
  // the longest match.
  for (size_t len = std::min(text.size(), longestPrefix_); len > 0; --len)
    if (const CtyMatch* m = Find(Kind::kPrefix, text.substr(0, len))) return m;
  return nullptr;
}

const CtyEntity* CountryFile::FindDxcc(int dxcc) const {
  // Before a load byDxcc_ is empty, so the size check refuses every number.
  if (dxcc < 1 || static_cast<size_t>(dxcc) >= byDxcc_.size() || byDxcc_[dxcc] == 0) return nullptr;
  return &entities_[byDxcc_[dxcc] - 1];
}

std::string FindCountryFile(const CountryFileLocations& where) {
  std::error_code ec;
  const std::filesystem::path local = std::filesystem::path(where.ProgramDir) / "cty.csv";
  // The error_code overloads make a failed check count as "not there" instead of throwing.
  if (std::filesystem::exists(local, ec)) return local.string();
  if (std::filesystem::exists(where.SystemFile, ec)) return where.SystemFile;
  // An empty string means no file was found in either place.
  return "";
}
