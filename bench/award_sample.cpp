/*
 * Writes a dBASE-style award table, its memo file and the user's own-data and note files, all from
 * one seeded generator, so the same award count always yields byte-identical files. Plan fixes the
 * counts first; ShuffledNumbers then hands distinct award numbers to the rows, and RowFields
 * builds each row while Memo collects its announcement texts. Live rows picked at even spacing and
 * the extra new awards are parsed back through AwardFromTableRow and changed by MakeOwn. Every
 * random choice draws from the same Dice in a fixed order, so reordering, adding or removing any
 * draw changes every later value in all four files.
 */
#include "bench/award_sample.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "app/awardimport.h"
#include "app/diplomrec.h"
#include "app/owndata.h"
#include "app/textfiles.h"
#include "app/textlines.h"
#include "base/cp1252.h"
#include "engine/dateconv.h"

namespace {

using Words = std::vector<std::string_view>;

// Word lists are UTF-8 literals; Dice::Pick converts the chosen word to ANSI, so every row and
// text is built in ANSI and only memo texts are converted again by Oem.
const Words kTowns = {"Berlin",     "Hamburg",  "München",  "Köln",     "Frankfurt", "Stuttgart",
                      "Düsseldorf", "Leipzig",  "Dortmund", "Essen",    "Bremen",    "Dresden",
                      "Hannover",   "Nürnberg", "Kassel",   "Würzburg", "Lübeck",    "Görlitz",
                      "Passau",     "Rostock",  "Wien",     "Graz",     "Zürich",    "Bern"};
const Words kFirst = {"Hans",   "Peter",  "Klaus", "Jürgen",   "Uwe",    "Günter",
                      "Monika", "Sabine", "Ute",   "Wolfgang", "Dieter", "Brigitte",
                      "Jörg",   "Heike",  "Ralf",  "Bärbel",   "Horst"};
const Words kLast = {"Müller", "Schmidt", "Schneider", "Fischer",  "Weber",   "Meyer",
                     "Wagner", "Becker",  "Schulz",    "Hoffmann", "Schäfer", "Koch",
                     "Bauer",  "Richter", "Klein",     "Wolf",     "Schröder"};
const Words kStreets = {"Hauptstraße", "Bahnhofstraße", "Gartenweg", "Schulstraße", "Lindenallee",
                        "Am Markt",    "Bergstraße",    "Waldweg",   "Kirchplatz",  "Rosenstraße"};
const Words kThemes = {"Burgen", "Leuchttürme", "Inseln",     "Städte",  "Flüsse",
                       "Berge",  "Bahnhöfe",    "Kirchen",    "Brücken", "Seen",
                       "Mühlen", "Schlösser",   "Landkreise", "Gipfel",  "Sternwarten"};
const Words kKinds = {"Diplom", "Award", "Trophy", "Zertifikat"};
const Words kClubs = {"DARC", "OEVSV", "USKA", "VFDB", "AGCW", "DIG", "RTA", "HSC"};
const Words kPrefixes = {"DL", "DA", "DK", "DJ", "OE", "HB9", "PA",
                         "ON", "F",  "G",  "I",  "SP", "OK",  "dl"};
const Words kSalutations = {"Herr", "Frau", "OM", "YL"};
const Words kCallPrefixes = {"DL", "DK", "DJ", "DF", "DO", "OE", "HB9"};
const Words kBands = {"80 m", "40 m", "20 m", "15 m", "10 m", "2 m"};

constexpr uint32_t kSeed = 19980305;
constexpr int32_t kFirstOwnNumber = 100000;  // own awards beyond the list's 5-digit numbers
constexpr long kFirstOwnNote = 200001;

// Memo texts come from DOS programs: umlauts and sharp s in the DOS code page.
std::string Oem(std::string_view ansi) {
  // Only the seven listed byte values are replaced; every other byte, ASCII included, passes
  // through unchanged, so the text keeps its length.
  std::string out(ansi);
  for (char& c : out) {
    switch (static_cast<unsigned char>(c)) {
      case 0xFC:
        c = '\x81';
        break;
      case 0xE4:
        c = '\x84';
        break;
      case 0xC4:
        c = '\x8E';
        break;
      case 0xF6:
        c = '\x94';
        break;
      case 0xD6:
        c = '\x99';
        break;
      case 0xDC:
        c = '\x9A';
        break;
      case 0xDF:
        c = '\xE1';
        break;
      default:
        break;
    }
  }
  return out;
}

// A fixed-width table field: cut, then filled with blanks (on the left for numbers).
std::string Field(std::string_view ansi, size_t len, bool right = false) {
  std::string s(ansi.substr(0, len));
  // The cut comes first, so len - s.size() never underflows; for example Field("42", 5, true)
  // gives three blanks then "42", and without `right` it gives "42" then three blanks.
  return right ? std::string(len - s.size(), ' ') + s : s + std::string(len - s.size(), ' ');
}

// A generator whose numbers are the same on every platform.
class Dice {
 public:
  // Takes the raw mt19937 output modulo the range instead of a standard distribution, because
  // mt19937's sequence is fixed by the standard while distributions may differ between libraries;
  // both bounds are inclusive, so Int(1, 9) yields 1 to 9.
  int Int(int lo, int hi) { return lo + static_cast<int>(gen_() % uint32_t(hi - lo + 1)); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  std::string Pick(const Words& w) {
    return Utf8ToAnsi(w[static_cast<size_t>(Int(0, int(w.size()) - 1))]);
  }

 private:
  std::mt19937 gen_{kSeed};
};

std::string CallSign(Dice& d) {
  const std::string prefix = d.Pick(kCallPrefixes);
  std::string call = prefix + std::to_string(d.Int(1, 9));
  // A two-letter prefix such as "DL" gets 2 or 3 suffix letters, the three-letter "HB9" exactly 2;
  // the index range 0 to 21 matches the 22 letters of the string below.
  const int letters = d.Int(2, prefix.size() < 3 ? 3 : 2);
  for (int i = 0; i < letters; ++i) call += "ABCDEFGHKLMNPRSTUVWXYZ"[d.Int(0, 21)];
  return call;
}

std::string Date(Dice& d, int firstYear, int lastYear) {
  // One date in ten is left blank as eight spaces; days stop at 28 so every month gives a valid
  // date.
  if (d.Chance(10)) return std::string(8, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.Int(firstYear, lastYear), d.Int(1, 12),
                d.Int(1, 28));
  return buf;
}

std::string Announcement(Dice& d, const std::string& name, const std::string& town,
                         const std::string& club) {
  std::vector<std::string> lines = {
      "Ausschreibung zum " + name, "Herausgeber: " + club + ", Diplommanager in " + town + ".",
      Utf8ToAnsi("Es zählen Verbindungen ab ") + std::to_string(d.Int(1970, 2015)) +
          Utf8ToAnsi(" auf allen Bändern."),
      Utf8ToAnsi("Benötigt werden ") + std::to_string(d.Int(1, 4) * 25) + " Punkte; jede Station " +
          Utf8ToAnsi("zählt einmal."),
      Utf8ToAnsi("Anträge mit Logbuchauszug an den Diplommanager. Gebühr: ") +
          std::to_string(d.Int(5, 12)) + " Euro oder IRCs."};
  // The optional line goes in at position 1, and the resize below keeps between 2 and all lines,
  // so a text may end early yet always keeps its heading and publisher line.
  if (d.Chance(10)) {
    lines.insert(lines.begin() + 1,
                 Utf8ToAnsi("Sonderwertung: jede Aktivierung von Burg, Leuchtturm oder Insel zählt "
                            "doppelt."));
  }
  lines.resize(static_cast<size_t>(d.Int(2, int(lines.size()))));
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\r\n") + l;
  return text;
}

// The memo file: block 0 holds the number of the next free block.
class Memo {
 public:
  // Block 0 is the header, so the first text lands in block 1.
  Memo() : bytes_(512, '\0') { SetNextFree(); }
  // Appends a text and answers its first block.
  long Add(const std::string& ansi) {
    // Worked example: with 512 bytes stored, a 300-byte text starts at block 1; adding it and the
    // two terminator bytes gives 814 bytes, padded to 1024, so the next-free count becomes 2.
    const long block = static_cast<long>(bytes_.size() / 512);
    bytes_ += Oem(ansi) + "\x1A\x1A";
    bytes_.resize((bytes_.size() + 511) / 512 * 512, '\0');
    SetNextFree();
    ++texts_;
    return block;
  }
  const std::string& Bytes() const { return bytes_; }
  int Texts() const { return texts_; }

