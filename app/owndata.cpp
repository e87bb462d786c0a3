#include "app/owndata.h"

#include "app/ownaward.h"

#include <cstdio>

#include "app/dbaseimport.h"
#include "engine/dateconv.h"

namespace {

constexpr const char* kDatePicture = "dd.mm.yyyy";

// The string fields between the dates and the award number, in the file's order.
constexpr StrField kManagerFields[] = {diplom::MVorname, diplom::MNachname, diplom::MLandKZ,
                                       diplom::MPLZ,     diplom::MOrt,      diplom::MStrasse,
                                       diplom::MHausnr,  diplom::MCall,     diplom::MAnrede,
                                       diplom::DPrefix,  diplom::DText};

constexpr StrField kTailFields[] = {diplom::Punkte, diplom::Punktziel, diplom::EText, diplom::QRT};

std::string DateText(int32_t date) {
  return std::string(FormatDatePicture(kDatePicture, ShownDate(date)).View());
}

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

std::string FormatOwnLine(const DiplomRec& rec) {
  std::string line;
  const auto add = [&line](std::string_view field) {
    line.append(field);
    line += ';';
  };
  add(rec.Get(diplom::DName));
  add(rec.Get(diplom::DAusgeber));
  add(rec.Get(diplom::DAusschreibung));
  add(DateText(rec.GetInt(diplom::Eindatum)));
  add(DateText(rec.GetInt(diplom::Editdatum)));
  add(DateText(rec.GetInt(diplom::AktDatum)));
  for (const StrField f : kManagerFields) add(rec.Get(f));
  add(std::to_string(rec.GetInt(diplom::DipNr)));
  // A cleared flag is written as an empty field, which reads back as the same zero.
  const char worked = rec.GetChar(diplom::Worked);
  add(worked == '\0' ? std::string_view() : std::string_view(&worked, 1));
  for (const StrField f : kTailFields) add(rec.Get(f));
  add("E");
  line.append(rec.Get(diplom::Kurztext));
  if (line.size() > kOwnLineMax) line.resize(kOwnLineMax);
  return line;
}

bool ParseOwnLine(std::string_view line, const DiplomRec& rec) {
  rec.Clear();
  if (line.size() > kOwnLineMax) line = line.substr(0, kOwnLineMax);
  FieldReader r(line);
  rec.Set(diplom::DName, r.Next());
  rec.Set(diplom::DAusgeber, r.Next());
  rec.Set(diplom::DAusschreibung, r.Next());
  rec.SetInt(diplom::Eindatum, ReadDate(r.Next()));
  rec.SetInt(diplom::Editdatum, ReadDate(r.Next()));
  rec.SetInt(diplom::AktDatum, ReadDate(r.Next()));
  for (const StrField f : kManagerFields) rec.Set(f, r.Next());
  long number = 0;
  const std::string_view numberField = r.Next();
  const bool numberOk = !TrimBlanks(numberField).empty() && ParseWholeNumber(numberField, number);
  rec.SetInt(diplom::DipNr, numberOk ? static_cast<int32_t>(number) : 0);
  const std::string_view worked = r.Next();
  rec.SetChar(diplom::Worked, worked.empty() ? '\0' : worked.front());
  for (const StrField f : kTailFields) rec.Set(f, r.Next());
  r.Next();  // the "E" of the file
  rec.Set(diplom::Kurztext, r.Rest());
  MarkOwnAward(rec);
  return numberOk;
}
