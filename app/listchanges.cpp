#include "app/listchanges.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

#include "app/awardfiles.h"
#include "app/datetext.h"
#include "app/diplomrec.h"
#include "app/ownaward.h"
#include "app/textfiles.h"
#include "base/cp1252.h"
#include "engine/besidethread.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/largebuffer.h"
#include "engine/opframe.h"

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// The fields compared, with the labels the report gives them.
struct StrCompared {
  const char* Label;
  StrField Field;
};
constexpr StrCompared kStrings[] = {
    {"Name", diplom::DName},
    {"Ausgeber", diplom::DAusgeber},
    {"Originalausschreibung", diplom::DAusschreibung},
    {"Prefix", diplom::DPrefix},
    {"Anrede", diplom::MAnrede},
    {"Vorname", diplom::MVorname},
    {"Nachname", diplom::MNachname},
    {"Call", diplom::MCall},
    {"Stra\xDF"
     "e",
     diplom::MStrasse},
    {"Hausnummer", diplom::MHausnr},
    {"Landeskennzeichen", diplom::MLandKZ},
    {"PLZ", diplom::MPLZ},
    {"Ort", diplom::MOrt},
    {"Punkte", diplom::Punkte},
    {"Punktziel", diplom::Punktziel},
    {"QRT", diplom::QRT},
    {"Kurztext", diplom::Kurztext},
};
struct DateCompared {
  const char* Label;
  int Offset;
};
constexpr DateCompared kDates[] = {
    {"Eingabedatum", diplom::Eindatum},
    {"Editdatum", diplom::Editdatum},
    {"Punktestand vom", diplom::AktDatum},
};

// One award of a list with the fingerprints of its announcement text and note (the texts, not
// their numbers, which a new list may hand out anew). A 64-bit fingerprint keeps the work file
// small; two different texts share one with a chance too small to matter for a report.
struct ListAward {
  uint8_t Bytes[kDiplomRecLen] = {};
  uint64_t Text = 0;
  uint64_t Note = 0;
  DiplomRec Rec() { return DiplomRec(Bytes); }
};

// FNV-1a, which can be taken a piece at a time: Mix(Mix(kEmptyText, a), b) is the fingerprint of
// a followed by b.
constexpr uint64_t kEmptyText = 14695981039346656037ull;

uint64_t Mix(uint64_t h, std::string_view s) {
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// The fingerprint of every entry of one text file, of the text that a reader finds under its
// number, taken in one pass over the lines without putting any text together: an entry's text
// runs from the first line that starts its number (a repeated start of the same number begins it
// anew) to the start of another number; a later entry of a number already seen is never read.
// They are kept sorted by number; the walks look them up in nearly rising order, so a look-up
// first tries the place after the last one.
class EntryFingerprints {
 public:
  // Takes lines about to be written to a text file as the file will give them back: a line that
  // holds line breaks (a memo text) is read as the lines it becomes, one of which may start an
  // entry of its own.
  void Take(const TextLines& lines) {
    const auto add = [this](std::string_view line) { Add(line); };
    for (const std::string& line : lines) {
      ForEachLineOf(line, add);
      // Written with its line end, a line that is empty or ends in a break gives one more line,
      // an empty one.
      if (line.empty() || line.back() == '\r' || line.back() == '\n') Add({});
    }
    Finish();
  }
  // Reads the file; one that cannot be read has no entries, as for a reader of its texts.
  void Load(const char* name) {
    if (!ForEachLine(name, [this](std::string_view line) { Add(line); })) entries_.clear();
    Finish();
  }
  bool Find(long n, uint64_t& h) const {
    if (entries_.empty()) return false;  // the user's file often has no texts
    size_t at = next_;
    if (at >= entries_.size() || entries_[at].Number != n) {
      at = size_t(std::lower_bound(entries_.begin(), entries_.end(), n,
                                   [](const Entry& e, long x) { return e.Number < x; }) -
                  entries_.begin());
      if (at == entries_.size() || entries_[at].Number != n) return false;
    }
    h = entries_[at].Text;
    next_ = at + 1;
    return true;
  }

 private:
  struct Entry {
    long Number;
    uint64_t Text;
  };
  void Add(std::string_view line) {
    if (!IsTextStart(line)) {
      if (recording_) entries_.back().Text = Mix(Mix(entries_.back().Text, "\r\n"), line);
      return;
    }
    long n = 0;
    for (int i = 0; i < 8; ++i) n = n * 10 + (line[i] - '0');
    if (!recording_ || entries_.back().Number != n) entries_.push_back({n, 0});
    entries_.back().Text = Mix(kEmptyText, line.substr(8));
    recording_ = true;
  }
  // Sorts by number; of a number's entries the first one in the file stays.
  void Finish() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.Number < b.Number; });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const Entry& a, const Entry& b) { return a.Number == b.Number; }),
                   entries_.end());
    recording_ = false;
  }

  std::vector<Entry> entries_;
  bool recording_ = false;  // the last entry is still taking lines
  mutable size_t next_ = 0;
};

