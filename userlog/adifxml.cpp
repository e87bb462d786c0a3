// The XML form of the log file (.adx): <ADX><HEADER>…</HEADER><RECORDS><RECORD><CALL>…</CALL>
// …</RECORD>…</RECORDS></ADX>. Read as a stream, one record at a time; only as much XML as
// that form needs: the declaration, comments, character data sections, the five named entities
// and character references. A document type with its own definitions is refused.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp1252.h"
#include "userlog/adif.h"
#include "userlog/adifchars.h"

namespace {

using namespace adifchars;

// Caps nesting because ReadContent and SkipElement recurse once per level. The root element counts
// as depth 1, RECORDS as 2 and RECORD as 3.
constexpr int kMaxDepth = 32;

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Every byte from 0x80 up counts as a name character, so names in multibyte text are read whole
  // without decoding them.
  return u >= 0x80 || (Upper(c) >= 'A' && Upper(c) <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

// Encodes one code point in 1 to 4 bytes. For example, 0xE9 is below 0x800 and gives the bytes
// 0xC3 0xA9. Entity calls this only after it has checked the code point.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct Tag {
  std::string Name;                                             // upper-cased
  std::vector<std::pair<std::string, std::string>> Attributes;  // names upper-cased
  bool Empty = false;                                           // <NAME/>
  bool End = false;                                             // </NAME>
  int Line = 0;

  std::string Attribute(std::string_view name) const {
    for (const auto& [n, v] : Attributes) {
      if (n == name) return v;
    }
    return {};
  }
};

// Reads the text in one forward pass: pos_ only moves on, and line_ counts the newlines passed so
// each error can name its line. Each record goes to visit_ as soon as its end tag is read, so
// records before an error have already been delivered.
class AdxReader {
 public:
  AdxReader(std::string_view text, const AdifVisitor& visit) : s_(text), visit_(visit) {}

  AdifResult Read() {
    if (ReadProlog()) ReadDocument();
    return std::move(result_);
  }

 private:
  // Keeps only the first failure, so an outer caller failing after an inner one does not replace
  // the more precise reason. It always returns false, which lets callers write "return Fail(...)".
  bool Fail(LogError error, std::string value = {}, std::string value2 = {}) {
    if (result_.Result.Ok()) {
      result_.Result = LogResult::Fail(error, std::move(value), std::move(value2));
      result_.Result.Line = line_;
    }
    return false;
  }
  bool Failed() const { return !result_.Result.Ok(); }

