/*
 * Builds a reproducible award workload from a seed and compares what the stores answer.
 * MakeWorkload first generates n records with distinct shuffled award numbers. It then draws
 * lookups from those numbers and window starts from the records' name keys, and picks renames for
 * a tenth and deletions for half of the running numbers. It ends with a check that all names are
 * unique in key 6. Checksum adds a hash of each record's award bytes in any order, and for ordered
 * reads it also keeps a running hash of the name-key sequence, so two stores can be compared phase
 * by phase.
 */
#include "bench/workload.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "app/awardfiles.h"
#include "engine/dateconv.h"

namespace {

const char* const kTowns[] = {
    "Aachen",    "Augsburg",     "Bamberg",    "Bielefeld",  "Bochum",    "Bonn",
    "Bremen",    "Chemnitz",     "Cottbus",    "Darmstadt",  "Dortmund",  "Dresden",
    "Erfurt",    "Essen",        "Flensburg",  "Freiburg",   "Fulda",     "Gera",
    "Giessen",   "Goettingen",   "Hagen",      "Halle",      "Hamburg",   "Hameln",
    "Hannover",  "Heidelberg",   "Hof",        "Ingolstadt", "Jena",      "Kassel",
    "Kiel",      "Koblenz",      "Konstanz",   "Krefeld",    "Landshut",  "Leipzig",
    "Luebeck",   "Magdeburg",    "Mainz",      "Mannheim",   "Muenchen",  "Muenster",
    "Nuernberg", "Oldenburg",    "Osnabrueck", "Passau",     "Potsdam",   "Regensburg",
    "Rostock",   "Saarbruecken", "Schwerin",   "Siegen",     "Stralsund", "Stuttgart",
    "Trier",     "Ulm",          "Weimar",     "Wiesbaden",  "Wismar",    "Wuerzburg",
    "Zwickau"};
// At most 10 characters: the longest town, the kind and a six-digit serial fit key 6's 30.
const char* const kKinds[] = {"Diplom", "Award", "Trophy", "Dom-Diplom", "Turm-Award"};
const char* const kFirstNames[] = {
    "Hans",       "Peter",  "Klaus",  "Wolfgang", "Juergen", "Dieter", "Uwe",    "Manfred",
    "Guenter",    "Monika", "Petra",  "Sabine",   "Ursula",  "Renate", "Heinz",  "Werner",
    "Karl-Heinz", "Stefan", "Thomas", "Andreas",  "Michael", "Birgit", "Gisela", "Frank"};
const char* const kSurnames[] = {
    "Mueller",   "Schmidt", "Schneider", "Fischer",    "Weber",   "Meyer",   "Wagner",
    "Becker",    "Schulz",  "Hoffmann",  "Koch",       "Richter", "Klein",   "Wolf",
    "Schroeder", "Neumann", "Schwarz",   "Zimmermann", "Braun",   "Krueger", "Hofmann",
    "Hartmann",  "Lange",   "Schmitt",   "Werner",     "Krause",  "Lehmann", "Koehler"};
const char* const kStreets[] = {"Hauptstrasse",  "Schulstrasse", "Gartenstrasse", "Bahnhofstrasse",
                                "Dorfstrasse",   "Bergstrasse",  "Lindenweg",     "Kirchplatz",
                                "Am Marktplatz", "Birkenallee",  "Muehlenweg",    "Waldstrasse"};
const char* const kCallPrefixes[] = {"DL", "DK", "DJ", "DF", "DH", "DG", "DB", "DO", "DM", "DC"};
const char* const kCountryPrefixes[] = {"DL", "DL", "DL", "OE", "HB9", "PA", "ON", "OK", "SP", "F"};
const char* const kSalutations[] = {"Herr", "Frau", "OM", "YL"};
const char* const kPhrases[] = {"Gewertet werden Verbindungen ab 1990 ",
                                "in CW, SSB und den Digitalmodi ",
                                "mit Stationen aus dem Landkreis ",
                                "jede Station zaehlt einmal pro Band ",
                                "QSL-Karten oder Logauszug genuegen ",
                                "Kosten 10 Euro oder 12 IRC ",
                                "fuer SWL sinngemaess ",
                                "Sonderstationen zaehlen doppelt "};

template <typename T, size_t K>
const char* Pick(std::mt19937& rng, T (&list)[K]) {
  // The distribution's upper bound is inclusive, hence K - 1.
  return list[std::uniform_int_distribution<size_t>(0, K - 1)(rng)];
}

// Both ends are inclusive: Uniform(rng, 2, 3) answers 2 or 3.
int Uniform(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// One prefix, one digit and two or three letters, for example DK5AB or DL0XYZ.
std::string CallSign(std::mt19937& rng) {
  std::string call = Pick(rng, kCallPrefixes);
  call += static_cast<char>('0' + Uniform(rng, 0, 9));
  const int letters = Uniform(rng, 2, 3);
  for (int i = 0; i < letters; ++i) call += static_cast<char>('A' + Uniform(rng, 0, 25));
  return call;
}

int32_t RandomDate(std::mt19937& rng, int fromYear, int toYear) {
  // Days stop at 28 so that every month gives a valid date.
  return DayNumberOf(Uniform(rng, 1, 28), Uniform(rng, 1, 12), Uniform(rng, fromYear, toYear));
}

// An award name unique among all names made in this workload: the serial makes it so.
std::string AwardName(std::mt19937& rng, int serial) {
  // Records pass their index and renames pass n + i, so no two names in one workload share a
  // serial.
  return std::string(Pick(rng, kTowns)) + "-" + Pick(rng, kKinds) + " " + std::to_string(serial);
}

void FillManager(std::mt19937& rng, const DiplomRec& r) {
  const std::string town = Pick(rng, kTowns);
  r.Set(diplom::MVorname, Pick(rng, kFirstNames));
  r.Set(diplom::MNachname, Pick(rng, kSurnames));
  r.Set(diplom::MLandKZ, "D");
  r.Set(diplom::MPLZ, std::to_string(Uniform(rng, 10000, 99999)));
  r.Set(diplom::MOrt, town);
  r.Set(diplom::MStrasse, Pick(rng, kStreets));
  r.Set(diplom::MHausnr, std::to_string(Uniform(rng, 1, 120)));
  r.Set(diplom::MCall, CallSign(rng));
  r.Set(diplom::MAnrede, Pick(rng, kSalutations));
}

std::string ShortText(std::mt19937& rng) {
  std::string text;
  const int parts = Uniform(rng, 1, 5);
  for (int i = 0; i < parts; ++i) text += Pick(rng, kPhrases);
  return text;
}

RecordBytes MakeRecord(std::mt19937& rng, int index, int32_t dipNr) {
  // The value-initialized buffer leaves every field not set below at zero.
  RecordBytes bytes{};
  const DiplomRec r(bytes.data());
  // Running numbers are 1 to n, matching the runNrs that MakeWorkload draws renames and deletions
  // from.
  r.SetInt(diplom::RunNr, index + 1);
  r.Set(diplom::DName, AwardName(rng, index));
  r.Set(diplom::DAusgeber, "DARC OV " +
                               std::string(1, static_cast<char>('A' + Uniform(rng, 0, 25))) +
                               std::to_string(Uniform(rng, 1, 59)));
  r.Set(diplom::DAusschreibung, std::string("Ausschreibung ") + Pick(rng, kTowns));
  r.SetInt(diplom::Eindatum, RandomDate(rng, 1985, 2005));
  r.SetInt(diplom::Editdatum, RandomDate(rng, 2005, 2024));
  r.SetInt(diplom::AktDatum, RandomDate(rng, 2010, 2024));
  FillManager(rng, r);
  r.Set(diplom::Kurztext, ShortText(rng));
  r.Set(diplom::DPrefix, Pick(rng, kCountryPrefixes));
  r.SetInt(diplom::DipNr, dipNr);
  r.SetChar(diplom::Worked, Uniform(rng, 0, 1) ? 'J' : 'N');
  r.Set(diplom::Punkte, std::to_string(Uniform(rng, 0, 99)));
  r.Set(diplom::Punktziel, std::to_string(Uniform(rng, 50, 200)));
  return bytes;
}

// The names must be unique in key 6 so that every store has one defined order.
void CheckUniqueNames(const Workload& w) {
  std::set<std::string> seen;
  for (const RecordBytes& r : w.Records) seen.insert(std::string(NameKey(r.data()).View()));
  RecordBytes scratch{};
  for (const NameChange& c : w.Changes) {
    // The scratch record's name field is overwritten for each rename; only its name key is read.
    DiplomRec(scratch.data()).Set(diplom::DName, c.NewName);
    seen.insert(std::string(NameKey(scratch.data()).View()));
  }
  // The set drops duplicates, so 1000 records and 100 renames must give 1100 distinct keys; fewer
  // means two names share a key.
  if (seen.size() != w.Records.size() + w.Changes.size()) {
    std::fprintf(stderr, "award_bench: generated award names are not unique in key 6\n");
    std::exit(2);
  }
}

IFDKeyStr RandomPrefix(std::mt19937& rng, const Workload& w) {
  // The prefix is 1 to 6 characters of a random record's name key; substr stops early if the key
  // is shorter.
  const IFDKeyStr key = NameKey(w.Records[Uniform(rng, 0, w.N - 1)].data());
  IFDKeyStr prefix;
  prefix.Assign(key.View().substr(0, Uniform(rng, 1, 6)));
  return prefix;
}

}  // namespace

const char* PhaseName(Phase p) {
  switch (p) {
    case Phase::Insert:
      return "insert";
    case Phase::Lookup:
      return "lookup";
    case Phase::Walk:
      return "walk";
    case Phase::Window:
      return "window";
    case Phase::Change:
      return "change";
    case Phase::Delete:
      return "delete";
  }
  // Reached only for a value outside the enumeration.
  return "?";
}

IFDKeyStr NameKey(const uint8_t* record) {
  return DiplomKeys(record, kKeyName);
}

Workload MakeWorkload(int n, int lookups, int windows, uint32_t seed) {
  std::mt19937 rng(seed);
  Workload w;
  w.N = n;
  // A pool of 3n numbers from 1000 upward is shuffled and cut to n. For n = 2 the pool is 1000 to
  // 1005 and two distinct numbers are kept.
  std::vector<int32_t> dipNrs(static_cast<size_t>(n) * 3);
  for (size_t i = 0; i < dipNrs.size(); ++i) dipNrs[i] = static_cast<int32_t>(1000 + i);
  std::shuffle(dipNrs.begin(), dipNrs.end(), rng);
  dipNrs.resize(n);
  for (int i = 0; i < n; ++i) w.Records.push_back(MakeRecord(rng, i, dipNrs[i]));
  // Lookups may repeat a number; each one exists among the records.
  for (int i = 0; i < lookups; ++i) w.LookupDipNrs.push_back(dipNrs[Uniform(rng, 0, n - 1)]);
  for (int i = 0; i < windows; ++i) w.WindowStarts.push_back(RandomPrefix(rng, w));
  std::vector<int32_t> runNrs(n);
  for (int i = 0; i < n; ++i) runNrs[i] = i + 1;
  std::shuffle(runNrs.begin(), runNrs.end(), rng);
  // The first n / 10 of the shuffled running numbers are distinct, so no award is renamed twice; n
  // = 25 gives 2 renames.
  for (int i = 0; i < n / 10; ++i) {
    w.Changes.push_back({runNrs[i], AwardName(rng, n + i)});
  }
  // The second shuffle picks deletions independently of renames, so a renamed award may also be
  // deleted.
  std::shuffle(runNrs.begin(), runNrs.end(), rng);
  w.Deletions.assign(runNrs.begin(), runNrs.begin() + n / 2);
  CheckUniqueNames(w);
  return w;
}

// ---- Checksums ----------------------------------------------------------------------------------

namespace {

// Mixes the record 8 bytes at a time: cheap next to any store operation, yet it sees every byte.
uint64_t HashBytes(const uint8_t* p, size_t n) {
  // Mixing in the length makes inputs of different lengths start from different states.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    h = (h ^ v) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  // Bytes left over after the last full 8 are mixed one at a time.
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

}  // namespace

// The first four bytes belong to the data file (the deletion mark), not to the award.
void Checksum::AddRecord(const uint8_t* record) {
  // The sum is a plain addition, so the result does not depend on the order in which records
  // arrive.
  Sum += HashBytes(record + 4, kDiplomRecLen - 4);
  Count += 1;
}

void Checksum::AddInOrder(const uint8_t* record) {
  AddRecord(record);
  const IFDKeyStr key = NameKey(record);
  // Multiplying before adding makes the sequence depend on order: the same keys in another order
  // give another value.
  Sequence = Sequence * 0x100000001B3ull + HashBytes(key.Chars, key.Len);
  Ordered = true;
}

bool Checksum::SameAs(const Checksum& o) const {
  if (Sum != o.Sum || Count != o.Count || Live != o.Live) return false;
  // The sequence is compared only when both checksums come from ordered reads.
  return !Ordered || !o.Ordered || Sequence == o.Sequence;
}

std::string Checksum::Text() const {
  char buf[120];
  std::snprintf(buf, sizeof buf, "sum %016llx count %llu seq %016llx live %llu",
                static_cast<unsigned long long>(Sum), static_cast<unsigned long long>(Count),
                static_cast<unsigned long long>(Sequence), static_cast<unsigned long long>(Live));
  return buf;
}
