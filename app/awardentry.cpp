/*
 * Turns one award record into the entry form's texts and back, driven by the single table
 * kEntryFields: EntryFromRecord and StoreEntry loop over it, and each entry's kind (text, date,
 * number, flag, reference) chooses how its text is shown and read back. NewAward and ChangeAward
 * set the order of calls: build or read a record, fill an AwardEntry with LoadAwardForm, let the
 * dialog edit it, and on OK hand it to SaveAwardForm. For a changed award, SaveAwardForm reads the
 * stored award again, stores the texts into it and saves it through Awards(). The Shown copy taken
 * on loading is what date changes are compared against, and DipNr and Ref carry the loaded number
 * and record from load to save.
 */
#include "app/awardentry.h"

#include "app/awardfiles.h"
#include "app/awardlistactions.h"
#include "app/datetext.h"
#include "app/ownaward.h"
#include "base/userio.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"

namespace {

// The picture StoreField reads an entered date text back into a day number with.
constexpr const char* kDatePicture = "dd.mm.yyyy";

using F = EntryField;
using S = EntrySection;
using V = EntryValue;
namespace d = diplom;

// A string field: DataType stays dtString and Value stays Text, so Offset is not used and Str
// names the record field.
constexpr EntryFieldDef Text(F f, const char* name, const char* label, int length, S section,
                             StrField str) {
  return {
      .Field = f, .Name = name, .Label = label, .Length = length, .Section = section, .Str = str};
}

// Only sets the flag; the upper-casing itself is UpperCaseEntryText, applied while the user types.
constexpr EntryFieldDef Upper(EntryFieldDef def) {
  def.UpperCase = true;
  return def;
}

// A field beside the one before it (the form places it), with an optional label behind it.
constexpr EntryFieldDef Beside(EntryFieldDef def, const char* after = nullptr) {
  def.After = after;
  return def;
}

// Ten characters hold exactly "dd.mm.yyyy"; the day number is found through Offset, and Str stays
// unused.
constexpr EntryFieldDef Date(F f, const char* name, const char* label, S section, int offset) {
  return {.Field = f,
          .Name = name,
          .Label = label,
          .Length = 10,
          .Section = section,
          .Value = V::Date,
          .Offset = offset};
}

// The hidden text references, as loaded or as the text dialog left them.
constexpr EntryFieldDef Reference(F f, const char* name, StrField str) {
  // Disabled and invisible, so the user never types into it; StoreField stores it byte by byte,
  // just as it stores a Text field.
  return {.Field = f,
          .Name = name,
          .Length = 10,
          .Enabled = false,
          .Visible = false,
          .Section = S::Personal,
          .Value = V::Reference,
          .Str = str};
}

}  // namespace

// eDipNr and eworked are written out in full because they are the only entries whose DataType is
// not dtString.
constexpr std::array<EntryFieldDef, kEntryFieldCount> kEntryFields = {{
    {.Field = F::eDipNr,
     .Name = "eDipNr",
     .Label = "Eintrag Nr.",
     .DataType = dtLongint,
     .Picture = "#####",
     .Length = 5,
     .Enabled = false,
     .Value = V::Number,
     .Offset = d::DipNr},
    Text(F::eDName, "eDName", "Diplomname", 100, S::Award, d::DName),
    Text(F::eQRT, "eQRT", "QRT", 9, S::Award, d::QRT),
    Text(F::eKurztext, "eKurztext", "Kurztext", 255, S::Award, d::Kurztext),
    Text(F::eDAusgeber, "eDAusgeber", "Herausgeber", 20, S::Award, d::DAusgeber),
    Date(F::eEindatum, "eEindatum", "Eingabedatum", S::Award, d::Eindatum),
    Date(F::eEditdatum, "eEditdatum", "Editierdatum", S::Award, d::Editdatum),
    Text(F::eDAusschreibung, "eDAusschreibung", "Originalausschreibung", 50, S::Award,
         d::DAusschreibung),
    Upper(Text(F::eDPrefix, "eDPrefix", "Pr\344fix-Ausgabeland:", 4, S::Award, d::DPrefix)),
    Text(F::eMAnrede, "eMAnrede", "Anrede", 5, S::Manager, d::MAnrede),
    Text(F::eMVorname, "eMVorname", "Vorname", 25, S::Manager, d::MVorname),
    Text(F::eMNachname, "eMNachname", "Nachname", 40, S::Manager, d::MNachname),
    Upper(Text(F::eMCall, "eMCall", "Call", 6, S::Manager, d::MCall)),
    Text(F::eMStrasse, "eMStrasse", "Strasse", 50, S::Manager, d::MStrasse),
    Text(F::eMHausnr, "eMHausnr", "Nr.", 8, S::Manager, d::MHausnr),
    Text(F::eMLandKZ, "eMLandKZ", "Land-Kz.", 4, S::Manager, d::MLandKZ),
    Text(F::eMPLZ, "eMPLZ", "PLZ", 8, S::Manager, d::MPLZ),
    Text(F::eMOrt, "eMOrt", "Ort", 30, S::Manager, d::MOrt),
    Date(F::eAktDatum, "eAktDatum", "Punktestand am", S::Personal, d::AktDatum),
    Beside(Text(F::ePunkte, "ePunkte", nullptr, 4, S::Personal, d::Punkte)),
    Beside(Text(F::ePunktziel, "ePunktziel", "von", 4, S::Personal, d::Punktziel), "Punkten"),
    {.Field = F::eworked,
     .Name = "eworked",
     .Label = "gearbeitet (J/N)?",
     .DataType = dtChar,
     .Length = 1,
     .Section = S::Personal,
     .Value = V::Flag,
     .Offset = d::Worked},
    Reference(F::eDText, "eDText", d::DText),
    Reference(F::eEText, "eEText", d::EText),
}};

