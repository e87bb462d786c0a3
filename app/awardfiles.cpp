#include "app/awardfiles.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/owndata.h"
#include "app/textfiles.h"
#include "base/userio.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/opframe.h"
#include "engine/strconv.h"

namespace {

// One entry of the open-file table: the object and its record buffer.
struct OpenRecordFile {
  IFDFile* Object = nullptr;
  uint8_t* Buffer = nullptr;
};

OpenRecordFile g_diplom;
OpenRecordFile g_import;

// Whether the award file holds the awards of the own-data file. Only then may the file be written
// from the award file: an award file opened but not yet rebuilt, or rebuilt while the own-data
// file could not be read, lacks the awards that the file holds, and writing it would lose them.
enum class OwnData { kNotRead, kRead, kUnreadable };
OwnData g_ownData = OwnData::kNotRead;

struct KeyDef {
  uint16_t Len;
  bool Duplicates;
};
constexpr KeyDef kDiplomKeyDefs[] = {{5, false}, {10, true}, {20, true}, {4, true},
                                     {5, true},  {30, true}, {4, true}};
constexpr KeyDef kImportKeyDefs[] = {{5, false}, {5, false}};

// The text of a record field cut or filled with blanks to `len` characters, upper-cased as
// KeyUpcase does when asked. Built in place: this runs for every key of every record written.
IFDKeyStr TextKey(const uint8_t* record, StrField field, uint8_t len, bool upcase) {
  int n = record[field.Offset];
  if (n > field.Max) n = field.Max;  // a damaged length byte never reads into the next field
  if (n > len) n = len;
  IFDKeyStr key;
  key.Len = len;
  const uint8_t* text = record + field.Offset + 1;
  for (int i = 0; i < n; ++i) {
    key.Chars[i] =
        upcase ? static_cast<uint8_t>(KeyUpcaseChar(static_cast<char>(text[i]))) : text[i];
  }
  std::memset(key.Chars + n, ' ', len - n);
  return key;
}

bool Open(OpenRecordFile& entry, const char* name, uint16_t keyCount, IFDKeyProc keyProc,
          const KeyDef* keys) {
  if (IFDFile* open = FindFileByName(name); open != nullptr) {
    open->RefCount += 1;
    entry.Object = open;
    entry.Buffer = static_cast<uint8_t*>(open->RecordBuffer());
    return true;
  }
  auto* buffer = new uint8_t[kDiplomRecLen]();
  IFDFile* f = IFDFile::Init(nullptr, {.Name = name,
                                       .FileName = name,
                                       .CreateIfMissing = true,
                                       .RecLen = kDiplomRecLen,
                                       .KeyCount = keyCount,
                                       .Buffer = buffer,
                                       .BufSize = kDiplomRecLen,
                                       .KeyProc = keyProc,
                                       .RetryLimit = 32});
  if (f == nullptr) {
    delete[] buffer;
    entry = {};
    return false;
  }
  entry.Object = f;
  entry.Buffer = buffer;
  for (uint16_t k = 1; k <= keyCount && IFDResult == 0; ++k) {
    f->DefineKey(k, keys[k - 1].Len, keys[k - 1].Duplicates);
  }
  if (IFDResult == 0) {
    f->DefineAutoNumber(1, reinterpret_cast<int32_t*>(buffer + diplom::RunNr));
  }
  if (IFDResult == 0) f->SetProgressHandler(IndexProgress);
  return true;
}

void Close(OpenRecordFile& entry) {
  if (entry.Object == nullptr) return;
  if (entry.Object->RefCount > 0) {
    entry.Object->RefCount -= 1;
    return;
  }
  entry.Object->Done();
  EngineDelete(entry.Object);
  delete[] entry.Buffer;
  entry = {};
}

// Copies the import copy into the empty award file, each award with a new running number.
void CopyImportedAwards() {
  IFDFile* from = g_import.Object;
  IFDFile* to = g_diplom.Object;
  for (from->FirstRec(kImportKeyRunNr); IFDResult == 0; from->NextRec(kImportKeyRunNr)) {
    to->ClearRecord();
    std::memcpy(g_diplom.Buffer, g_import.Buffer, kDiplomRecLen);
    to->Add();
    if (IFDResult != 0) break;
  }
}

// Finds the imported award of a number: the award file then holds at most one award of each
// imported number, and own awards of that number applied before it are not "the imported one".
bool FindImportedAward(int32_t number) {
  IFDFile* f = g_diplom.Object;
  for (f->FindRec(kKeyDipNr, LongToKey(number));
       IFDResult == 0 && DiplomRecord().GetInt(diplom::DipNr) == number; f->NextRec(kKeyDipNr)) {
    if (DiplomRecord().GetChar(diplom::Eigen) != 'E') return true;
  }
  return false;
}

// An own award replaces the imported award of the same number, or is added when there is none.
// It never replaces another own award: two own awards of one number are two awards of the user.
void ApplyOwnAward(const uint8_t* own) {
  IFDFile* f = g_diplom.Object;
  const DiplomRec rec(const_cast<uint8_t*>(own));
  if (!FindImportedAward(rec.GetInt(diplom::DipNr))) {
    f->ClearRecord();
    std::memcpy(g_diplom.Buffer, own, kDiplomRecLen);
    f->Add();
    return;
  }
  const int32_t runNr = DiplomRecord().GetInt(diplom::RunNr);
  f->ClearRecord();
  std::memcpy(g_diplom.Buffer, own, kDiplomRecLen);
  DiplomRecord().SetInt(diplom::RunNr, runNr);
  f->Change();
}

// The number a new own award gets: 10000, or one above the highest number when that is higher.
// Above the largest number there is none: then the first number from 10000 up that no award has.
int32_t FreeOwnNumber() {
  constexpr int32_t kFirstOwnNumber = 10000;
  IFDFile* f = g_diplom.Object;
  f->LastRec(kKeyDipNr);
  if (IFDResult != 0) return kFirstOwnNumber;
  const int32_t highest = DiplomRecord().GetInt(diplom::DipNr);
  if (highest < kFirstOwnNumber) return kFirstOwnNumber;
  if (highest < INT32_MAX) return highest + 1;
  int32_t n = kFirstOwnNumber;
  for (f->FindRec(kKeyDipNr, LongToKey(n)); IFDResult == 0; f->FindRec(kKeyDipNr, LongToKey(n))) {
    ++n;
  }
  return n;
}

// Own awards whose number field was not a number (only after editing the file by hand) are kept
// under a free number, as a new award gets one, and the user is told which.
void ApplyUnnumberedOwnAwards(const std::vector<std::vector<uint8_t>>& awards) {
  if (awards.empty()) return;
  std::string numbers;
  for (const std::vector<uint8_t>& bytes : awards) {
    std::vector<uint8_t> own = bytes;
    const int32_t number = FreeOwnNumber();
    DiplomRec(own.data()).SetInt(diplom::DipNr, number);
    ApplyOwnAward(own.data());
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
  }
  User().ShowInfo(std::string(kOwnDataFile) +
                  ": eigene Diplome ohne g\xFCltige Diplomnummer erhielten die Nummern " + numbers +
                  ".");
}

void ApplyOwnAwards() {
  TextLines lines;
  g_ownData = LoadLines(kOwnDataFile, lines) ? OwnData::kRead : OwnData::kUnreadable;
  if (g_ownData == OwnData::kUnreadable) {
    User().ShowInfo("Die Datei " + std::string(kOwnDataFile) +
                    " kann nicht gelesen werden. Eigene Diplome werden nicht gespeichert, bis sie "
                    "wieder lesbar ist.");
    return;
  }
  uint8_t own[kDiplomRecLen];
  std::vector<std::vector<uint8_t>> unnumbered;
  for (const std::string& line : lines) {
    if (ParseOwnLine(line, DiplomRec(own))) {
      ApplyOwnAward(own);
    } else {
      unnumbered.emplace_back(own, own + kDiplomRecLen);
    }
  }
  ApplyUnnumberedOwnAwards(unnumbered);
}

// True when the last call of a walk failed with class 1 and error `code`.
bool EndedWith(int32_t code) {
  if (IFDResult != 1) return false;
  IFDErrorEntry entry;
  GetEntry(WorstEntry(), entry);
  return entry.Code == code;
}

}  // namespace

