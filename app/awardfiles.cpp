#include "app/awardfiles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/errorreport.h"
#include "app/importswap.h"
#include "app/ownaward.h"
#include "app/owndata.h"
#include "app/textfiles.h"
#include "base/userio.h"
#include "engine/bulkindex.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/opframe.h"
#include "engine/strconv.h"

namespace {

constexpr AwardFiles::KeyDef kDiplomKeyDefs[] = {{5, false}, {10, true}, {20, true}, {4, true},
                                                 {5, true},  {30, true}, {4, true}};
constexpr AwardFiles::KeyDef kImportKeyDefs[] = {{5, false}, {5, false}};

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

// Keeps the award file's record buffer across a walk of the owner's own, so that whoever read an
// award before it still finds that award in the buffer (invariant 3).
class BufferGuard {
 public:
  explicit BufferGuard(uint8_t* buffer) : buffer_(buffer), saved_(buffer) {}
  ~BufferGuard() { std::memcpy(buffer_, saved_.Bytes(), kDiplomRecLen); }
  BufferGuard(const BufferGuard&) = delete;
  BufferGuard& operator=(const BufferGuard&) = delete;

 private:
  uint8_t* buffer_;
  AwardRecord saved_;
};

}  // namespace

std::string OwnDataNotSavedText() {
  return "Die eigenen Diplome konnten nicht in " + std::string(kOwnDataFile) + " gesichert werden.";
}

AwardFiles& Awards() {
  static AwardFiles files;
  return files;
}

