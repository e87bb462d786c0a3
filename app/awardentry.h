// The entry form's rules without the form: the table of its fields, the field texts of one award,
// and storing them back with the rules that mark the
// award as the user's own ("E"), which makes it survive every rebuild and import.
//
// The window shows the texts of an AwardEntry in its fields and collects them again; everything
// else happens here. All texts are Windows-1252 bytes, as the records hold them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/awardfiles.h"
#include "app/diplomrec.h"
#include "browser/qveditvalue.h"

class AwardListPanel;

// The entry fields, in tab order (the order of kEntryFields).
enum class EntryField : uint8_t {
  eDipNr,
  eDName,
  eQRT,
  eKurztext,
  eDAusgeber,
  eEindatum,
  eEditdatum,
  eDAusschreibung,
  eDPrefix,
  eMAnrede,
  eMVorname,
  eMNachname,
  eMCall,
  eMStrasse,
  eMHausnr,
  eMLandKZ,
  eMPLZ,
  eMOrt,
  eAktDatum,
  ePunkte,
  ePunktziel,
  eworked,
  eDText,
  eEText,
};
inline constexpr size_t kEntryFieldCount = 24;

// The part of the form a field sits in: the award's data at the top, then the section bars
// `Panel1` "Diplommanager" and `Panel2` "persönliche Infos".
enum class EntrySection : uint8_t { Award, Manager, Personal };

// How a field's text stands for its record field.
enum class EntryValue : uint8_t {
  Text,       // a string field, shown as it is
  Date,       // a day number, shown as "dd.mm.yyyy", empty when unset
  Number,     // the award number, a whole number through the field's picture
  Flag,       // one character, empty for code 0
  Reference,  // a text reference of a hidden field
};

struct EntryFieldDef {
  EntryField Field;
  const char* Name;             // object name of the entry field
  const char* Label = nullptr;  // caption of the label before it; nullptr when it has none
  const char* After = nullptr;  // caption of a label behind it; nullptr when none
  qveditdatatype DataType = dtString;
  const char* Picture = "";  // number picture of a dtLongint field
  int Length = 0;            // the most characters the field takes
  bool UpperCase = false;    // what the user types is upper-cased (UpperCaseEntryText)
  bool Enabled = true;
  bool Visible = true;
  EntrySection Section = EntrySection::Award;
  EntryValue Value = EntryValue::Text;
  StrField Str{0, 0};  // the record field of Text and Reference fields
  int Offset = 0;      // the record field of Date, Number and Flag fields
};

// One table drives the form: creating the fields and their labels, the tab order, loading and
// storing. In tab order; entry i describes EntryField(i).
extern const std::array<EntryFieldDef, kEntryFieldCount> kEntryFields;

// Caption of a section bar; nullptr for the award's own part, which has none.
const char* SectionCaption(EntrySection s);

// The values of the entry form: one text per field, as shown and as entered. The form shows Texts
// and writes the entered texts back into them (the hidden references included); the other members
// travel unchanged from LoadAwardForm to SaveAwardForm.
struct AwardEntry {
  bool New = false;
  std::string Caption;  // the text of `lCaption2`
  std::array<std::string, kEntryFieldCount> Texts;
  // The texts as loaded: a date counts as changed when its text differs from the one shown.
  std::array<std::string, kEntryFieldCount> Shown;
  int32_t DipNr = 0;  // the award number loaded
  int32_t Ref = 0;    // the changed award's record in the award file (0 for a new one)

  std::string& operator[](EntryField f) { return Texts[static_cast<size_t>(f)]; }
  const std::string& operator[](EntryField f) const { return Texts[static_cast<size_t>(f)]; }
};

// The values of a record; `isNew` only chooses the caption.
// Test seam: the program runs it only inside NewAward and ChangeAward.
AwardEntry EntryFromRecord(const DiplomRec& rec, bool isNew);

// Stores the values into `rec`, cutting strings to their fields, and marks it as own ("E") when any
// field differs from what `rec` held: strings and references byte by byte, dates by their text
// against the text shown on loading, the worked flag as read from its field (a blank reads as code
// 0). Invalid or empty date texts are stored as unset (-1). The award number is stored without
// comparison; a text that is no whole number (a number too wide for the picture shows as "*****")
// keeps the number loaded. Answers whether the award is own afterwards.
// Test seam: the program runs it only inside NewAward and ChangeAward.
bool StoreEntry(const AwardEntry& entry, const WritableRec& rec);

// A new own award with the next free number (FreeOwnNumber), not stored yet.
// Test seam: the program runs it only inside NewAward and ChangeAward.
AwardRecord NewAwardRecord();

// The entry values of `rec`, the award of record `ref` of the award file (0 for a new award).
// Test seam: the program runs it only inside NewAward and ChangeAward.
AwardEntry LoadAwardForm(const AwardRecord& rec, int32_t ref);

// Stores the values into the award file: a new award is added, a changed one re-read by its
// reference, compared and changed (AwardFiles::SaveAward, which writes an own award to the
// own-data file at once). `saved` gets the award as stored (for a changed award that could not be
// read again, it is left alone). An own award that the own-data file could not take is saved in
// the award file, and the user is told at once. A refusal of class 1 or 2 (for example a duplicate
// key) leaves the file as it was and answers Saved false; class 3 and above end the program through
// the error manager.
// Test seam: the program runs it only inside NewAward and ChangeAward.
AwardSaveResult SaveAwardForm(const AwardEntry& entry, AwardRecord& saved);
inline AwardSaveResult SaveAwardForm(const AwardEntry& entry) {
  AwardRecord saved;
  return SaveAwardForm(entry, saved);
}

// The check of the OK button: false when the award name is empty or all blanks; the form then
// keeps the dialog open with the focus on `eDName`.
bool AwardNameGiven(const AwardEntry& entry);

// The upper-casing of the upper-case fields as the user types: a..z and the accented small
// letters of Windows-1252 (š œ ž ÿ à..þ except ÷) become capitals; "ß" has no capital and stays.
std::string UpperCaseEntryText(std::string_view text);

// The entry form as the actions see it.
class AwardEntryDialog {
 public:
  virtual ~AwardEntryDialog() = default;
  // Creates the form, shows `entry` in it modally and frees it again. True when the user
  // confirmed with OK; `entry` then holds the texts entered (and the hidden references as the
  // text dialog left them).
  virtual bool Execute(AwardEntry& entry) = 0;
};

// "Neu": a new own award in the form; stored on OK. With a list, the list is put on the award
// afterwards (on the award as it was in the form when it was not stored).
AwardSaveResult NewAward(AwardEntryDialog& dialog, AwardListPanel* list);

// "Ändern" (and double-click or Enter in the list): the award of record `ref` (the list's cursor
// row) in the form; stored on OK; the list is put on it afterwards. When it cannot be read, the
// user is told and nothing else happens.
AwardSaveResult ChangeAward(AwardEntryDialog& dialog, AwardListPanel& list, int32_t ref);
// The same for an award the caller has just read (the list panel reads the row's award before it
// reports a double click): the form is filled from `read`, the save reads the award once more.
AwardSaveResult ChangeAward(AwardEntryDialog& dialog, AwardListPanel& list, int32_t ref,
                            const AwardRecord& read);
