#include "app/comparedlist.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/awardfiles.h"
#include "app/textfiles.h"
#include "engine/besidethread.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"

namespace {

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

}  // namespace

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

namespace {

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
  for (const StrCompared& c : kComparedStrings) n += 1 + size_t(c.Field.Max);
  return n;
}();

// A packed award is built in a buffer this much larger than the longest one (see Pack).
constexpr size_t kPackSlack = 16;

static_assert(
    [] {
      for (const StrCompared& c : kComparedStrings) {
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
  for (int i = 0; i < 3; ++i)
    PutLe(out + kDatesAt + 4 * i, GetInt(bytes + kComparedDates[i].Offset, 4), 4);
  PutLe(out + kTextAt, text, 8);
  PutLe(out + kNoteAt, note, 8);
  out[kWorkedAt] = bytes[diplom::Worked];
  size_t at = kFixedPart;
  for (const StrCompared& c : kComparedStrings) {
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
  for (const StrCompared& c : kComparedStrings) {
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
    r.SetInt(kComparedDates[i].Offset, int32_t(GetInt(p + kDatesAt + 4 * i, 4)));
  }
  a.Text = GetInt(p + kTextAt, 8);
  a.Note = GetInt(p + kNoteAt, 8);
  r.SetChar(diplom::Worked, char(p[kWorkedAt]));
  p += kFixedPart;
  for (const StrCompared& c : kComparedStrings) {
    std::memcpy(a.Bytes + c.Field.Offset, p, size_t(*p) + 1);
    p += size_t(*p) + 1;
  }
}

enum class ListSaved { kEmpty, kSaved, kFailed };

// Saves the open import copy with its texts to `path` in award-number order.
ListSaved SaveImportCopy(const char* path) {
  IFDFile* f = Awards().ImportFile();
  if (f == nullptr) return ListSaved::kFailed;
  ImportedList list;
  if (!ReadImportedList(nullptr, nullptr, list)) return ListSaved::kFailed;
  if (list.Count() == 0) return ListSaved::kEmpty;
  ListWriter out(path);
  for (size_t i = 0; i < list.Count(); ++i) out.Put(list.Packed(i), list.Length(i));
  return out.Close(out.Ok(), false) ? ListSaved::kSaved : ListSaved::kFailed;
}

}  // namespace

// ---- SavedList ----

SavedList::SavedList(const char* path)
    : in_(path != nullptr ? std::fopen(path, "rb") : nullptr, &std::fclose) {
  failed_ = path != nullptr && !in_;
  eof_ = path == nullptr;
}

bool SavedList::Next() {
  if (failed_ || !Fill()) return false;
  if (end_ == pos_) return false;  // the end, between two awards
  packed_ = buf_.data() + pos_;
  packedLen_ = PackedLength(packed_, buf_.data() + end_);
  failed_ = packedLen_ == 0;
  pos_ += packedLen_;
  unpacked_ = false;
  return !failed_;
}

int32_t SavedList::Number() const {
  return int32_t(GetInt(packed_ + kNumberAt, 4));
}

ListAward& SavedList::Award() {
  if (!unpacked_) Unpack(packed_, award_);
  unpacked_ = true;
  return award_;
}

bool SavedList::Same(const uint8_t* packed, size_t len) const {
  return len == packedLen_ && std::memcmp(packed, packed_, len) == 0;
}

// Makes sure that a whole award lies in the buffer unless the file ends first.
bool SavedList::Fill() {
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

// ---- ImportedList ----

bool ImportedList::Read(IFDFile* f, const AddedAwards* added) {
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

void ImportedList::TakeTexts(const ListTexts& texts) {
  uint8_t* const bytes = bytes_.Data();
  for (const Award& a : awards_) {
    PutLe(bytes + a.At + kTextAt, texts.OfNumber(a.Text), 8);
    PutLe(bytes + a.At + kNoteAt, texts.OfNumber(a.Note), 8);
  }
}

void ImportedList::Get(size_t i, ListAward& a) const {
  Unpack(Packed(i), a);
}

bool ImportedList::Take(void* context, const uint8_t* record, int32_t /*ref*/) {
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
size_t ImportedList::PutInOrder() {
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
bool ImportedList::PlaceByNumber() {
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

bool ReadImportedList(const TextLines* importTexts, const AddedAwards* added, ImportedList& list) {
  ListTexts texts;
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

// ---- ListWriter ----

ListWriter::ListWriter(const char* path)
    : path_(path), out_(path != nullptr ? std::fopen(path, "wb") : nullptr, &std::fclose) {
  ok_ = out_ != nullptr;
  // A list is some megabytes written a hundred bytes at a time: a large buffer spares the
  // system a write call for every few awards.
  if (ok_) std::setvbuf(out_.get(), nullptr, _IOFBF, size_t{1} << 20);
}

void ListWriter::Put(const uint8_t* packed, size_t len) {
  if (!ok_) return;
  ok_ = std::fwrite(packed, 1, len, out_.get()) == len;
  ++count_;
}

bool ListWriter::Close(bool whole, bool sync) {
  if (!out_) return false;
  bool ok = ok_ && whole && count_ > 0 && std::fflush(out_.get()) == 0;
  ok = ok && (!sync || fsync(fileno(out_.get())) == 0);
  ok = std::fclose(out_.release()) == 0 && ok;
  if (!ok) unlink(path_);
  return ok;
}

// ---- The import's steps ----

bool SaveListForComparison(const char* path) {
  return SaveImportCopy(path) == ListSaved::kSaved;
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

bool ComparisonBase::IsWorkFile() const {
  return Path != nullptr && std::strcmp(Path, kListCompareFile) == 0;
}
