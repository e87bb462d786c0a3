#include "app/listchanges.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/awardfiles.h"
#include "app/cp1252.h"
#include "app/diplomrec.h"
#include "app/textfiles.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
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

uint64_t Fingerprint(const std::string& s) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// The work file holds of each award only what is compared, packed: the award number, the dates
// and the fingerprints as 4 and 8 bytes (little-endian), the worked flag, then each compared text
// field as a length byte and its characters.
void PutInt(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
}

uint64_t GetInt(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

constexpr int kFixedPart = 4 + 3 * 4 + 8 + 8 + 1;

std::string Packed(ListAward& a) {
  const DiplomRec r = a.Rec();
  std::string out;
  PutInt(out, uint32_t(r.GetInt(diplom::DipNr)), 4);
  for (const DateCompared& d : kDates) PutInt(out, uint32_t(r.GetInt(d.Offset)), 4);
  PutInt(out, a.Text, 8);
  PutInt(out, a.Note, 8);
  out += r.GetChar(diplom::Worked);
  for (const StrCompared& c : kStrings) {
    const std::string v = r.Get(c.Field);
    out += static_cast<char>(v.size());
    out += v;
  }
  return out;
}

// The saved list, read one award at a time.
class SavedList {
 public:
  explicit SavedList(const char* path) : in_(std::fopen(path, "rb"), &std::fclose) {
    failed_ = !in_;
  }
  // False at the end of the file or on a fault (Failed tells which).
  bool Next() {
    if (failed_) return false;
    uint8_t fixed[kFixedPart];
    const size_t got = std::fread(fixed, 1, kFixedPart, in_.get());
    if (got == 0 && std::feof(in_.get())) return false;
    failed_ = got != kFixedPart;
    if (failed_) return false;
    const DiplomRec r = award_.Rec();
    r.Clear();
    r.SetInt(diplom::DipNr, int32_t(GetInt(fixed, 4)));
    for (int i = 0; i < 3; ++i) r.SetInt(kDates[i].Offset, int32_t(GetInt(fixed + 4 + 4 * i, 4)));
    award_.Text = GetInt(fixed + 16, 8);
    award_.Note = GetInt(fixed + 24, 8);
    r.SetChar(diplom::Worked, char(fixed[32]));
    for (const StrCompared& c : kStrings) {
      const int len = std::fgetc(in_.get());
      char chars[256];
      failed_ = len == EOF || std::fread(chars, 1, size_t(len), in_.get()) != size_t(len);
      if (failed_) return false;
      r.Set(c.Field, std::string_view(chars, size_t(len)));
    }
    return true;
  }
  bool Failed() const { return failed_; }
  ListAward& Award() { return award_; }

 private:
  FilePtr in_;
  ListAward award_;
  bool failed_ = false;
};

std::string DateText(int32_t day) {
  const int32_t d = ShownDate(day);
  return d < 0 ? "" : std::string(FormatDatePicture("dd.mm.yyyy", d).View());
}

std::vector<FieldChange> Differences(ListAward& old, ListAward& now) {
  std::vector<FieldChange> out;
  const DiplomRec a = old.Rec();
  const DiplomRec b = now.Rec();
  for (const StrCompared& c : kStrings) {
    if (a.Get(c.Field) != b.Get(c.Field)) out.push_back({c.Label, a.Get(c.Field), b.Get(c.Field)});
  }
  for (const DateCompared& c : kDates) {
    const std::string x = DateText(a.GetInt(c.Offset));
    const std::string y = DateText(b.GetInt(c.Offset));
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

// The current award of the import copy with its texts.
void ReadCurrent(TextSnapshot& texts, ListAward& award) {
  std::memcpy(award.Bytes, ImportRecord().Bytes(), kDiplomRecLen);
  std::string text;
  texts.Read(award.Rec().Get(diplom::DText), text);
  award.Text = Fingerprint(text);
  texts.Read(award.Rec().Get(diplom::EText), text);
  award.Note = Fingerprint(text);
}

AwardChange Change(AwardChange::Kind kind, ListAward& award) {
  AwardChange c;
  c.Type = kind;
  c.DipNr = award.Rec().GetInt(diplom::DipNr);
  c.Name = award.Rec().Get(diplom::DName);
  return c;
}

// The walk beside the saved list; false when either could not be read to its end.
bool Merge(SavedList& old, std::vector<AwardChange>& out) {
  IFDFile* f = ImportFile();
  TextSnapshot texts;
  ListAward now;
  bool firstStep = true;
  f->FirstRec(kImportKeyDipNr);
  bool haveNew = IFDResult == 0;
  bool haveOld = old.Next();
  while (haveNew || haveOld) {
    if (haveNew) ReadCurrent(texts, now);
    const int32_t newNr = haveNew ? now.Rec().GetInt(diplom::DipNr) : 0;
    const int32_t oldNr = haveOld ? old.Award().Rec().GetInt(diplom::DipNr) : 0;
    const bool takeNew = haveNew && (!haveOld || newNr <= oldNr);
    const bool takeOld = haveOld && (!haveNew || oldNr <= newNr);
    if (takeNew && !takeOld) {
      out.push_back(Change(AwardChange::kNew, now));
    } else if (takeOld && !takeNew) {
      out.push_back(Change(AwardChange::kWithdrawn, old.Award()));
    } else {
      std::vector<FieldChange> fields = Differences(old.Award(), now);
      if (!fields.empty()) {
        out.push_back(Change(AwardChange::kChanged, now));
        out.back().Fields = std::move(fields);
      }
    }
    if (takeNew) {
      f->NextRec(kImportKeyDipNr);
      firstStep = false;
      haveNew = IFDResult == 0;
    }
    if (takeOld) haveOld = old.Next();
  }
  return WalkEndedNormally(firstStep) && !old.Failed();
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
  IFDFile* f = ImportFile();
  if (f == nullptr) return false;
  FilePtr out(std::fopen(path, "wb"), &std::fclose);
  if (!out) return false;
  TextSnapshot texts;
  ListAward award;
  bool ok = true;
  bool firstStep = true;
  int count = 0;
  for (f->FirstRec(kImportKeyDipNr); ok && IFDResult == 0; f->NextRec(kImportKeyDipNr)) {
    firstStep = false;
    ReadCurrent(texts, award);
    const std::string packed = Packed(award);
    ok = std::fwrite(packed.data(), 1, packed.size(), out.get()) == packed.size();
    ++count;
  }
  ok = ok && WalkEndedNormally(firstStep);
  ok = std::fclose(out.release()) == 0 && ok && count > 0;
  if (!ok) std::remove(path);
  return ok;
}

ListChanges CompareWithSavedList(const char* path) {
  ListChanges changes;
  if (ImportFile() != nullptr) {
    SavedList old(path);
    changes.Compared = Merge(old, changes.Awards);
    if (!changes.Compared) changes.Awards.clear();
  }
  std::remove(path);
  return changes;
}

void MarkHiddenByOwn(ListChanges& changes) {
  IFDFile* f = DiplomFile();
  if (f == nullptr) return;
  // The look-ups leave the award file as the import left it: the list is put back on the award
  // in its buffer afterwards.
  uint8_t buffer[kDiplomRecLen];
  std::memcpy(buffer, DiplomRecord().Bytes(), kDiplomRecLen);
  const auto result = IFDResult;
  for (AwardChange& c : changes.Awards) {
    if (c.Type == AwardChange::kWithdrawn) continue;  // no published award left to hide
    f->FindRec(kKeyDipNr, LongToKey(c.DipNr));
    c.HiddenByOwn = IFDResult == 0 && DiplomRecord().GetChar(diplom::Eigen) == 'E';
  }
  std::memcpy(DiplomRecord().Bytes(), buffer, kDiplomRecLen);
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
  char when[32];
  std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &local);
  const std::string name =
      ChangeReportFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const std::string text = ChangeReportText(changes, when) + "\n";
  FILE* f = std::fopen(name.c_str(), "ab");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) return false;
  if (fileName != nullptr) *fileName = name;
  return true;
}