// The texts of a published list as fingerprints: those of the import's text file, looked up as a
// reader looks up a reference there (the user's own texts are no part of the list); no text is the
// empty text.
struct ListTexts {
  EntryFingerprints Imported;
  uint64_t Of(std::string_view reference) const { return OfNumber(TextNumber(reference)); }
  uint64_t OfNumber(long n) const {
    uint64_t h = kEmptyText;
    if (n != 0) Imported.Find(n, h);
    return h;
  }
};

// The work file holds of each award only what is compared, packed: the award number, the dates
// and the fingerprints as 4 and 8 bytes (little-endian), the worked flag, then each compared text
// field as a length byte and its characters.
uint64_t GetInt(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

// The fixed part of a packed award, by offset.
constexpr int kNumberAt = 0;   // 4 bytes
constexpr int kDatesAt = 4;    // 3 x 4 bytes
constexpr int kTextAt = 16;    // 8 bytes: the announcement text's fingerprint
constexpr int kNoteAt = 24;    // 8 bytes: the note's fingerprint
constexpr int kWorkedAt = 32;  // 1 byte
constexpr int kFixedPart = 33;

// The longest packed award: the fixed part and every text field full.
constexpr size_t kMostPacked = [] {
  size_t n = kFixedPart;
  for (const StrCompared& c : kStrings) n += 1 + size_t(c.Field.Max);
  return n;
}();

// A packed award is built in a buffer this much larger than the longest one (see Pack).
constexpr size_t kPackSlack = 16;

static_assert(
    [] {
      for (const StrCompared& c : kStrings) {
        if (size_t(c.Field.Offset + c.Field.Max) + kPackSlack > size_t(kDiplomRecLen)) return false;
      }
      return true;
    }(),
    "a compared field lies too near the record's end for Pack's 16-byte pieces");

void PutLe(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Packs the award (a record's bytes and the fingerprints of its texts) into `out` (kMostPacked +
// kPackSlack bytes at least) and answers the length. The text fields are copied as they lie in the
// record, so that no string is made for the many awards that have not changed, and in pieces of 16
// bytes: a copy of a fixed size is a pair of register moves, one of a length known only here is a
// call, seventeen times per award. The last piece may take up to 15 bytes more than the field,
// which lie inside the record (the compared fields end well before it) and are overwritten by the
// next field or left in the slack.
size_t Pack(const uint8_t* bytes, uint64_t text, uint64_t note, uint8_t* out) {
  PutLe(out + kNumberAt, GetInt(bytes + diplom::DipNr, 4), 4);
  for (int i = 0; i < 3; ++i) PutLe(out + kDatesAt + 4 * i, GetInt(bytes + kDates[i].Offset, 4), 4);
  PutLe(out + kTextAt, text, 8);
  PutLe(out + kNoteAt, note, 8);
  out[kWorkedAt] = bytes[diplom::Worked];
  size_t at = kFixedPart;
  for (const StrCompared& c : kStrings) {
    const uint8_t* field = bytes + c.Field.Offset;
    const size_t len = std::min<size_t>(field[0], size_t(c.Field.Max));
    for (size_t k = 0; k < len + 1; k += kPackSlack)
      std::memcpy(out + at + k, field + k, kPackSlack);
    out[at] = static_cast<uint8_t>(len);
    at += len + 1;
  }
  return at;
}

// The length of the packed award at `p` (up to `end`); 0 when the bytes are no whole award.
size_t PackedLength(const uint8_t* p, const uint8_t* end) {
  if (end - p < kFixedPart) return 0;
  const uint8_t* const start = p;
  p += kFixedPart;
  for (const StrCompared& c : kStrings) {
    if (p == end || *p > c.Field.Max || end - p - 1 < *p) return 0;
    p += size_t(*p) + 1;
  }
  return size_t(p - start);
}

// Reads a packed award of a known good length (PackedLength) into `a`.
void Unpack(const uint8_t* p, ListAward& a) {
  const DiplomRec r = a.Rec();
  r.Clear();
  r.SetInt(diplom::DipNr, int32_t(GetInt(p + kNumberAt, 4)));
  for (int i = 0; i < 3; ++i) {
    r.SetInt(kDates[i].Offset, int32_t(GetInt(p + kDatesAt + 4 * i, 4)));
  }
  a.Text = GetInt(p + kTextAt, 8);
  a.Note = GetInt(p + kNoteAt, 8);
  r.SetChar(diplom::Worked, char(p[kWorkedAt]));
  p += kFixedPart;
  for (const StrCompared& c : kStrings) {
    std::memcpy(a.Bytes + c.Field.Offset, p, size_t(*p) + 1);
    p += size_t(*p) + 1;
  }
}

// The saved list, read one award at a time from a buffer that is filled a large piece at a time.
class SavedList {
 public:
  // Without a path: an empty list.
  explicit SavedList(const char* path)
      : in_(path != nullptr ? std::fopen(path, "rb") : nullptr, &std::fclose) {
    failed_ = path != nullptr && !in_;
    eof_ = path == nullptr;
  }
  // False at the end of the file or on a fault (Failed tells which).
  bool Next() {
    if (failed_ || !Fill()) return false;
    if (end_ == pos_) return false;  // the end, between two awards
    packed_ = buf_.data() + pos_;
    packedLen_ = PackedLength(packed_, buf_.data() + end_);
    failed_ = packedLen_ == 0;
    pos_ += packedLen_;
    unpacked_ = false;
    return !failed_;
  }
  bool Failed() const { return failed_; }
  int32_t Number() const { return int32_t(GetInt(packed_ + kNumberAt, 4)); }
  // The whole award, unpacked only when asked for: most awards are only compared packed.
  ListAward& Award() {
    if (!unpacked_) Unpack(packed_, award_);
    unpacked_ = true;
    return award_;
  }
  // Whether `packed` holds the bytes this award was saved as (most awards do not change).
  bool Same(const uint8_t* packed, size_t len) const {
    return len == packedLen_ && std::memcmp(packed, packed_, len) == 0;
  }

 private:
  // Makes sure that a whole award lies in the buffer unless the file ends first.
  bool Fill() {
    if (end_ - pos_ >= kMostPacked || eof_) return true;
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    const size_t want = buf_.size() - end_;
    const size_t got = std::fread(buf_.data() + end_, 1, want, in_.get());
    end_ += got;
    eof_ = got < want;
    failed_ = eof_ && std::ferror(in_.get()) != 0;
    return !failed_;
  }

  FilePtr in_;
  std::vector<uint8_t> buf_ = std::vector<uint8_t>(size_t{1} << 20);
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  ListAward award_;
  const uint8_t* packed_ = nullptr;
  size_t packedLen_ = 0;
  bool unpacked_ = false;
  bool failed_ = false;
};

std::vector<FieldChange> Differences(ListAward& old, ListAward& now) {
  std::vector<FieldChange> out;
  const DiplomRec a = old.Rec();
  const DiplomRec b = now.Rec();
  for (const StrCompared& c : kStrings) {
    if (a.Get(c.Field) != b.Get(c.Field)) out.push_back({c.Label, a.Get(c.Field), b.Get(c.Field)});
  }
  for (const DateCompared& c : kDates) {
    const std::string x = DayText(ShownDate(a.GetInt(c.Offset)));
    const std::string y = DayText(ShownDate(b.GetInt(c.Offset)));
    if (x != y) out.push_back({c.Label, x, y});
  }
  if (a.GetChar(diplom::Worked) != b.GetChar(diplom::Worked)) {
    out.push_back({"gearbeitet", std::string(1, a.GetChar(diplom::Worked)),
                   std::string(1, b.GetChar(diplom::Worked))});
  }
  if (old.Text != now.Text) out.push_back({"Ausschreibung", "", "", true});
  if (old.Note != now.Note) out.push_back({"eigene Notiz", "", "", true});
  return out;
}

// The awards of the open import copy, packed with the fingerprints of their texts, in award-number
// order. They come from the block the import has just added, or else from the import copy's slots
// read in large blocks (a walk of the number index would read them one at a time, each from its
// own place), and are then put in number order; the import copy takes a number once only, so the
// order is the index's. The fingerprints are put in afterwards, so that the texts can be
// fingerprinted while the awards are read.
class ImportedList {
  // Room reserved per award; a list of longer ones grows the buffer.
  static constexpr size_t kTypicalPacked = 256;

 public:
  // Reads the awards from `added` where they are the import copy's (the block that was added, less
  // the awards refused for a number taken before), else from the import copy; false when it could
  // not be read to its end.
  bool Read(IFDFile* f, const AddedAwards* added) {
    const int32_t live = f->LiveRecordCount();
    if (added != nullptr && added->Count - added->Refused == live) {
      bytes_.Reserve(size_t(added->Count) * kTypicalPacked);
      awards_.reserve(size_t(added->Count));
      for (int32_t i = 0; i < added->Count; ++i) {
        Take(this, added->Records + size_t(i) * kDiplomRecLen, 0);
      }
      if (PutInOrder() == size_t(live)) return true;
      *this = ImportedList();  // not the import copy after all: read it back
    }
    bytes_.Reserve(size_t(std::max(live, 0)) * kTypicalPacked);
    awards_.reserve(size_t(std::max(live, 0)));
    f->ForEachInSlotOrder(Take, this);
    if (IFDResult != 0) return false;
    PutInOrder();
    return true;
  }
  // Puts in the fingerprints of the texts (they may be taken while the awards are read).
  void TakeTexts(const ListTexts& texts) {
    uint8_t* const bytes = bytes_.Data();
    for (const Award& a : awards_) {
      PutLe(bytes + a.At + kTextAt, texts.OfNumber(a.Text), 8);
      PutLe(bytes + a.At + kNoteAt, texts.OfNumber(a.Note), 8);
    }
  }
  size_t Count() const { return order_.size(); }
  int32_t Number(size_t i) const { return awards_[order_[i]].Number; }
  const uint8_t* Packed(size_t i) const { return bytes_.Data() + awards_[order_[i]].At; }
  size_t Length(size_t i) const { return awards_[order_[i]].Len; }
  void Get(size_t i, ListAward& a) const { Unpack(Packed(i), a); }

 private:
  struct Award {
    int32_t Number;
    uint32_t Len;
    size_t At;
    int32_t Text;  // the numbers of the texts, until TakeTexts
    int32_t Note;
    bool operator<(const Award& o) const { return Number < o.Number; }  // for minmax_element
  };
  static bool Take(void* context, const uint8_t* record, int32_t /*ref*/) {
    auto* self = static_cast<ImportedList*>(context);
    const DiplomRec r(const_cast<uint8_t*>(record));
    uint8_t packed[kMostPacked + kPackSlack];
    const size_t len = Pack(record, 0, 0, packed);
    self->awards_.push_back({r.GetInt(diplom::DipNr), uint32_t(len), self->bytes_.Size(),
                             int32_t(TextNumber(r.View(diplom::DText))),
                             int32_t(TextNumber(r.View(diplom::EText)))});
    self->bytes_.Append(packed, len);
    return true;
  }
  // Puts the awards in number order, the first of a number only (the import copy refuses a number
  // it holds), and answers how many there are. The awards stay where they are, in slot order, in
  // which their texts are looked up.
  size_t PutInOrder() {
    if (!PlaceByNumber()) {
      order_.resize(awards_.size());
      for (size_t i = 0; i < order_.size(); ++i) order_[i] = uint32_t(i);
      const auto less = [this](uint32_t a, uint32_t b) {
        return awards_[a].Number < awards_[b].Number;
      };
      const auto same = [this](uint32_t a, uint32_t b) {
        return awards_[a].Number == awards_[b].Number;
      };
      std::stable_sort(order_.begin(), order_.end(), less);
      order_.erase(std::unique(order_.begin(), order_.end(), same), order_.end());
    }
    return order_.size();
  }
  // Award numbers are few digits: where they lie close together each goes straight to its place,
  // which is quicker than sorting; of a number the first stays. False where they lie far apart.
  bool PlaceByNumber() {
    order_.clear();
    if (awards_.empty()) return true;
    const auto [low, high] = std::minmax_element(awards_.begin(), awards_.end());
    const size_t range = size_t(int64_t(high->Number) - low->Number) + 1;
    if (range > 4 * awards_.size() + 1024) return false;
    std::vector<uint32_t> place(range, 0);  // index + 1; 0: no award of the number
    const int32_t first = low->Number;
    for (size_t i = 0; i < awards_.size(); ++i) {
      uint32_t& p = place[size_t(awards_[i].Number - first)];
      if (p == 0) p = uint32_t(i + 1);
    }
    order_.reserve(awards_.size());
    for (const uint32_t p : place) {
      if (p != 0) order_.push_back(p - 1);
    }
    return true;
  }

  // Awards are looked up in number order, often far from where the slot walk put them: in huge
  // pages, that costs a cache miss, not also a miss of the address translation.
  LargeBuffer bytes_;
  std::vector<Award> awards_;    // in slot order
  std::vector<uint32_t> order_;  // awards_ in number order, the first of each number
};

// Reads the import copy's awards while the texts are fingerprinted on a thread of their own (the
// two take about as long); the texts are `importTexts` or those of the import's text file. False
// when the import copy could not be read to its end.
bool ReadImportedList(const TextLines* importTexts, const AddedAwards* added, ListTexts& texts,
                      ImportedList& list) {
  bool read = false;
  RunBeside(
      [importTexts, &texts] {
        if (importTexts != nullptr) {
          texts.Imported.Take(*importTexts);
        } else {
          texts.Imported.Load(kImportTextFile);
        }
      },
      [&] { read = list.Read(Awards().ImportFile(), added); });
  if (read) list.TakeTexts(texts);
  return read;
}

AwardChange Change(AwardChange::Kind kind, ListAward& award) {
  AwardChange c;
  c.Type = kind;
  c.DipNr = award.Rec().GetInt(diplom::DipNr);
  c.Name = award.Rec().Get(diplom::DName);
  return c;
}

// A list file written one packed award at a time.
class ListWriter {
 public:
  // Without a path the awards go nowhere.
  explicit ListWriter(const char* path)
      : path_(path), out_(path != nullptr ? std::fopen(path, "wb") : nullptr, &std::fclose) {
    ok_ = out_ != nullptr;
    // A list is some megabytes written a hundred bytes at a time: a large buffer spares the
    // system a write call for every few awards.
    if (ok_) std::setvbuf(out_.get(), nullptr, _IOFBF, size_t{1} << 20);
  }
  bool Ok() const { return ok_; }
  void Put(const uint8_t* packed, size_t len) {
    if (!ok_) return;
    ok_ = std::fwrite(packed, 1, len, out_.get()) == len;
    ++count_;
  }
  // True when the file holds at least one award and every award put (`whole`: the list was
  // walked to its end), and with `sync` is on disk; otherwise the file is removed.
  bool Close(bool whole, bool sync) {
    if (!out_) return false;
    bool ok = ok_ && whole && count_ > 0 && std::fflush(out_.get()) == 0;
    ok = ok && (!sync || fsync(fileno(out_.get())) == 0);
    ok = std::fclose(out_.release()) == 0 && ok;
    if (!ok) unlink(path_);
    return ok;
  }

 private:
  const char* path_;
  FilePtr out_;
  bool ok_ = false;
  int count_ = 0;
};

// The walk beside the saved list; every award of the import copy also goes to `next`.
void Merge(SavedList& old, const ImportedList& list, std::vector<AwardChange>& out,
           ListWriter& next) {
  constexpr size_t kAhead = 8;
  ListAward now;
  size_t i = 0;
  bool haveOld = old.Next();
  while (i < list.Count() || haveOld) {
    const bool haveNew = i < list.Count();
    // The awards lie in slot order: those a few steps ahead are asked for now, so that their
    // cache misses overlap with this one's.
    if (i + kAhead < list.Count()) {
      const uint8_t* ahead = list.Packed(i + kAhead);
      for (size_t k = 0; k < list.Length(i + kAhead); k += 64) __builtin_prefetch(ahead + k);
    }
    const int32_t newNr = haveNew ? list.Number(i) : 0;
    const int32_t oldNr = haveOld ? old.Number() : 0;
    const bool takeNew = haveNew && (!haveOld || newNr <= oldNr);
    const bool takeOld = haveOld && (!haveNew || oldNr <= newNr);
    if (takeNew && !takeOld) {
      list.Get(i, now);
      out.push_back(Change(AwardChange::kNew, now));
    } else if (takeOld && !takeNew) {
      out.push_back(Change(AwardChange::kWithdrawn, old.Award()));
    } else if (!old.Same(list.Packed(i), list.Length(i))) {
      list.Get(i, now);
      std::vector<FieldChange> fields = Differences(old.Award(), now);
      if (!fields.empty()) {
        out.push_back(Change(AwardChange::kChanged, now));
        out.back().Fields = std::move(fields);
      }
    }
    if (takeNew) {
      next.Put(list.Packed(i), list.Length(i));
      ++i;
    }
    if (takeOld) haveOld = old.Next();
  }
}

// Compares the open import copy with the list saved in `path` (nullptr: none, the first import),
// handing every award of the import copy to `next`; `walked` tells that it was walked to its end.
ListChanges CompareWith(const char* path, const TextLines* importTexts, const AddedAwards* added,
                        ListWriter& next, bool& walked) {
  ListChanges changes;
  walked = false;
  if (Awards().ImportFile() != nullptr) {
    ListTexts texts;
    ImportedList list;
    walked = ReadImportedList(importTexts, added, texts, list);
    SavedList old(path);
    if (walked) Merge(old, list, changes.Awards, next);
    changes.Compared = path != nullptr && walked && !old.Failed();
  }
  changes.Failed = path != nullptr && !changes.Compared;
  if (!changes.Compared) changes.Awards.clear();
  return changes;
}

enum class ListSaved { kEmpty, kSaved, kFailed };

// Saves the open import copy with its texts to `path` in award-number order.
ListSaved SaveImportCopy(const char* path) {
  IFDFile* f = Awards().ImportFile();
  if (f == nullptr) return ListSaved::kFailed;
  ListTexts texts;
  ImportedList list;
  if (!ReadImportedList(nullptr, nullptr, texts, list)) return ListSaved::kFailed;
  if (list.Count() == 0) return ListSaved::kEmpty;
  ListWriter out(path);
  for (size_t i = 0; i < list.Count(); ++i) out.Put(list.Packed(i), list.Length(i));
  return out.Close(out.Ok(), false) ? ListSaved::kSaved : ListSaved::kFailed;
}

// Syncs the program folder's entries (a file system that cannot sync a folder offers nothing more).
void SyncProgramFolder() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

const char* KindText(AwardChange::Kind kind) {
  switch (kind) {
    case AwardChange::kNew:
      return "neu";
    case AwardChange::kWithdrawn:
      return "zur\xFC"
             "ckgezogen";
    case AwardChange::kChanged:
      break;
  }
  return "ge\xE4ndert";
}

}  // namespace

bool SaveListForComparison(const char* path) {
  return SaveImportCopy(path) == ListSaved::kSaved;
}

ListChanges CompareWithSavedList(const char* path, const TextLines* importTexts) {
  ListWriter nowhere(nullptr);
  bool walked = false;
  ListChanges changes = CompareWith(path, importTexts, nullptr, nowhere, walked);
  std::remove(path);
  return changes;
}

ComparisonBase KeepComparisonBase() {
  ComparisonBase base;
  // One that exists but cannot be read is still the base: the comparison fails, and says so.
  if (access(kPublishedListFile, F_OK) == 0 || errno != ENOENT) {
    base.Path = kPublishedListFile;
    return base;
  }
  switch (SaveImportCopy(kListCompareFile)) {
    case ListSaved::kSaved:
      base.Path = kListCompareFile;
      break;
    case ListSaved::kFailed:
      base.Failed = true;
      break;
    case ListSaved::kEmpty:
      break;
  }
  return base;
}

ListChanges CompareWithListBefore(const ComparisonBase& base, const TextLines* importTexts,
                                  const AddedAwards* added) {
  ListWriter next(kPublishedListWorkFile);
  bool walked = false;
  ListChanges changes = CompareWith(base.Path, importTexts, added, next, walked);
  changes.Failed = changes.Failed || base.Failed;
  changes.PublishedListWritten = next.Close(walked, true);
  // The published list no longer tells what the import copy came from: without a new one the next
  // import compares with the import copy.
  if (!changes.PublishedListWritten) unlink(kPublishedListFile);
  if (base.Path == kListCompareFile) unlink(kListCompareFile);
  return changes;
}

void KeepPublishedList(const ListChanges& changes) {
  if (!changes.PublishedListWritten) return;
  if (std::rename(kPublishedListWorkFile, kPublishedListFile) != 0) {
    unlink(kPublishedListFile);
    unlink(kPublishedListWorkFile);
    return;
  }
  SyncProgramFolder();
}

void MarkHiddenByOwn(ListChanges& changes) {
  if (Awards().DiplomFile() == nullptr) return;
  const auto result = IFDResult;
  for (AwardChange& c : changes.Awards) {
    if (c.Type == AwardChange::kWithdrawn) continue;  // no published award left to hide
    AwardRecord award;
    c.HiddenByOwn = Awards().FindAward(c.DipNr, award) && IsOwnAward(award);
  }
  IFDResult = result;
}

std::string ChangeReportText(const ListChanges& changes, const std::string& when) {
  if (changes.Awards.empty()) return "";
  int counts[3] = {};
  int hidden = 0;
  for (const AwardChange& c : changes.Awards) {
    ++counts[c.Type];
    hidden += c.HiddenByOwn ? 1 : 0;
  }
  std::string r = AnsiToUtf8("\xC4nderungen der Diplomliste beim Einlesen am ") + when + "\n";
  r += AnsiToUtf8("neu: " + std::to_string(counts[AwardChange::kNew]) + ", zur\xFC" +
                  "ckgezogen: " + std::to_string(counts[AwardChange::kWithdrawn]) +
                  ", ge\xE4ndert: " + std::to_string(counts[AwardChange::kChanged]) +
                  ", davon mit eigenem Diplom gleicher Nummer: " + std::to_string(hidden)) +
       "\n";
  for (const AwardChange& c : changes.Awards) {
    std::string line =
        std::string(KindText(c.Type)) + " " + std::to_string(c.DipNr) + ": " + c.Name;
    if (c.HiddenByOwn) line += "  [eigenes Diplom gleicher Nummer wird angezeigt]";
    r += AnsiToUtf8(line) + "\n";
    for (const FieldChange& f : c.Fields) {
      const std::string detail =
          f.IsText ? " (Text ge\xE4ndert)" : ": \"" + f.Old + "\" -> \"" + f.New + "\"";
      r += AnsiToUtf8("    " + f.Label + detail) + "\n";
    }
  }
  return r;
}

std::string ListComparisonFailedText() {
  return "Die Liste konnte nicht mit der zuvor eingelesenen verglichen werden; ihre \xC4nderungen "
         "werden diesmal nicht gemeldet.";
}

std::string ReportTimeText(const std::tm& local) {
  const int32_t day = DayNumberOf(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  const int32_t seconds = local.tm_hour * 3600 + local.tm_min * 60;
  return DayText(day) + " " + std::string(FormatTimePicture("hh:mm", seconds).View());
}

std::string ReportTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ReportTimeText(local);
}

std::string ChangeReportFileName(int year, int month, int day) {
  char name[64];
  std::snprintf(name, sizeof name, "Listenaenderungen-%04d-%02d-%02d.txt", year, month, day);
  return name;
}

bool KeepChangeReport(const ListChanges& changes, std::string* fileName) {
  if (changes.Awards.empty()) return true;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name =
      ChangeReportFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const std::string text = ChangeReportText(changes, ReportTimeText(local)) + "\n";
  FILE* f = std::fopen(name.c_str(), "ab");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) return false;
  if (fileName != nullptr) *fileName = name;
  return true;
}