bool WalkEndedNormally(bool firstStep) {
  return EndedWith(kErrEndOfIndex) || (firstStep && EndedWith(kErrStartOfIndex));
}

IFDKeyStr DiplomKeys(const void* record, uint16_t keyNr) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  const DiplomRec r(const_cast<uint8_t*>(bytes));
  switch (keyNr) {
    case kKeyRunNr:
      return LongToKey(r.GetInt(diplom::RunNr));
    case kKeyAusgeber:
      return TextKey(bytes, diplom::DAusgeber, 10, true);
    case kKeyAusschreibung:
      return TextKey(bytes, diplom::DAusschreibung, 20, true);
    case kKeyEditdatum:
      return DayNumberKey(r.GetInt(diplom::Editdatum));
    case kKeyDipNr:
      return LongToKey(r.GetInt(diplom::DipNr));
    case kKeyName:
      return TextKey(bytes, diplom::DName, 30, true);
    case kKeyPrefix:
      return TextKey(bytes, diplom::DPrefix, 4, false);
    default:
      return IFDKeyStr();
  }
}

IFDKeyStr ImportKeys(const void* record, uint16_t keyNr) {
  const DiplomRec r(static_cast<uint8_t*>(const_cast<void*>(record)));
  switch (keyNr) {
    case kImportKeyRunNr:
      return LongToKey(r.GetInt(diplom::RunNr));
    case kImportKeyDipNr:
      return LongToKey(r.GetInt(diplom::DipNr));
    default:
      return IFDKeyStr();
  }
}

