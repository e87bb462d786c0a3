#include "app/owndata.h"

#include "app/datetext.h"
#include "app/ownaward.h"

#include <cstdio>
#include <vector>

#include "base/textparse.h"
#include "engine/dateconv.h"

namespace {

constexpr const char* kDatePicture = "dd.mm.yyyy";

// The string fields between the dates and the award number, in the file's order.
constexpr StrField kManagerFields[] = {diplom::MVorname, diplom::MNachname, diplom::MLandKZ,
                                       diplom::MPLZ,     diplom::MOrt,      diplom::MStrasse,
                                       diplom::MHausnr,  diplom::MCall,     diplom::MAnrede,
                                       diplom::DPrefix,  diplom::DText};

constexpr StrField kTailFields[] = {diplom::Punkte, diplom::Punktziel, diplom::EText, diplom::QRT};

// Hands out the fields of a line one by one; once no ";" is left, every further field is empty.
class FieldReader {
 public:
  explicit FieldReader(std::string_view line) : rest_(line) {}
  std::string_view Next() {
    if (done_) return {};
    const size_t semi = rest_.find(';');
    if (semi == std::string_view::npos) {
      done_ = true;
      return rest_;
    }
    const std::string_view field = rest_.substr(0, semi);
    rest_.remove_prefix(semi + 1);
    return field;
  }
  // Everything not yet read.
  std::string_view Rest() const { return done_ ? std::string_view() : rest_; }

 private:
  std::string_view rest_;
  bool done_ = false;
};

int32_t ReadDate(std::string_view field) {
  return ParseDatePicture(kDatePicture, field);
}

}  // namespace

namespace {

// The fields of a record in the file's order, the "E" and the short text last.
std::vector<std::string> OwnFields(const DiplomRec& rec) {
  std::vector<std::string> fields;
  fields.push_back(rec.Get(diplom::DName));
  fields.push_back(rec.Get(diplom::DAusgeber));
  fields.push_back(rec.Get(diplom::DAusschreibung));
  fields.push_back(DayText(ShownDate(rec.GetInt(diplom::Eindatum))));
  fields.push_back(DayText(ShownDate(rec.GetInt(diplom::Editdatum))));
  fields.push_back(DayText(ShownDate(rec.GetInt(diplom::AktDatum))));
  for (const StrField f : kManagerFields) fields.push_back(rec.Get(f));
  fields.push_back(std::to_string(rec.GetInt(diplom::DipNr)));
  // A cleared flag is written as an empty field, which reads back as the same zero.
  const char worked = rec.GetChar(diplom::Worked);
  fields.push_back(worked == '\0' ? std::string() : std::string(1, worked));
  for (const StrField f : kTailFields) fields.push_back(rec.Get(f));
  fields.emplace_back("E");
  fields.push_back(rec.Get(diplom::Kurztext));
  return fields;
}

// Whether the plain form holds the fields whole: no separator before the short text (which takes
// the rest of the line), no line break anywhere, and at most 255 characters in all.
bool FitsPlainForm(const std::vector<std::string>& fields, size_t length) {
  if (length > kOwnLineMax) return false;
  for (size_t i = 0; i < fields.size(); ++i) {
    const bool last = i + 1 == fields.size();
    if (fields[i].find_first_of(last ? "\r\n" : ";\r\n") != std::string::npos) return false;
  }
  return true;
}

std::string Escaped(std::string_view field) {
  std::string out;
  for (const char c : field) {
    switch (c) {
      case kOwnEscape:
        out += "~~";
        break;
      case ';':
        out += "~s";
        break;
      case '\r':
        out += "~r";
        break;
      case '\n':
        out += "~n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Unescaped(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != kOwnEscape || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    switch (field[++i]) {
      case 's':
        out += ';';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        out += field[i];  // "~~", and whatever else follows an escape stands for itself
    }
  }
  return out;
}

// The fields of a line: the separated ones, and the rest after the last of them as the short
// text; once no ";" is left, every further field is empty.
std::vector<std::string> SplitOwnLine(std::string_view line) {
  FieldReader r(line);
  std::vector<std::string> fields;
  for (int i = 0; i < kOwnFieldCount - 1; ++i) fields.emplace_back(r.Next());
  fields.emplace_back(r.Rest());
  return fields;
}

bool ReadFields(const std::vector<std::string>& fields, const DiplomRec& rec) {
  size_t i = 0;
  const auto next = [&fields, &i]() -> const std::string& { return fields[i++]; };
  rec.Set(diplom::DName, next());
  rec.Set(diplom::DAusgeber, next());
  rec.Set(diplom::DAusschreibung, next());
  rec.SetInt(diplom::Eindatum, ReadDate(next()));
  rec.SetInt(diplom::Editdatum, ReadDate(next()));
  rec.SetInt(diplom::AktDatum, ReadDate(next()));
  for (const StrField f : kManagerFields) rec.Set(f, next());
  long number = 0;
  const std::string& numberField = next();
  const bool numberOk = !TrimBlanks(numberField).empty() && ParseWholeNumber(numberField, number);
  rec.SetInt(diplom::DipNr, numberOk ? static_cast<int32_t>(number) : 0);
  const std::string& worked = next();
  rec.SetChar(diplom::Worked, worked.empty() ? '\0' : worked.front());
  for (const StrField f : kTailFields) rec.Set(f, next());
  next();  // the "E" of the file
  rec.Set(diplom::Kurztext, next());
  MarkOwnAward(rec);
  return numberOk;
}

}  // namespace

std::string FormatOwnLine(const DiplomRec& rec) {
  std::vector<std::string> fields = OwnFields(rec);
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i == 0 ? "" : ";") + fields[i];
  if (FitsPlainForm(fields, line.size())) return line;
  // What the plain form cannot hold goes into the escaped form, whole and of any length.
  fields[kOwnMarkerField] = kOwnEscapedMarker;
  line.clear();
  for (size_t i = 0; i < fields.size(); ++i) {
    line += (i == 0 ? "" : ";") + (i == kOwnMarkerField ? fields[i] : Escaped(fields[i]));
  }
  return line;
}

bool ParseOwnLine(std::string_view line, const WritableRec& rec) {
  rec.Clear();
  std::vector<std::string> fields = SplitOwnLine(line);
  if (fields[kOwnMarkerField] == kOwnEscapedMarker) {
    for (std::string& f : fields) f = Unescaped(f);
    return ReadFields(fields, rec);
  }
  // The plain form: at most 255 characters, a ";" in a field shifts the fields after it.
  if (line.size() > kOwnLineMax) fields = SplitOwnLine(line.substr(0, kOwnLineMax));
  return ReadFields(fields, rec);
}
