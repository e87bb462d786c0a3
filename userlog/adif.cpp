#include "userlog/adif.h"
#include "userlog/adifchars.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <unordered_set>

#include "base/cp1252.h"
#include "base/utf8.h"

namespace {

using namespace adifchars;

std::string_view WithoutBom(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

// The tag form, read from front to back in one pass with the line counted as it goes.
//
// Invariants:
//   1. Every byte is looked at a bounded number of times: a search for ">" is remembered until
//      the reading passes it, a tag is at most kMaxTag bytes, and a value is searched for a tag
//      only up to the first one it holds. So reading is linear in the file's size.
//   2. A record is handed on only when it ends in <EOR> and no fault lay inside it; a record
//      with a fault is named in Skipped with the line it begins on, and reading goes on.
//   3. What lies between fields and outside records is skipped, except a tag without a length
//      inside a record, which is a fault of that record.
class AdiReader {
 public:
  AdiReader(std::string_view text, bool utf8, const AdifVisitor& visit)
      : s_(text), utf8_(utf8), visit_(visit) {}

  AdifResult Read() {
    SkipTextHeader();
    while (pos_ < s_.size()) {
      const size_t lt = s_.find('<', pos_);
      Between(lt == std::string_view::npos ? s_.size() : lt);
      if (lt == std::string_view::npos) break;
      ReadTag();
    }
    if (Open()) Cut(LogError::kAdifRecordNotClosed);
    if (!sawRecord_ && !sawEoh_ &&
        std::any_of(s_.begin(), s_.end(), [](char c) { return !IsSpace(c); })) {
      result_.Result = LogResult::Fail(LogError::kAdifNothingRead);
      result_.Result.Line = 1;
      result_.Skipped.clear();
    }
    return std::move(result_);
  }

 private:
  // The longest tag: a name of 64, ":", a length of 9 digits, ":", a type of 2.
  static constexpr size_t kMaxTag = 1 + 64 + 1 + 9 + 1 + 2 + 1;

  bool Open() const { return !record_.Fields.empty() || bad_ != LogError::kNone; }

  void Advance(size_t to) {
    line_ += static_cast<int>(std::count(s_.begin() + pos_, s_.begin() + to, '\n'));
    pos_ = to;
  }

  // The record being read has a fault: it is skipped at its end (the first fault is named).
  void Spoil(LogError error, std::string value = {}) {
    if (bad_ != LogError::kNone) return;
    bad_ = error;
    badValue_ = std::move(value);
  }

  void Begin(int line) {
    if (!Open()) record_.Line = line;
  }

  void EndRecord() {
    if (bad_ != LogError::kNone) {
      LogResult skipped = LogResult::Fail(bad_, std::move(badValue_));
      skipped.Line = record_.Line;
      result_.Skipped.push_back(std::move(skipped));
    } else if (!record_.Fields.empty()) {
      visit_(record_);
    }
    sawRecord_ = true;
    Clear();
  }

  void Clear() {
    record_.Fields.clear();  // keeps its room for the next record
    names_.clear();
    bad_ = LogError::kNone;
  }

  // The file ends inside the record being read: it is named as where the file was cut.
  void Cut(LogError error, std::string value = {}) {
    if (!Open()) record_.Line = line_;
    LogResult cut = LogResult::Fail(error, std::move(value));
    cut.Line = record_.Line;
    result_.Skipped.push_back(std::move(cut));
    Clear();
    sawRecord_ = true;
    Advance(s_.size());
  }

  // Text up to `to` is skipped; control characters in it spoil the record they lie in.
  void Between(size_t to) {
    if (Open() && std::any_of(s_.begin() + pos_, s_.begin() + to, IsJunk)) {
      Spoil(LogError::kAdifBinaryBetween);
    }
    Advance(to);
  }

  // A file that does not begin with "<" has a header of free text up to <EOH>; without one the
  // whole file is read for tags.
  void SkipTextHeader() {
    size_t first = 0;
    while (first < s_.size() && IsSpace(s_[first])) ++first;
    if (first >= s_.size() || s_[first] == '<') return;
    for (size_t lt = s_.find('<'); lt != std::string_view::npos; lt = s_.find('<', lt + 1)) {
      if (Uppered(s_.substr(lt, 5)) == "<EOH>") {
        Advance(lt + 5);
        sawEoh_ = true;
        return;
      }
    }
  }

  // The first ">" at or after `from` (remembered: see invariant 1).
  size_t NextClose(size_t from) {
    if (!closeKnown_ || (close_ != std::string_view::npos && close_ < from)) {
      close_ = s_.find('>', from);
      closeKnown_ = true;
    }
    return close_;
  }

  // One "<" at `pos_`: a field with its value, an end mark, or text.
  void ReadTag() {
    const int tagLine = line_;
    const size_t close = NextClose(pos_);
    if (close == std::string_view::npos) {
      if (Open() || LooksLikeTag(s_.substr(pos_ + 1, kMaxTag))) {
        Begin(tagLine);
        return Cut(LogError::kAdifTagNotClosed);
      }
      return Advance(s_.size());
    }
    if (close - pos_ > kMaxTag) return Advance(pos_ + 1);  // text
    const std::string_view body = s_.substr(pos_ + 1, close - pos_ - 1);
    const size_t colon = body.find(':');
    const std::string name = Uppered(body.substr(0, colon));
    if (!ValidName(name)) return Advance(pos_ + 1);  // text
    if (colon == std::string_view::npos) return EndMark(name, tagLine, close);
    Begin(tagLine);
    size_t len = 0;
    Advance(close + 1);
    if (!ReadLength(body.substr(colon + 1), len)) return Spoil(LogError::kAdifBadLength, name);
    TakeValue(name, len);
  }

  static bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
      return IsSpace(c) || IsJunk(c) || c == '<' || c == ',' || c == '{' || c == '}';
    });
  }

  static std::string Printable(const std::string& s) {
    std::string out;
    for (const char c : s) out += IsJunk(c) ? '?' : c;
    return out;
  }

  // <EOR> ends a record, <EOH> the header (whatever fields it held are dropped); an end mark of
  // the file (<EOF>, <APP_X_EOF>) outside a record is nothing. Any other tag without a length
  // is a fault of the record it lies in or begins.
  void EndMark(const std::string& name, int line, size_t close) {
    const bool endOfFile = name == "EOF" || (name.size() > 4 && name.ends_with("_EOF"));
    if (name == "EOR") {
      EndRecord();
    } else if (name == "EOH") {
      Clear();
      sawEoh_ = true;
    } else if (Open() || !endOfFile) {
      Begin(line);
      Spoil(LogError::kAdifNoLength, Printable(name));
    }
    Advance(close + 1);
  }

  // The length after the first ":" (a data type may follow after a second ":").
  static bool ReadLength(std::string_view lengthAndType, size_t& len) {
    size_t end = 0;
    len = 0;
    while (end < lengthAndType.size() && lengthAndType[end] >= '0' && lengthAndType[end] <= '9') {
      if (end >= 9) return false;
      len = len * 10 + static_cast<size_t>(lengthAndType[end] - '0');
      ++end;
    }
    if (end == 0) return false;
    if (end == lengthAndType.size()) return true;
    if (lengthAndType[end] != ':') return false;
    const std::string_view type = lengthAndType.substr(end + 1);
    return type.size() <= 2 && std::none_of(type.begin(), type.end(), IsJunk);
  }

  // The value of `len` bytes (or, in UTF-8, characters) at `pos_`. A value that runs into the
  // next tag, or one of the contact's fields followed by text without a space (a length too
  // short), spoils the record;
  // reading goes on at that tag, so an <EOR> or <EOH> is never lost to a wrong length.
  void TakeValue(const std::string& name, size_t len) {
    if (len > s_.size() - pos_) return Cut(LogError::kAdifPastEnd, name);
    size_t bytes = len;
    if (utf8_ && !CleanEnd(pos_ + bytes)) {
      const size_t chars = CharacterBytes(len);
      if (CleanEnd(pos_ + chars)) bytes = chars;
    }
    const std::string_view value = s_.substr(pos_, bytes);
    const size_t next = TagInside(value);
    if (next != std::string_view::npos) {
      Spoil(LogError::kAdifIntoNext, name);
      return Advance(pos_ + next);
    }
    if (std::any_of(value.begin(), value.end(), IsJunk)) {
      Spoil(LogError::kAdifBinaryValue, name);
    } else if (!CleanEnd(pos_ + bytes) && (NamesTheContact(name) || CutsCharacter(pos_ + bytes))) {
      Spoil(LogError::kAdifBadLength, name);
    } else if (!names_.insert(name).second) {
      Spoil(LogError::kAdifFieldTwice, name);  // two records run together: an <EOR> is missing
    } else if (bad_ == LogError::kNone) {
      record_.Fields.push_back({name, Decoded(value)});
    }
    Advance(pos_ + bytes);
  }

  // The fields a contact is known by. Text right after one of their values means its length is
  // wrong (a hand-edited "<CALL:5>DL1ABCD" would be another call), and the record is skipped;
  // after any other value it is text between fields, as the format has it (a writer whose
  // length of an address is one short loses nothing else).
  static bool NamesTheContact(const std::string& name) {
    static constexpr std::string_view kNames[] = {"CALL", "QSO_DATE", "TIME_ON", "BAND",
                                                  "MODE", "SUBMODE",  "FREQ"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
  }

  // Whether a value ending at `end` would end inside a UTF-8 character.
  bool CutsCharacter(size_t end) const {
    return utf8_ && end < s_.size() && IsUtf8Continuation(s_[end]);
  }

  // Whether a value ending at `end` is followed by the end, white space or a tag.
  bool CleanEnd(size_t end) const { return end >= s_.size() || IsSpace(s_[end]) || s_[end] == '<'; }

  // The bytes of `chars` UTF-8 characters at `pos_` (up to the end of the text).
  size_t CharacterBytes(size_t chars) const {
    size_t i = pos_;
    for (size_t n = 0; n < chars && i < s_.size(); ++n) {
      ++i;
      while (i < s_.size() && IsUtf8Continuation(s_[i])) ++i;
    }
    return i - pos_;
  }

  // Where in `value` (at `pos_`) the first tag "<EOR>", "<EOH>" or "<NAME:digits...>" begins,
  // looking past the value's end where the tag crosses it; npos when there is none.
  size_t TagInside(std::string_view value) const {
    for (size_t lt = value.find('<'); lt != std::string_view::npos; lt = value.find('<', lt + 1)) {
      if (LooksLikeTag(s_.substr(pos_ + lt + 1, kMaxTag))) return lt;
    }
    return std::string_view::npos;
  }

  static bool IsWordChar(char c) {
    return (Upper(c) >= 'A' && Upper(c) <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }

  static bool LooksLikeTag(std::string_view rest) {
    const std::string mark = Uppered(rest.substr(0, 4));
    if (mark == "EOR>" || mark == "EOH>") return true;
    size_t i = 0;
    while (i < rest.size() && IsWordChar(rest[i])) ++i;
    return i > 0 && i + 1 < rest.size() && rest[i] == ':' && rest[i + 1] >= '0' &&
           rest[i + 1] <= '9';
  }

  std::string Decoded(std::string_view value) const {
    return utf8_ ? std::string(value) : AnsiToUtf8(value);
  }

  std::string_view s_;
  bool utf8_;
  const AdifVisitor& visit_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t close_ = std::string_view::npos;
  bool closeKnown_ = false;
  AdifRecord record_;
  std::unordered_set<std::string> names_;  // of the fields of record_
  LogError bad_ = LogError::kNone;
  std::string badValue_;
  bool sawRecord_ = false, sawEoh_ = false;
  AdifResult result_;
};

bool StartsXml(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && IsSpace(bytes[i])) ++i;
  const std::string head = Uppered(bytes.substr(i, 5));
  return head == "<?XML" || head.substr(0, 4) == "<ADX";
}

}  // namespace

const std::string* AdifRecord::Find(std::string_view name) const {
  for (const AdifField& f : Fields) {
    if (f.Name == name) return &f.Value;
  }
  return nullptr;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t more = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + more >= s.size()) return false;
    for (size_t k = 1; k <= more; ++k) {
      if (!IsUtf8Continuation(s[i + k])) return false;
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

AdifResult ReadAdi(std::string_view bytes, const AdifVisitor& visit) {
  const std::string_view text = WithoutBom(bytes);
  return AdiReader(text, IsValidUtf8(text), visit).Read();
}

AdifResult ReadAdif(std::string_view bytes, const AdifVisitor& visit) {
  return StartsXml(WithoutBom(bytes)) ? ReadAdx(bytes, visit) : ReadAdi(bytes, visit);
}

AdifResult ReadAdif(std::string_view bytes) {
  std::vector<AdifRecord> records;
  AdifResult r = ReadAdif(bytes, [&records](const AdifRecord& rec) { records.push_back(rec); });
  r.Records = std::move(records);
  return r;
}