namespace {

// Runs at compile time: AwardEntry indexes Texts by the enum value, so reordering the enum or the
// table alone stops the build.
constexpr bool InFieldOrder() {
  for (size_t i = 0; i < kEntryFieldCount; ++i) {
    if (static_cast<size_t>(kEntryFields[i].Field) != i) return false;
  }
  return true;
}
static_assert(InFieldOrder(), "entry i of the field table describes EntryField(i)");

}  // namespace

const char* SectionCaption(EntrySection s) {
  switch (s) {
    case S::Manager:
      return "Diplommanager";
    case S::Personal:
      return "pers\xF6nliche Infos";
    default:
      return nullptr;
  }
}

namespace {

// The field's value logic, as the entry field itself applies it.
TqvEditValue ValueOf(const EntryFieldDef& def) {
  TqvEditValue v;
  v.DataType = def.DataType;
  v.SetPictureMask(def.Picture);
  return v;
}

// Zero and negative day numbers both show empty, so an unset date (-1) and a zero-filled new
// record look the same.
std::string ShowDate(int32_t date) {
  if (date <= 0) return "";
  return DayText(date);
}

// Number and Flag values pass their raw bytes and size through the same value logic that
// StoreField later uses to read them back.
std::string ShowField(const EntryFieldDef& def, const DiplomRec& rec) {
  TqvEditValue value = ValueOf(def);
  std::string text;
  switch (def.Value) {
    case V::Text:
    case V::Reference:
      return rec.Get(def.Str);
    case V::Date:
      return ShowDate(rec.GetInt(def.Offset));
    case V::Number: {
      const int32_t n = rec.GetInt(def.Offset);
      value.SetValueStr(text, &n, sizeof n);
      return text;
    }
    case V::Flag: {
      const char c = rec.GetChar(def.Offset);
      value.SetValueStr(text, &c, sizeof c);
      return text;
    }
  }
  // Reached only when def.Value holds none of the listed kinds; the text is then empty.
  return text;
}

// An award that is not own always gets the database caption, whatever isNew says.
std::string Caption(const DiplomRec& rec, bool isNew) {
  if (!IsOwnAward(rec)) return "Diplomausschreibung  (Varnok-Datenbank)";
  return isNew ? "neue Diplomausschreibung" : "Diplomausschreibung \xE4ndern";
}

// Stores one field; true when the entered value differs from the record's.
bool StoreField(const EntryFieldDef& def, const AwardEntry& entry, const DiplomRec& rec) {
  TqvEditValue value = ValueOf(def);
  const std::string& text = entry[def.Field];
  switch (def.Value) {
    case V::Text:
    case V::Reference: {
      ShortStr s;
      value.GetValueStr(text, &s, sizeof s);
      // The comparison is made before Set, so it is made against the value the record held.
      const bool changed = s.View() != rec.Get(def.Str);
      rec.Set(def.Str, s.View());
      return changed;
    }
    case V::Date: {
      // Dates are compared as texts, not as day numbers: another spelling of the same day still
      // counts as a change and marks the award as own.
      const bool changed = text != entry.Shown[static_cast<size_t>(def.Field)];
      rec.SetInt(def.Offset, ParseDatePicture(kDatePicture, text));
      return changed;
    }
    case V::Number: {
      // Starts from the loaded number, and the false return means that the number alone never
      // marks the award as own.
      int32_t n = entry.DipNr;
      ReadWholeNumber(text, n);  // leaves the number loaded when the text is none
      rec.SetInt(def.Offset, n);
      return false;
    }
    case V::Flag: {
      char c = 0;
      value.GetValueStr(text, &c, sizeof c);
      // An empty field reads as code 0; it matches a stored blank as well, so that a flag the
      // published list leaves blank stays as it is and confirming the form changes nothing.
      const char stored = rec.GetChar(def.Offset);
      if (c == '\0' && (stored == ' ' || stored == '\0')) return false;
      rec.SetChar(def.Offset, c);
      return c != stored;
    }
  }
  return false;
}

}  // namespace