 private:
  void SetNextFree() {
    const auto next = static_cast<uint32_t>(bytes_.size() / 512);
    // Stores the block count in the first four bytes, lowest byte first.
    for (int i = 0; i < 4; ++i) bytes_[size_t(i)] = static_cast<char>(next >> (8 * i));
  }
  std::string bytes_;
  int texts_ = 0;
};

// One table row after the deletion flag (317 bytes).
std::string RowFields(Dice& d, int number, Memo* memo) {
  const std::string theme = d.Pick(kThemes);
  const std::string town = d.Pick(kTowns);
  const std::string name = theme + "-" + d.Pick(kKinds) + " " + town;
  const std::string club = d.Pick(kClubs);
  std::string dtext;
  // Rows without a memo, such as the new own awards that pass nullptr, keep dtext empty, and the
  // memo field stays blank.
  if (memo != nullptr && d.Chance(80))
    dtext = std::to_string(memo->Add(Announcement(d, name, town, club)));
  // Field widths add up to 317 bytes, so with the deletion flag every row is 318 bytes, the row
  // length written into the header.
  std::string row =
      Field(name, 30) + Field(club, 10) + Field(theme + " " + std::to_string(d.Int(1, 9)), 20);
  row += Date(d, 1985, 2005) + Date(d, 2006, 2024) + Date(d, 2010, 2024);
  row += Field(d.Pick(kFirst), 15) + Field(d.Pick(kLast), 20);
  row += Field(d.Pick({"D", "A", "CH"}), 4) + Field(std::to_string(d.Int(10000, 99999)), 8);
  row += Field(town, 30) + Field(d.Pick(kStreets), 25);
  row += Field(std::to_string(d.Int(1, 120)), 8) + Field(CallSign(d), 6);
  row += Field(d.Pick(kSalutations), 5);
  const std::string shortText = d.Chance(5) ? theme + " und Leuchtturm " + town + ", " + club
                                            : theme + " in und um " + town + ", " + club;
  row += Field(shortText, 65);
  row += Field(d.Pick(kPrefixes), 4) + Field(dtext, 10, true);
  // Picks 'J', 'N' or a blank for the one-byte field after the award number.
  row += Field(std::to_string(number), 5, true) + "JN "[d.Int(0, 2)];
  row += Field(std::to_string(d.Int(0, 99)), 4) + Field(std::to_string(d.Int(1, 4) * 25), 4);
  row += Field("", 10) + Field(d.Chance(10) ? "QRT" : "", 9);
  return row;
}

// A text number as the text files write it.
std::string EightDigits(long n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08ld", n);
  return buf;
}

// The user's note on an own award: a few lines, now and then naming a lighthouse.
TextLines OwnNote(Dice& d, long number, const DiplomRec& rec) {
  // The note number heads the first line in the same eight-digit form that MakeOwn writes into
  // EText, e.g. 200001 becomes "00200001", which ties each note to its award.
  TextLines lines = {EightDigits(number) + Utf8ToAnsi("Eigene Notiz: gearbeitet mit ") +
                         CallSign(d) + " auf " + d.Pick(kBands) + ", QSL-Karte " +
                         (d.Chance(50) ? "erhalten." : "noch offen."),
                     "Es fehlen noch " + std::to_string(d.Int(1, 40)) + " Punkte; Antrag an " +
                         rec.Get(diplom::MVorname) + " " + rec.Get(diplom::MNachname) + " in " +
                         rec.Get(diplom::MOrt) + "."};
  if (d.Chance(20))
    lines.push_back(Utf8ToAnsi("Aktivierung am Leuchtturm zählt doppelt, Termin prüfen."));
  return lines;
}

// Turns a table row into the user's version of the award: worked, points and date changed, an
// own note attached, marked as own.
void MakeOwn(Dice& d, const DiplomRec& rec, long note, TextLines& notes) {
  // Writes into the caller's record buffer; the note is built last because it reads contact name
  // and town back from that record.
  rec.SetChar(diplom::Worked, 'J');
  rec.Set(diplom::Punkte, std::to_string(d.Int(10, 99)));
  rec.SetInt(diplom::Editdatum, ParseDatePicture("YYYYMMDD", Date(d, 2020, 2024)));
  rec.Set(diplom::EText, EightDigits(note));
  rec.SetChar(diplom::Eigen, 'E');
  const TextLines lines = OwnNote(d, note, rec);
  notes.insert(notes.end(), lines.begin(), lines.end());
}

// The award numbers of the list: distinct, in random order.
std::vector<int> ShuffledNumbers(Dice& d) {
  std::vector<int> numbers(kMostListedAwards);
  for (int i = 0; i < kMostListedAwards; ++i) numbers[size_t(i)] = i + 1;
  // Fisher-Yates shuffle of 1 to 99999; Plan keeps Rows at most kMostListedAwards, so every row
  // gets its own number.
  for (int i = kMostListedAwards - 1; i > 0; --i)
    std::swap(numbers[size_t(i)], numbers[size_t(d.Int(0, i))]);
  return numbers;
}

std::string TableHeader(int rows) {
  std::string h(802, '\0');
  h[0] = '\x83';
  h[1] = 126;
  h[2] = 3;
  h[3] = 5;
  // The row count is stored in bytes 4 to 7, lowest byte first.
  for (int i = 0; i < 4; ++i) h[size_t(4 + i)] = static_cast<char>(uint32_t(rows) >> (8 * i));
  h[8] = static_cast<char>(802 & 0xFF);
  h[9] = static_cast<char>(802 >> 8);
  h[10] = static_cast<char>(318 & 0xFF);
  h[11] = static_cast<char>(318 >> 8);
  return h;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is checked as well, since buffered data may fail to reach the file only when it is
  // closed.
  return std::fclose(f) == 0 && ok;
}

// Sizes of the parts: about 2 % own awards, half of them new; about 1 % deleted rows.
bool Plan(int awards, SampleCounts& c, std::string& error) {
  // Worked example: 1000 awards give 20 own awards, 10 new and 10 changed, 990 live rows and 9
  // deleted rows, 999 rows in all; below 100 awards the own count stays at 2.
  const int own = awards / 50 < 2 ? 2 : awards / 50;
  c.OwnNew = own / 2;
  c.OwnChanged = own - c.OwnNew;
  c.Live = awards - c.OwnNew;
  if (c.Live < c.OwnChanged || c.Live > kMostListedAwards) {
    error =
        "an award count from 4 to about 101,000 is needed (the list's award numbers have 5 "
        "digits)";
    return false;
  }
  const int deleted =
      c.Live / 100 < kMostListedAwards - c.Live ? c.Live / 100 : kMostListedAwards - c.Live;
  c.Rows = c.Live + deleted;
  return true;
}

}  // namespace

bool WriteSampleFiles(const std::string& dir, int awards, SampleCounts& c, std::string& error) {
  c = {};
  if (!Plan(awards, c, error)) return false;
  Dice d;
  const std::vector<int> numbers = ShuffledNumbers(d);
  Memo memo;
  std::string table = TableHeader(c.Rows);
  TextLines own;
  TextLines notes;
  uint8_t bytes[kDiplomRecLen];
  const DiplomRec rec(bytes);
  int deleted = 0;
  int live = 0;
  for (int i = 0; i < c.Rows; ++i) {
    // Spreads exactly Rows - Live deletions evenly; with 999 rows and 9 deletions the quotient
    // first reaches 1 at i = 110, then every 111 rows, the last at i = 998.
    const bool isDeleted = int64_t(i + 1) * (c.Rows - c.Live) / c.Rows > deleted;
    const int textsBefore = memo.Texts();
    const std::string row = (isDeleted ? "*" : " ") + RowFields(d, numbers[size_t(i)], &memo);
    table += row;
    if (isDeleted) {
      ++deleted;
      continue;
    }
    // Texts of deleted rows stay in the memo file but are not counted.
    c.MemoTexts += memo.Texts() - textsBefore;  // texts of deleted rows are not imported
    // Own versions of imported awards, spread evenly over the list.
    if (int64_t(live + 1) * c.OwnChanged / c.Live > int64_t(live) * c.OwnChanged / c.Live) {
      rec.Clear();
      AwardFromTableRow(row.data(), rec);
      // Note numbers run on from 200001 over all own awards, changed and new, in the order they
      // are made.
      MakeOwn(d, rec, kFirstOwnNote + long(own.size()), notes);
      own.push_back(FormatOwnLine(rec));
    }
    ++live;
  }
  table += '\x1A';
  for (int i = 0; i < c.OwnNew; ++i) {
    const std::string row = " " + RowFields(d, 0, nullptr);
    rec.Clear();
    AwardFromTableRow(row.data(), rec);
    // New awards start at 100000, above every 5-digit list number, so they never clash with an
    // imported award.
    rec.SetInt(diplom::DipNr, kFirstOwnNumber + i);
    MakeOwn(d, rec, kFirstOwnNote + long(own.size()), notes);
    own.push_back(FormatOwnLine(rec));
  }
  c.OwnNotes = static_cast<int>(own.size());
  const bool ok =
      WriteFile(dir + "/" + kTableFile, table) && WriteFile(dir + "/" + kMemoFile, memo.Bytes()) &&
      SaveLines(dir + "/" + kOwnDataFile, own) && SaveLines(dir + "/" + kOwnTextFile, notes);
  if (!ok) error = "cannot write the sample files in " + dir;
  return ok;
}