  // Moves that may cross a line end go through here so line_ stays right. The end is clamped to
  // the text's size.
  void Advance(size_t n) {
    const size_t end = std::min(s_.size(), pos_ + n);
    line_ += static_cast<int>(std::count(s_.begin() + pos_, s_.begin() + end, '\n'));
    pos_ = end;
  }
  bool At(std::string_view what) const { return s_.substr(pos_, what.size()) == what; }
  void SkipSpace() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) Advance(1);
  }

  // Skips up to and past `end`; false (told) when it never comes.
  bool SkipPast(std::string_view end, LogError notEnded) {
    const size_t at = s_.find(end, pos_);
    if (at == std::string_view::npos) return Fail(notEnded);
    Advance(at + end.size() - pos_);
    return true;
  }

  // Declaration, comments, processing instructions and a document type before the root.
  bool ReadProlog() {
    // A three-byte mark at the very start of the text is stepped over before anything else.
    if (At("\xEF\xBB\xBF")) Advance(3);
    for (;;) {
      SkipSpace();
      if (At("<?")) {
        const size_t start = pos_;
        if (!SkipPast("?>", LogError::kXmlPiNotEnded)) return false;
        // Only the XML declaration itself is searched for an encoding. Other processing
        // instructions are skipped unread.
        if (Uppered(s_.substr(start, 6)) == "<?XML " &&
            !TakeEncoding(s_.substr(start, pos_ - start))) {
          return false;
        }
      } else if (At("<!--")) {
        if (!SkipPast("-->", LogError::kXmlCommentNotEnded)) return false;
      } else if (At("<!")) {
        const size_t close = s_.find('>', pos_);
        // A document type is allowed only without an internal subset: any "[" before its first ">"
        // refuses the document. So no entity definitions from the file are ever used.
        if (close == std::string_view::npos ||
            s_.substr(pos_, close - pos_).find('[') != std::string_view::npos) {
          return Fail(LogError::kXmlDoctype);
        }
        Advance(close + 1 - pos_);
      } else {
        break;
      }
    }
    // The UTF-8 check runs once over the whole text, after the declaration has been seen. A
    // declared single-byte encoding makes lone bytes from 0x80 up legal.
    if (!ansi_ && !IsValidUtf8(s_)) return FailAtBadUtf8();
    return true;
  }

  // Finds the encoding name in either quote style and any case. UTF-8 and ASCII names leave the
  // text as it is, and the listed single-byte names set ansi_ so decoded text is converted later.
  // Anything else is refused, naming what was found; a declaration without an encoding is read as
  // UTF-8.
  bool TakeEncoding(std::string_view declaration) {
    const std::string upper = Uppered(declaration);
    const size_t at = upper.find("ENCODING");
    if (at == std::string::npos) return true;
    const size_t quote = upper.find_first_of("\"'", at);
    if (quote == std::string::npos) return Fail(LogError::kXmlBadDeclaration);
    const size_t endQuote = upper.find(upper[quote], quote + 1);
    if (endQuote == std::string::npos) return Fail(LogError::kXmlBadDeclaration);
    const std::string enc = upper.substr(quote + 1, endQuote - quote - 1);
    if (enc == "UTF-8" || enc == "UTF8" || enc == "US-ASCII" || enc == "ASCII") return true;
    if (enc == "ISO-8859-1" || enc == "ISO-8859-15" || enc == "LATIN1" || enc == "LATIN-1" ||
        enc == "WINDOWS-1252" || enc == "CP1252") {
      ansi_ = true;
      return true;
    }
    return Fail(LogError::kXmlEncoding, enc);
  }

  bool FailAtBadUtf8() {
    size_t good = 0;
    // The longest valid beginning, found by halving: its end is where the fault lies.
    size_t lo = 0, hi = s_.size();
    while (lo < hi) {
      const size_t mid = (lo + hi + 1) / 2;
      if (IsValidUtf8(s_.substr(0, mid))) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    good = lo;
    // pos_ is still in the prolog at this point, so line_ is recomputed from the newlines before
    // the fault.
    line_ = 1 + static_cast<int>(std::count(s_.begin(), s_.begin() + good, '\n'));
    return Fail(LogError::kXmlNotUtf8);
  }

  // A start or end tag at `pos_` ("<").
  bool ReadTag(Tag& tag) {
    // On entry pos_ is at "<". Names are upper-cased, so start and end tags match regardless of
    // case.
    tag = Tag();
    tag.Line = line_;
    Advance(1);
    if (At("/")) {
      tag.End = true;
      Advance(1);
    }
    tag.Name = Uppered(ReadName());
    if (tag.Name.empty()) return Fail(LogError::kXmlBadElement);
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) return Fail(LogError::kXmlElementNotEnded);
      if (At(">")) {
        Advance(1);
        return true;
      }
      if (At("/>") && !tag.End) {
        tag.Empty = true;
        Advance(2);
        return true;
      }
      // An end tag may hold nothing after its name but white space and ">". Anything else there,
      // or an attribute that cannot be read, fails naming the element.
      if (tag.End || !ReadAttribute(tag)) return Fail(LogError::kXmlBadNamedElement, tag.Name);
    }
  }

  std::string ReadName() {
    const size_t start = pos_;
    while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  bool ReadAttribute(Tag& tag) {
    std::string name = Uppered(ReadName());
    SkipSpace();
    if (name.empty() || !At("=")) return false;
    Advance(1);
    SkipSpace();
    if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return false;
    const char quote = s_[pos_];
    Advance(1);
    const size_t end = s_.find(quote, pos_);
    if (end == std::string_view::npos) return false;
    std::string value;
    // Attribute values are decoded like text, so entities work in them and a raw "<" or a control
    // byte fails.
    if (!Decode(s_.substr(pos_, end - pos_), value)) return false;
    Advance(end + 1 - pos_);
    tag.Attributes.emplace_back(std::move(name), std::move(value));
    return true;
  }

  // Character data with its entities and references replaced, as UTF-8.
  bool Decode(std::string_view raw, std::string& out) {
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
      // A raw "<" or a control byte other than white space refuses the text as binary.
      if (IsJunk(raw[i]) || raw[i] == '<') return Fail(LogError::kXmlBinary);
      if (raw[i] != '&') {
        out += raw[i];
        continue;
      }
      const size_t semi = raw.find(';', i);
      // The ";" must come within 12 characters of the "&". "&amp;" passes, while a stray "&"
      // followed by long text fails as a bad ampersand.
      if (semi == std::string_view::npos || semi - i > 12) return Fail(LogError::kXmlBadAmpersand);
      if (!Entity(raw.substr(i + 1, semi - i - 1), out)) return false;
      // i lands on the ";" and the loop's ++i steps past it.
      i = semi;
    }
    // Conversion runs once over the whole piece after entities are replaced. That is why Entity
    // stores code-page bytes, not UTF-8, when ansi_ is set.
    if (ansi_) out = AnsiToUtf8(out);
    return true;
  }

  bool Entity(std::string_view name, std::string& out) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [n, c] : kNamed) {
      if (name == n) {
        out += c;
        return true;
      }
    }
    // Anything not named above must be a character reference, such as "#233" in decimal or "#xE9"
    // in hex.
    if (name.size() < 2 || name[0] != '#')
      return Fail(LogError::kXmlUnknownEntity, std::string(name));
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    char32_t cp = 0;
    for (const char c : digits) {
      const int d = c >= '0' && c <= '9'                        ? c - '0'
                    : hex && Upper(c) >= 'A' && Upper(c) <= 'F' ? Upper(c) - 'A' + 10
                                                                : -1;
      // Checked before each multiplication: once cp passes 0x10FFFF the reference fails, so cp
      // never grows far enough to wrap.
      if (d < 0 || cp > 0x10FFFF) return Fail(LogError::kXmlBadCharRef, std::string(name));
      cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    // A reference needs at least one digit and must name a character XML allows. That rules out 0,
    // anything beyond 0x10FFFF, surrogates, and control characters other than tab, CR and LF. For
    // example, "#x20AC" passes with cp = 0x20AC.
    if (digits.empty() || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ||
        (cp < 0x20 && !IsSpace(static_cast<char>(cp)))) {
      return Fail(LogError::kXmlBadCharRef, std::string(name));
    }
    if (ansi_) {
      // The text is turned into UTF-8 as a whole afterwards: keep the character as a byte of the
      // code page where it has one.
      const int b = UnicodeToAnsi(cp);
      // A code point with no byte in the code page fails instead of being dropped.
      if (b < 0) return Fail(LogError::kXmlCharRefNotLatin1, std::string(name));
      out += static_cast<char>(b);
      return true;
    }
    AppendUtf8(out, cp);
    return true;
  }

  // The text up to the next markup, decoded; comments and character data sections are taken in.
  // Stops before a tag ("<" not starting a comment or section); false when told an error.
  bool ReadText(std::string& text) {
    text.clear();
    std::string piece;
    while (pos_ < s_.size()) {
      if (At("<!--")) {
        if (!SkipPast("-->", LogError::kXmlCommentNotEnded)) return false;
      } else if (At("<![CDATA[")) {
        const size_t start = pos_ + 9;
        if (!SkipPast("]]>", LogError::kXmlCdataNotEnded)) return false;
        // pos_ is already past "]]>", hence the 3. Section content is taken without entity
        // decoding but is still checked for control bytes.
        const std::string_view raw = s_.substr(start, pos_ - 3 - start);
        if (std::any_of(raw.begin(), raw.end(), IsJunk)) return Fail(LogError::kXmlBinary);
        text += ansi_ ? AnsiToUtf8(raw) : std::string(raw);
      } else if (At("<")) {
        return true;
      } else {
        // Plain text runs to the next "<". When none follows, find gives npos and min turns it
        // into the end of the text.
        const size_t lt = std::min(s_.find('<', pos_), s_.size());
        if (!Decode(s_.substr(pos_, lt - pos_), piece)) return false;
        text += piece;
        Advance(lt - pos_);
      }
    }
    return true;
  }

  static bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), IsSpace);
  }

  // The content of the element `open` up to its end tag; `visit` gets each child's start tag and
  // reads the child itself. Text other than white space is refused where `textAllowed` is false.
  template <typename Visit>
  bool ReadContent(const Tag& open, int depth, bool textAllowed, Visit visit) {
    // A self-closing element has no content and no end tag to read.
    if (open.Empty) return true;
    if (depth > kMaxDepth) return Fail(LogError::kXmlTooDeep);
    std::string text;
    Tag tag;
    for (;;) {
      if (!ReadText(text)) return false;
      // Where text is not allowed (ADX, RECORDS, RECORD), only white space may lie between child
      // elements. Comments have already been taken out by ReadText.
      if (!textAllowed && !Blank(text)) return Fail(LogError::kXmlTextOutsideField, open.Name);
      // Running out of text inside an element fails, naming the element and the line of its start
      // tag.
      if (pos_ >= s_.size()) {
        return Fail(LogError::kXmlNotClosed, open.Name, std::to_string(open.Line));
      }
      if (!ReadTag(tag)) return false;
      if (tag.End) {
        if (tag.Name == open.Name) return true;
        return Fail(LogError::kXmlEndMismatch, tag.Name, open.Name);
      }
      // visit reads the whole child; a false from it ends the entire read.
      if (!visit(tag)) return false;
    }
  }

  // Elements that are not read for records, such as HEADER, are consumed with all their
  // descendants and dropped. Tag matching and the depth limit still apply.
  bool SkipElement(const Tag& open, int depth) {
    return ReadContent(open, depth, true,
                       [&](const Tag& child) { return SkipElement(child, depth + 1); });
  }

  void ReadDocument() {
    SkipSpace();
    Tag root;
    if (!At("<")) {
      Fail(LogError::kXmlNoRoot);
      return;
    }
    if (!ReadTag(root)) return;
    if (root.End || root.Name != "ADX") {
      Fail(LogError::kXmlWrongRoot, root.Name);
      return;
    }
    // Records are read only from RECORDS children of the root, and only from RECORD children of
    // those. Other elements at either level are skipped whole.
    const bool ok = ReadContent(root, 1, false, [&](const Tag& child) {
      if (child.Name != "RECORDS") return SkipElement(child, 2);
      return ReadContent(child, 2, false, [&](const Tag& rec) {
        return rec.Name == "RECORD" ? ReadRecord(rec) : SkipElement(rec, 3);
      });
    });
    if (!ok) return;
    // Only white space and comments may follow the root element. Anything else fails even though
    // every record has already been delivered.
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) return;
      if (At("<!--")) {
        if (!SkipPast("-->", LogError::kXmlCommentNotEnded)) return;
        continue;
      }
      Fail(LogError::kXmlAfterRoot);
      return;
    }
  }

  bool ReadRecord(const Tag& open) {
    AdifRecord record;
    record.Line = open.Line;
    // Each child of a RECORD is a field with text content only: a nested element fails, and its
    // end tag must carry the field's name. An empty element <NAME/> gives an empty value.
    const bool ok = ReadContent(open, 3, false, [&](const Tag& field) {
      std::string value;
      if (!field.Empty) {
        if (!ReadText(value)) return false;
        Tag end;
        if (pos_ >= s_.size()) return Fail(LogError::kXmlFieldNotClosed, field.Name);
        if (!ReadTag(end)) return false;
        if (!end.End) return Fail(LogError::kXmlFieldNested, field.Name);
        if (end.Name != field.Name) {
          return Fail(LogError::kXmlFieldMismatch, end.Name, field.Name);
        }
      }
      record.Fields.push_back({FieldName(field), std::move(value)});
      return true;
    });
    // A record is handed over only when its end tag was reached and it has at least one field.
    if (ok && !record.Fields.empty()) visit_(record);
    return ok;
  }

  // An APP element is named by its program and field, a USERDEF element by its field; either
  // without those attributes keeps its element name.
  static std::string FieldName(const Tag& field) {
    const std::string program = Uppered(field.Attribute("PROGRAMID"));
    const std::string name = Uppered(field.Attribute("FIELDNAME"));
    // For example, <APP PROGRAMID="x" FIELDNAME="y"> becomes "APP_X_Y", the name the writer splits
    // back; both attribute values are upper-cased.
    if (field.Name == "APP" && !program.empty() && !name.empty()) {
      return "APP_" + program + "_" + name;
    }
    if (field.Name == "USERDEF" && !name.empty()) return name;
    return field.Name;
  }

  // The reader does not own the text; the caller's bytes must stay alive for the whole read.
  std::string_view s_;
  const AdifVisitor& visit_;
  size_t pos_ = 0;
  int line_ = 1;
  bool ansi_ = false;
  // Read moves this out, so each reader serves a single Read call.
  AdifResult result_;
};

}  // namespace

// A fault after whole records ends the reading there: the records before it are kept, and the
// fault is named as where reading stopped (most often a file cut short).
AdifResult ReadAdx(std::string_view bytes, const AdifVisitor& visit) {
  size_t records = 0;
  // Counting through a wrapping visitor tells ReadAdx whether any whole record came before a
  // failure.
  const AdifVisitor counted = [&](const AdifRecord& record) {
    ++records;
    visit(record);
  };
  AdifResult r = AdxReader(bytes, counted).Read();
  // For example, a file cut off inside its fifth record gives four visited records and an ok
  // Result, with the failure and its line in Skipped. With no records the failure stays in Result.
  if (!r.Ok() && records > 0) {
    r.Skipped.push_back(std::move(r.Result));
    r.Result = LogResult();
  }
  return r;
}