// Shown is copied only after every field has been filled, so it is the snapshot that date edits
// are compared against.
AwardEntry EntryFromRecord(const DiplomRec& rec, bool isNew) {
  AwardEntry entry;
  entry.New = isNew;
  entry.Caption = Caption(rec, isNew);
  for (const EntryFieldDef& def : kEntryFields) entry[def.Field] = ShowField(def, rec);
  entry.Shown = entry.Texts;
  entry.DipNr = rec.GetInt(d::DipNr);
  return entry;
}

// Every field is stored even after a change has been found. The award is marked only when
// something changed, and the answer is true for an award that was own before as well.
bool StoreEntry(const AwardEntry& entry, const WritableRec& rec) {
  bool changed = false;
  for (const EntryFieldDef& def : kEntryFields) {
    if (StoreField(def, entry, rec)) changed = true;
  }
  if (changed) MarkOwnAward(rec);
  return IsOwnAward(rec);
}

// The mark is set before the form opens, so Caption picks the "neue Diplomausschreibung" text for
// it.
AwardRecord NewAwardRecord() {
  AwardRecord rec;
  rec.SetInt(d::DipNr, Awards().FreeOwnNumber());
  MarkOwnAward(rec);
  return rec;
}

AwardEntry LoadAwardForm(const AwardRecord& rec, int32_t ref) {
  // A reference of 0 is what marks the entry as new, both for the caption and later in
  // SaveAwardForm.
  AwardEntry entry = EntryFromRecord(rec, ref == 0);
  entry.Ref = ref;
  return entry;
}

AwardSaveResult SaveAwardForm(const AwardEntry& entry, AwardRecord& saved) {
  // A new award is rebuilt from a blank record holding only the loaded number and the own mark;
  // StoreEntry then fills every other field from the entry.
  if (entry.New) {
    saved = AwardRecord();
    saved.SetInt(d::DipNr, entry.DipNr);
    MarkOwnAward(saved);
  } else if (!Awards().ReadAward(entry.Ref, saved)) {
    // The comparison and the change are made against the stored award, whatever happened to
    // the file while the form was open.
    return {};
  }
  StoreEntry(entry, saved);
  // Reference 0 makes SaveAward add the award; any other reference changes that record.
  const AwardSaveResult result = Awards().SaveAward(entry.New ? 0 : entry.Ref, saved);
  // The award is in the award file, but a kill or a power loss before the shutdown would lose
  // it: the user hears of it now, while the form's values are still on the screen.
  if (result.Saved && !result.Complete()) User().ShowInfo(OwnDataNotSavedText());
  return result;
}

bool AwardNameGiven(const AwardEntry& entry) {
  // Empty text and all-blank text both give npos; only the blank counts as empty, so a tab still
  // counts as a name.
  return entry[F::eDName].find_first_not_of(' ') != std::string::npos;
}

// Works on Windows-1252 bytes: 0xE4 becomes 0xC4 through the 0x20 step, 0x9A becomes 0x8A through
// the 0x10 step, and 0xDF lies outside every range, so it stays.
std::string UpperCaseEntryText(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
      ch = static_cast<char>(c - 0x20);
    } else if (c == 0x9A || c == 0x9C || c == 0x9E) {
      ch = static_cast<char>(c - 0x10);
    } else if (c == 0xFF) {
      ch = static_cast<char>(0x9F);
    }
  }
  return out;
}

AwardSaveResult NewAward(AwardEntryDialog& dialog, AwardListPanel* list) {
  AwardRecord rec = NewAwardRecord();
  AwardEntry entry = LoadAwardForm(rec, 0);
  AwardSaveResult result;
  // A cancelled dialog leaves result at its default and stores nothing.
  if (dialog.Execute(entry)) result = SaveAwardForm(entry, rec);
  // Runs after a cancel or a failed save as well; rec is then the award as it was in the form.
  if (list != nullptr) RepositionList(*list, rec);
  return result;
}

AwardSaveResult ChangeAward(AwardEntryDialog& dialog, AwardListPanel& list, int32_t ref) {
  AwardRecord rec;
  // A reference of 0 or less is turned away before any read, since 0 stands for a new award.
  if (ref <= 0 || !Awards().ReadAward(ref, rec)) {
    User().ShowInfo(kMsgRecordNotRead);
    return {};
  }
  return ChangeAward(dialog, list, ref, rec);
}

AwardSaveResult ChangeAward(AwardEntryDialog& dialog, AwardListPanel& list, int32_t ref,
                            const AwardRecord& read) {
  // Works on a copy, because SaveAwardForm writes the stored award into rec.
  AwardRecord rec = read;
  AwardEntry entry = LoadAwardForm(rec, ref);
  AwardSaveResult result;
  if (dialog.Execute(entry)) result = SaveAwardForm(entry, rec);
  RepositionList(list, rec);
  return result;
}