bool AwardFiles::Open(RecordFile& entry, const char* name, uint16_t keyCount, IFDKeyProc keyProc,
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

void AwardFiles::Close(RecordFile& entry) {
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

bool AwardFiles::OpenDiplomFile() {
  if (diplom_.Object == nullptr) {
    ownData_ = OwnData::kNotRead;
    own_ = {};
  }
  return Open(diplom_, kDiplomFileName, 7, DiplomKeys, kDiplomKeyDefs);
}
void AwardFiles::CloseDiplomFile() {
  Close(diplom_);
  if (diplom_.Object == nullptr) own_ = {};
}
bool AwardFiles::OpenImportFile() {
  return Open(import_, kImportFileName, 2, ImportKeys, kImportKeyDefs);
}
void AwardFiles::CloseImportFile() {
  Close(import_);
}
bool AwardFiles::OpenImportWorkFile() {
  if (import_.Object != nullptr) return false;
  return Open(import_, kImportWorkName, 2, ImportKeys, kImportKeyDefs);
}
bool AwardFiles::CloseImportWorkFile() {
  if (import_.Object == nullptr) return false;
  IFDResult = 0;
  while (import_.Object != nullptr) Close(import_);
  return IFDResult == 0;
}

AwardRecord AwardFiles::DiplomCurrent() const {
  return diplom_.Buffer != nullptr ? AwardRecord(diplom_.Buffer) : AwardRecord();
}
AwardRecord AwardFiles::ImportCurrent() const {
  return import_.Buffer != nullptr ? AwardRecord(import_.Buffer) : AwardRecord();
}

bool AwardFiles::ReadAward(int32_t ref, AwardRecord& out) {
  if (diplom_.Object == nullptr) return false;
  diplom_.Object->GetRecByRef(ref);
  if (IFDResult != 0) return false;
  out = DiplomCurrent();
  return true;
}

bool AwardFiles::FindAward(int32_t number, AwardRecord& out) {
  if (diplom_.Object == nullptr) return false;
  diplom_.Object->FindRec(kKeyDipNr, LongToKey(number));
  if (IFDResult != 0) return false;
  out = DiplomCurrent();
  return true;
}

namespace {

// How often the progress display moves while the award file is built anew. The rebuild shows the
// bar without a caption, as the import does: the caption belongs to an index rebuild.
constexpr int32_t kProgressEvery = 256;

bool Put(IFDFile* f, uint8_t* buffer, const AwardRecord& rec) {
  if (f == nullptr) return false;
  f->ClearRecord();
  std::memcpy(buffer, rec.Bytes(), kDiplomRecLen);
  f->Add();
  return IFDResult == 0;
}

}  // namespace

bool AwardFiles::AddAward(const AwardRecord& rec) {
  const bool added = Put(diplom_.Object, diplom_.Buffer, rec);
  NoteWritten(added, rec);
  return added;
}

bool AwardFiles::AddImported(const AwardRecord& rec) {
  return Put(import_.Object, import_.Buffer, rec);
}

bool AwardFiles::AddAllImported(AwardBlock& block, int32_t& refused) {
  refused = 0;
  if (import_.Object == nullptr) return false;
  import_.Object->AddAll(block.Data(), block.Count(), refused);
  return IFDResult == 0;
}

bool AwardFiles::ChangeAward(int32_t ref, const AwardRecord& rec) {
  IFDFile* f = diplom_.Object;
  if (f == nullptr) return false;
  // The change needs the stored record as the current one: its old keys are removed. A caller
  // that has just read it (the entry form's save) is not made to read it again.
  if (f->GetCurrentRef() != ref) {
    f->GetRecByRef(ref);
    if (IFDResult != 0) return false;
  }
  const int32_t runNr = DiplomCurrent().GetInt(diplom::RunNr);
  std::memcpy(diplom_.Buffer, rec.Bytes(), kDiplomRecLen);
  DiplomRec(diplom_.Buffer).SetInt(diplom::RunNr, runNr);
  f->Change();
  NoteWritten(IFDResult == 0, rec);
  return IFDResult == 0;
}

// Keeps the list of own awards after a write of the current record (invariant 4).
void AwardFiles::NoteWritten(bool written, const AwardRecord& rec) {
  if (!written) {
    own_.Known = false;
    return;
  }
  const int32_t ref = diplom_.Object->GetCurrentRef();
  if (IsOwnAward(rec)) {
    own_.Refs.insert(ref);
  } else {
    own_.Refs.erase(ref);
  }
}

void AwardFiles::NoteDeleted(bool deleted, int32_t ref) {
  if (deleted) {
    own_.Refs.erase(ref);
  } else {
    own_.Known = false;
  }
}

AwardSaveResult AwardFiles::SaveAward(int32_t ref, const AwardRecord& rec) {
  AwardSaveResult result;
  result.Saved = ref == 0 ? AddAward(rec) : ChangeAward(ref, rec);
  if (!result.Saved) return result;
  result.Ref = diplom_.Object->GetCurrentRef();
  // The award file is rebuilt at every start: an own award that reached only the award file
  // would be lost when the program ends without its shutdown. The own-data file is written at
  // once (when that fails, the shutdown tries again and tells the user).
  result.Own = IsOwnAward(rec);
  if (result.Own) result.OwnDataWritten = ExportOwnData();
  IFDResult = 0;
  return result;
}

void AwardFiles::DeleteFromImport(int32_t number) {
  if (!OpenImportFile()) return;
  import_.Object->FindRec(kImportKeyDipNr, LongToKey(number));
  if (IFDResult == 0) import_.Object->Delete(DeleteThen::kStay);
  CloseImportFile();
}

// Deletes `rec`, the award file's current award, from every file but the own-data file.
bool AwardFiles::RemoveCurrentAward(const AwardRecord& rec, DeleteTrouble& trouble) {
  DeleteFromImport(rec.GetInt(diplom::DipNr));
  for (const StrField text : {diplom::DText, diplom::EText}) {
    if (const char* kept = RemoveText(rec.Get(text)); kept != nullptr) trouble.TextFile = kept;
  }
  // The import copy and the text files are other files: the award read before is still current.
  const int32_t ref = diplom_.Object->GetCurrentRef();
  diplom_.Object->Delete(DeleteThen::kStay);
  NoteDeleted(IFDResult == 0, ref);
  if (IFDResult != 0) return false;
  trouble.OwnDeleted = trouble.OwnDeleted || IsOwnAward(rec);
  return true;
}

void AwardFiles::Tell(const DeleteTrouble& trouble, bool ownDataUnsaved) {
  if (trouble.TextFile != nullptr) User().ShowInfo(TextNotDeletedText(trouble.TextFile));
  if (ownDataUnsaved) User().ShowInfo(OwnDataNotSavedText());
}

bool AwardFiles::DeleteAward(int32_t ref, bool rewriteOwn, AwardRecord* deleted) {
  AwardRecord rec;
  if (!ReadAward(ref, rec)) return false;
  if (deleted != nullptr) *deleted = rec;
  DeleteTrouble trouble;
  const bool removed = RemoveCurrentAward(rec, trouble);
  Tell(trouble, removed && rewriteOwn && trouble.OwnDeleted && !ExportOwnData());
  if (!removed) return false;
  IFDResult = 0;
  return true;
}

void AwardFiles::DeleteAwards(const std::vector<int32_t>& numbers) {
  if (diplom_.Object == nullptr) return;
  DeleteTrouble trouble;
  for (const int32_t n : numbers) {
    AwardRecord rec;
    if (FindAward(n, rec)) RemoveCurrentAward(rec, trouble);
  }
  const bool written = ExportOwnData();
  Tell(trouble, trouble.OwnDeleted && !written);
  IFDResult = 0;
}

namespace {

// The awards of the import copy as its slots hold them, as long as their running numbers rise.
struct RunOrderWalk {
  AwardBlock* Block;
  int32_t Last = 0;
  bool InOrder = true;
};

// Moves the progress display now and then while the awards are read. Only between engine calls:
// the display lets messages through, and a message must never reach the engine inside a call (the
// slot walk and the bulk add report nothing for that reason).
void ReadProgress(int32_t read) {
  if (read % kProgressEvery == 0) User().ProgressPosition(read);
}

bool TakeInRunOrder(void* context, const uint8_t* record, int32_t /*ref*/) {
  auto* w = static_cast<RunOrderWalk*>(context);
  const int32_t runNr = DiplomRec(const_cast<uint8_t*>(record)).GetInt(diplom::RunNr);
  if (w->Block->Count() > 0 && runNr <= w->Last) {
    w->InOrder = false;
    return false;
  }
  w->Last = runNr;
  w->Block->Append(record);
  return true;
}

// Merges the own awards of `lines` into the block of imported awards, with the outcome that
// applying them one by one after the block was added would have (AwardFiles::ApplyOwnAward): an
// own award takes the place of the first award of its number that is not an own award, or else
// comes after the awards there. Lines without a valid award number stay in `lines`: they get a free
// number from the finished award file.
void MergeOwnAwards(AwardBlock& block, std::vector<std::string>& lines) {
  std::vector<AwardRecord> own;
  own.reserve(lines.size());
  std::vector<std::string> unnumbered;
  // The places of the awards that are not own awards, by number, the lowest place last; only for
  // the numbers that own awards take, a few among many.
  std::unordered_map<int32_t, std::vector<int32_t>> imported;
  for (std::string& line : lines) {
    AwardRecord a;
    if (!ParseOwnLine(line, a)) {
      unnumbered.push_back(std::move(line));
      continue;
    }
    imported.try_emplace(a.GetInt(diplom::DipNr));
    own.push_back(a);
  }
  for (int32_t i = block.Count() - 1; i >= 0 && !imported.empty(); --i) {
    const DiplomRec rec(block.At(i));
    const auto found = imported.find(rec.GetInt(diplom::DipNr));
    if (found != imported.end() && !IsOwnAward(rec)) found->second.push_back(i);
  }
  // ParseOwnLine marks every award it reads as own: a place taken is never taken again.
  for (const AwardRecord& a : own) {
    std::vector<int32_t>& places = imported[a.GetInt(diplom::DipNr)];
    if (places.empty()) {
      block.Append(a);
    } else {
      std::memcpy(block.At(places.back()), a.Bytes(), kDiplomRecLen);
      places.pop_back();
    }
  }
  lines.swap(unnumbered);
}

}  // namespace

// Copies the import copy into the empty award file, each award with a new running number: the
// awards are read in the order of their running numbers and added together, the own awards of
// `ownLines` merged in (those that need the finished file stay in `ownLines`). An import leaves
// the awards in that order in the slots, which are read in large blocks; the index is walked only
// when a running number is out of order there.
void AwardFiles::CopyImportedAwards(std::vector<std::string>& ownLines) {
  IFDFile* from = import_.Object;
  const bool bulk = BulkIndexBuilding();  // off: the key-by-key way, kept as the reference
  AwardBlock block;
  // One allocation, not a copy at every doubling.
  block.Reserve(from->LiveRecordCount() + static_cast<int32_t>(ownLines.size()));
  RunOrderWalk walk{&block, 0, bulk};
  if (walk.InOrder) from->ForEachInSlotOrder(TakeInRunOrder, &walk);
  if (IFDResult != 0 || !walk.InOrder) {
    block = AwardBlock();
    for (from->FirstRec(kImportKeyRunNr); IFDResult == 0; from->NextRec(kImportKeyRunNr)) {
      block.Append(import_.Buffer);
      ReadProgress(block.Count());
    }
  }
  if (bulk) MergeOwnAwards(block, ownLines);
  int32_t refused = 0;
  diplom_.Object->AddAll(block.Data(), block.Count(), refused);
  NoteOwnAwards(block, IFDResult == 0 ? refused : -1);
}

// The records went in together, not through AddAward: the kept list of own awards is made from
// the block, where the award in place i became record i + 1. After a refusal or a failure (-1) the
// places no longer tell the records, and the list is left to the next export's walk.
void AwardFiles::NoteOwnAwards(AwardBlock& block, int32_t refused) {
  if (refused < 0) own_.Known = false;
  for (int32_t i = 0; i < block.Count() && own_.Known; ++i) {
    if (!IsOwnAward(DiplomRec(block.At(i)))) continue;
    own_.Refs.insert(i + 1);
    if (refused != 0) own_.Known = false;
  }
}

// Finds the imported award of a number: the award file then holds at most one award of each
// imported number, and own awards of that number applied before it are not "the imported one".
bool AwardFiles::FindImportedAward(int32_t number) {
  IFDFile* f = diplom_.Object;
  for (f->FindRec(kKeyDipNr, LongToKey(number));
       IFDResult == 0 && DiplomCurrent().GetInt(diplom::DipNr) == number; f->NextRec(kKeyDipNr)) {
    if (!IsOwnAward(DiplomRec(diplom_.Buffer))) return true;
  }
  return false;
}

// An own award replaces the imported award of the same number, or is added when there is none.
// It never replaces another own award: two own awards of one number are two awards of the user.
void AwardFiles::ApplyOwnAward(const AwardRecord& own) {
  if (!FindImportedAward(own.GetInt(diplom::DipNr))) {
    AddAward(own);
    return;
  }
  ChangeAward(diplom_.Object->GetCurrentRef(), own);
}

int32_t AwardFiles::FreeOwnNumber() {
  IFDFile* f = diplom_.Object;
  f->LastRec(kKeyDipNr);
  std::optional<int32_t> highest;
  if (IFDResult == 0) highest = DiplomCurrent().GetInt(diplom::DipNr);
  return ::FreeOwnNumber(highest, [f](int32_t n) {
    f->FindRec(kKeyDipNr, LongToKey(n));
    return IFDResult == 0;
  });
}

// Own awards whose number field was not a number (only after editing the file by hand) are kept
// under a free number, as a new award gets one, and the user is told which.
void AwardFiles::ApplyOwnAwards(const std::vector<std::string>& lines, int32_t progress) {
  if (ownData_ == OwnData::kUnreadable) {
    User().ShowInfo("Die Datei " + std::string(kOwnDataFile) +
                    " kann nicht gelesen werden. Eigene Diplome werden nicht gespeichert, bis sie "
                    "wieder lesbar ist.");
    return;
  }
  std::vector<AwardRecord> unnumbered;
  for (const std::string& line : lines) {
    User().ProgressPosition(progress);
    AwardRecord own;
    if (ParseOwnLine(line, own)) {
      ApplyOwnAward(own);
    } else {
      unnumbered.push_back(own);
    }
  }
  if (unnumbered.empty()) return;
  std::string numbers;
  for (AwardRecord& own : unnumbered) {
    const int32_t number = FreeOwnNumber();
    own.SetInt(diplom::DipNr, number);
    ApplyOwnAward(own);
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
  }
  User().ShowInfo(std::string(kOwnDataFile) +
                  ": eigene Diplome ohne g\xFCltige Diplomnummer erhielten die Nummern " + numbers +
                  ".");
}

void AwardFiles::RebuildDiplomFile() {
  if (diplom_.Object == nullptr || !OpenImportFile()) return;
  diplom_.Object->EraseFiles();
  own_ = {{}, IFDResult == 0};
  // The bar moves with the copy; while the own awards are applied it stands full and keeps the
  // window answering.
  const int32_t count = import_.Object->LiveRecordCount();
  User().ProgressShow("", 0, count);
  TextLines ownLines;
  ownData_ = LoadLines(kOwnDataFile, ownLines) ? OwnData::kRead : OwnData::kUnreadable;
  if (ownData_ == OwnData::kUnreadable) ownLines.clear();
  CopyImportedAwards(ownLines);
  CloseImportFile();
  User().ProgressPosition(count);
  ApplyOwnAwards(ownLines, count);
  User().ProgressHide();
}

bool AwardFiles::ForEachAward(uint16_t keyNr,
                              const std::function<bool(const AwardRecord&)>& visit) {
  IFDFile* f = diplom_.Object;
  if (f == nullptr) return false;
  bool firstStep = true;
  for (f->FirstRec(keyNr); IFDResult == 0; f->NextRec(keyNr)) {
    firstStep = false;
    if (!visit(DiplomCurrent())) return false;
  }
  return WalkEndedNormally(firstStep);
}

bool AwardFiles::ExportOwnData() {
  IFDFile* f = diplom_.Object;
  if (f == nullptr || ownData_ != OwnData::kRead) return false;
  const BufferGuard guard(diplom_.Buffer);
  TextLines lines;
  const bool whole = own_.Known ? ReadKeptOwnAwards(lines) : FindOwnAwards(lines);
  return whole && SaveLines(kOwnDataFile, lines);
}

// The own awards by a walk of the whole award file, whose records are then kept. Only a walk that
// reached the end of the index knows every own award.
bool AwardFiles::FindOwnAwards(TextLines& lines) {
  std::set<int32_t> refs;
  const bool whole = ForEachAward(kKeyRunNr, [this, &lines, &refs](const AwardRecord& rec) {
    if (IsOwnAward(rec)) {
      lines.push_back(FormatOwnLine(rec));
      refs.insert(diplom_.Object->GetCurrentRef());
    }
    return true;
  });
  if (whole) own_ = {std::move(refs), true};
  return whole;
}

// The kept own awards, in the order the walk gives them: by the running-number key, equal keys
// by record.
bool AwardFiles::ReadKeptOwnAwards(TextLines& lines) {
  struct Own {
    IFDKeyStr Key;
    int32_t Ref;
    std::string Line;
  };
  std::vector<Own> found;
  found.reserve(own_.Refs.size());
  for (const int32_t ref : own_.Refs) {
    AwardRecord rec;
    if (!ReadAward(ref, rec) || !IsOwnAward(rec)) {
      // Not what the list says: the file changed behind the owner's back. Walk it.
      own_.Known = false;
      return FindOwnAwards(lines);
    }
    found.push_back({DiplomKeys(rec.Bytes(), kKeyRunNr), ref, FormatOwnLine(rec)});
  }
  std::sort(found.begin(), found.end(), [](const Own& a, const Own& b) {
    const int c = CompareKeys(a.Key, b.Key);
    return c != 0 ? c < 0 : a.Ref < b.Ref;
  });
  for (Own& own : found) lines.push_back(std::move(own.Line));
  return true;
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