bool OpenDiplomFile() {
  if (g_diplom.Object == nullptr) g_ownData = OwnData::kNotRead;
  return Open(g_diplom, kDiplomFileName, 7, DiplomKeys, kDiplomKeyDefs);
}
void CloseDiplomFile() {
  Close(g_diplom);
}
bool OpenImportFile() {
  return Open(g_import, kImportFileName, 2, ImportKeys, kImportKeyDefs);
}
void CloseImportFile() {
  Close(g_import);
}

IFDFile* DiplomFile() {
  return g_diplom.Object;
}
IFDFile* ImportFile() {
  return g_import.Object;
}
DiplomRec DiplomRecord() {
  return DiplomRec(g_diplom.Buffer);
}
DiplomRec ImportRecord() {
  return DiplomRec(g_import.Buffer);
}

void RebuildDiplomFile() {
  if (g_diplom.Object == nullptr || !OpenImportFile()) return;
  g_diplom.Object->EraseFiles();
  CopyImportedAwards();
  CloseImportFile();
  ApplyOwnAwards();
}

bool ExportOwnData() {
  IFDFile* f = g_diplom.Object;
  if (f == nullptr || g_ownData != OwnData::kRead) return false;
  TextLines lines;
  bool firstStep = true;
  for (f->FirstRec(kKeyRunNr); IFDResult == 0; f->NextRec(kKeyRunNr)) {
    firstStep = false;
    if (DiplomRecord().GetChar(diplom::Eigen) == 'E')
      lines.push_back(FormatOwnLine(DiplomRecord()));
  }
  // Only a walk that reached the end of the index knows every own award.
  if (!WalkEndedNormally(firstStep)) return false;
  return SaveLines(kOwnDataFile, lines);
}

void DeleteAward(bool rewriteOwn) {
  IFDFile* f = g_diplom.Object;
  if (f == nullptr) return;
  const DiplomRec rec = DiplomRecord();
  if (OpenImportFile()) {
    g_import.Object->FindRec(kImportKeyDipNr, LongToKey(rec.GetInt(diplom::DipNr)));
    if (IFDResult == 0) g_import.Object->Delete(DeleteThen::kStay);
    CloseImportFile();
  }
  DeleteText(rec.Get(diplom::DText));
  DeleteText(rec.Get(diplom::EText));
  const bool own = rec.GetChar(diplom::Eigen) == 'E';
  f->Delete(DeleteThen::kStay);
  if (own && rewriteOwn) {
    // The walk of the export reads other awards into the buffer; the caller goes on from the
    // deleted award (the list moves to the award after it), so the buffer gets it back.
    uint8_t deleted[kDiplomRecLen];
    std::memcpy(deleted, g_diplom.Buffer, kDiplomRecLen);
    ExportOwnData();
    std::memcpy(g_diplom.Buffer, deleted, kDiplomRecLen);
  }
}

void IndexProgress(std::string_view name, uint8_t phase, uint16_t a, int32_t b, int32_t /*c*/,
                   int32_t /*d*/, uint16_t /*e*/) {
  switch (phase) {
    case 0: {
      std::string caption = " Indexaufbau Datei: " + std::string(name.substr(0, 40)) + " ";
      if (caption.size() > 61) caption.resize(61);
      User().ProgressShow(caption, 0, 1000);
      break;
    }
    case 1:
      if (a != 0 || b % 100 == 0 || b < 100) User().ProgressPosition(static_cast<int>(b % 1000));
      break;
    case 2:
      User().ProgressHide();
      break;
    default:
      break;
  }
}
