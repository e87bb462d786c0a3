#include "app/awardfiles.h"

#include <cstring>
#include <string>

#include "app/owndata.h"
#include "app/textfiles.h"
#include "app/userio.h"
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

// An own award replaces the award of the same number, or is added when there is none.
void ApplyOwnAward(const uint8_t* own) {
  IFDFile* f = g_diplom.Object;
  const DiplomRec rec(const_cast<uint8_t*>(own));
  f->FindRec(kKeyDipNr, LongToKey(rec.GetInt(diplom::DipNr)));
  if (IFDResult != 0) {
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

void ApplyOwnAwards() {
  TextLines lines;
  if (!LoadLines(kOwnDataFile, lines)) return;
  uint8_t own[kDiplomRecLen];
  for (const std::string& line : lines) {
    ParseOwnLine(line, DiplomRec(own));
    ApplyOwnAward(own);
  }
}

// True when the last call of a walk ended at the end of the index (and not on a failure).
bool WalkEndedNormally() {
  if (IFDResult != 1) return false;
  IFDErrorEntry entry;
  GetEntry(WorstEntry(), entry);
  return entry.Code == kErrEndOfIndex;
}

}  // namespace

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

void ExportOwnData() {
  IFDFile* f = g_diplom.Object;
  if (f == nullptr) return;
  TextLines lines;
  for (f->FirstRec(kKeyRunNr); IFDResult == 0; f->NextRec(kKeyRunNr)) {
    if (DiplomRecord().GetChar(diplom::Eigen) == 'E')
      lines.push_back(FormatOwnLine(DiplomRecord()));
  }
  // Only a walk that reached the end of the index knows every own award.
  if (!WalkEndedNormally()) return;
  SaveLines(kOwnDataFile, lines);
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
  if (own && rewriteOwn) ExportOwnData();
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
