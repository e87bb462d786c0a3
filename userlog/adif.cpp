#include "userlog/adif.h"
#include "userlog/adifchars.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "base/cp1252.h"
#include "base/utf8.h"

namespace {

using namespace adifchars;

std::string_view WithoutBom(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

// The tag form, read from front to back with the line counted as it goes.
class AdiReader {
 public:
  AdiReader(std::string_view text, bool utf8, const AdifVisitor& visit)
      : s_(text), utf8_(utf8), visit_(visit) {}

  AdifResult Read() {
    SkipHeader();
    AdifRecord record;
    while (result_.Result.Ok()) {
      SkipSpace();
      if (pos_ >= s_.size()) break;
      if (s_[pos_] != '<') {
        Fail(IsJunk(s_[pos_]) ? LogError::kAdifBinaryBetween : LogError::kAdifTextBetween);
        break;
      }
      ReadTag(record);
    }
    if (result_.Result.Ok() && !record.Fields.empty()) {
      line_ = record.Line;
      Fail(LogError::kAdifRecordNotClosed);
    }
    return std::move(result_);
  }

 private:
  void Fail(LogError error, std::string value = {}) {
    if (!result_.Result.Ok()) return;
    result_.Result = LogResult::Fail(error, std::move(value));
    result_.Result.Line = line_;
  }

  void Advance(size_t n) {
    const size_t end = std::min(s_.size(), pos_ + n);
    line_ += static_cast<int>(std::count(s_.begin() + pos_, s_.begin() + end, '\n'));
    pos_ = end;
  }

  void SkipSpace() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) Advance(1);
  }

  // A file that does not begin with "<" has a header of free text up to <EOH>.
  void SkipHeader() {
    size_t first = 0;
    while (first < s_.size() && IsSpace(s_[first])) ++first;
    if (first >= s_.size() || s_[first] == '<') return;
    const std::string upper = Uppered(s_);
    const size_t eoh = upper.find("<EOH>");
    if (eoh == std::string::npos) {
      Advance(first);
      Fail(LogError::kAdifNoEoh);
      pos_ = s_.size();
      return;
    }
    Advance(eoh + 5);
  }

  // One tag at `pos_` ("<"): a field with its value, or <EOR> / <EOH>.
  void ReadTag(AdifRecord& record) {
    const int tagLine = line_;
    const size_t close = s_.find('>', pos_);
    const size_t colon = s_.find(':', pos_);
    if (close == std::string_view::npos) return Fail(LogError::kAdifTagNotClosed);
    const size_t nameEnd = std::min(close, colon);
    const std::string name = Uppered(s_.substr(pos_ + 1, nameEnd - pos_ - 1));
    if (!ValidName(name)) return Fail(LogError::kAdifBadName, Printable(name));
    if (nameEnd == close) return EndMark(name, record, close);
    size_t len = 0;
    if (!ReadLength(colon + 1, close, len)) {
      return Fail(LogError::kAdifBadLength, name);
    }
    Advance(close + 1 - pos_);
    std::string_view value;
    if (!TakeValue(name, len, value)) return;
    if (record.Fields.empty()) record.Line = tagLine;
    record.Fields.push_back({name, Decoded(value)});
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

  void EndMark(const std::string& name, AdifRecord& record, size_t close) {
    if (name == "EOR") {
      if (!record.Fields.empty()) visit_(record);
      record.Fields.clear();  // keeps its room for the next record
    } else if (name != "EOH") {
      return Fail(LogError::kAdifNoLength, Printable(name));
    }
    Advance(close + 1 - pos_);
  }

  // The length between the first ":" and ">" (a data type may follow after a second ":").
  bool ReadLength(size_t from, size_t close, size_t& len) const {
    size_t end = from;
    len = 0;
    while (end < close && s_[end] >= '0' && s_[end] <= '9') {
      if (end - from >= 9) return false;
      len = len * 10 + static_cast<size_t>(s_[end] - '0');
      ++end;
    }
    if (end == from) return false;
    if (end == close) return true;
    if (s_[end] != ':') return false;
    const std::string_view type = s_.substr(end + 1, close - end - 1);
    return type.size() <= 2 && std::none_of(type.begin(), type.end(), IsJunk);
  }

  // The value of `len` bytes (or, in UTF-8, characters) at `pos_`; false with the error told.
  bool TakeValue(const std::string& name, size_t len, std::string_view& value) {
    if (len > s_.size() - pos_) {
      Fail(LogError::kAdifPastEnd, name);
      return false;
    }
    size_t bytes = len;
    if (utf8_ && !CleanEnd(pos_ + bytes)) bytes = CharacterBytes(len);
    value = s_.substr(pos_, bytes);
    if (std::any_of(value.begin(), value.end(), IsJunk)) {
      Fail(LogError::kAdifBinaryValue, name);
      return false;
    }
    if (RunsIntoNextField(value)) {
      Fail(LogError::kAdifIntoNext, name);
      return false;
    }
    Advance(bytes);
    return true;
  }

  // Whether a value ending at `end` leaves nothing but white space before the next tag, and cuts
  // no character.
  bool CleanEnd(size_t end) const {
    if (end < s_.size() && IsUtf8Continuation(s_[end])) return false;
    for (size_t i = end; i < s_.size() && s_[i] != '<'; ++i) {
      if (!IsSpace(s_[i])) return false;
    }
    return true;
  }

  // The bytes of `chars` UTF-8 characters at `pos_` (up to the end of the text).
  size_t CharacterBytes(size_t chars) const {
    size_t i = pos_;
    for (size_t n = 0; n < chars && i < s_.size(); ++n) {
      ++i;
      while (i < s_.size() && IsUtf8Continuation(s_[i])) ++i;
    }
    return CleanEnd(i) ? i - pos_ : chars;
  }

  // A value that holds "<EOR>" or a whole tag "<NAME:digits>" took in the next field.
  static bool RunsIntoNextField(std::string_view value) {
    for (size_t lt = value.find('<'); lt != std::string_view::npos; lt = value.find('<', lt + 1)) {
      const std::string_view rest = value.substr(lt + 1);
      if (Uppered(rest.substr(0, 4)) == "EOR>") return true;
      const size_t colon = rest.find(':');
      const size_t close = rest.find('>');
      if (colon == std::string_view::npos || close == std::string_view::npos || colon > close) {
        continue;
      }
      const std::string_view name = rest.substr(0, colon);
      const std::string_view digits = rest.substr(colon + 1, close - colon - 1);
      const bool wordName = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (Upper(c) >= 'A' && Upper(c) <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      });
      const bool number = !digits.empty() && std::isdigit(static_cast<unsigned char>(digits[0]));
      if (wordName && number) return true;
    }
    return false;
  }

  std::string Decoded(std::string_view value) const {
    return utf8_ ? std::string(value) : AnsiToUtf8(value);
  }

  std::string_view s_;
  bool utf8_;
  const AdifVisitor& visit_;
  size_t pos_ = 0;
  int line_ = 1;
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
  if (r.Ok()) r.Records = std::move(records);
  return r;
}
