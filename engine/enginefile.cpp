// Creating, opening, flushing, closing and erasing engine files, and the list of open ones.
#include <string>

#include "engine/enginebase.h"
#include "engine/journal.h"
#include "engine/pagecache.h"
#include "engine/recfile.h"

namespace {

// A file being created is written under its name with this appended, then renamed.
constexpr const char* kNewFileSuffix = "~";

EngineFile* g_openFiles = nullptr;  // in order of opening

void AddToOpenList(EngineFile* f) {
  f->NextOpen = nullptr;
  EngineFile** p = &g_openFiles;
  while (*p != nullptr) p = &(*p)->NextOpen;
  *p = f;
}

bool RemoveFromOpenList(EngineFile* f) {
  for (EngineFile** p = &g_openFiles; *p != nullptr; p = &(*p)->NextOpen) {
    if (*p == f) {
      *p = f->NextOpen;
      f->NextOpen = nullptr;
      return true;
    }
  }
  return false;
}

EngineFile* NewEngineFile() {
  return EngineNew<EngineFile>();
}

KeyInfo* NewKeyInfos(int numKeys) {
  return EngineNewArray<KeyInfo>(numKeys + 1);
}

// Closes whatever is open of `f` without reporting (used when a create or open fails half way).
void CloseQuietly(FileHandle& h) {
  if (!FileIsOpen(h)) return;
  const SavedEngineError saved = SaveEngineError();
  FileClose(h);
  RestoreEngineError(saved);
}

void DeleteQuietly(const char* name) {
  const SavedEngineError saved = SaveEngineError();
  FileDelete(name);
  RestoreEngineError(saved);
}

void FreeEngineFile(EngineFile* f) {
  if (f == nullptr) return;
  EngineDeleteArray(f->Keys);
  f->Keys = nullptr;
  f->Signature = 0;
  EngineDelete(f);
}

// ---- Create ---------------------------------------------------------------------------------

// Deletes index, journal and data file; only the data file's result stays in the error state.
void EraseFilesOf(const EngineFileNames& names) {
  FileDelete(names.Index.View());
  FileDelete(names.Journal.View());
  ClearEngineError();
  FileDelete(names.Data.View());
}

bool WriteNewDataFile(EngineFile* f, int32_t recLen, int numKeys) {
  KeyInfo& d = f->Keys[0];
  d.FirstFree = -1;
  d.NumFree = 0;
  d.NumSlots = 0;
  d.SlotSize = recLen;
  DataFileHeader h;
  h.RecLen = recLen;
  h.NumKeys = static_cast<uint8_t>(numKeys);
  uint8_t bytes[kDataHeaderSize];
  EncodeDataHeader(h, bytes);
  return FileZeroFill(f->Data, 0, recLen) && FileWrite(f->Data, 0, kDataHeaderSize, bytes);
}

bool WriteNewIndexFile(EngineFile* f, int numKeys, const KeyDescription* keys) {
  int32_t rowSize = 0;
  for (int k = 1; k <= numKeys; ++k) {
    const int keyLen = keys[k - 1].KeyLen;
    if (keyLen < 1 || keyLen > kMaxKeyLen) {
      SetEngineError(kErrBadKeyLen);
      return false;
    }
    rowSize += PageSizeFor(keyLen);
  }
  if (!FileZeroFill(f->Index, 0, rowSize)) return false;
  int32_t offset = 0;
  for (int k = 1; k <= numKeys; ++k) {
    IndexHeader h;
    h.PageSize = PageSizeFor(keys[k - 1].KeyLen);
    h.AllowDuplicates = keys[k - 1].AllowDuplicates ? 1 : 0;
    uint8_t bytes[kIndexHeaderSize];
    EncodeIndexHeader(h, bytes);
    if (!FileWrite(f->Index, offset, kIndexHeaderSize, bytes)) return false;
    offset += h.PageSize;
  }
  return true;
}

// ---- Open -----------------------------------------------------------------------------------

bool ReadIndexHeaders(EngineFile* f) {
  f->RowSize = 0;
  f->NumRows = 0;
  for (int k = 1; k <= f->NumKeys; ++k) {
    uint8_t bytes[kIndexHeaderSize];
    if (!FileRead(f->Index, f->RowSize, kIndexHeaderSize, bytes)) return false;
    const IndexHeader h = DecodeIndexHeader(bytes);
    int keyLen = 0;
    if (const int32_t err = DeriveKeyLen(h.PageSize, h.ItemsPerPage, keyLen); err != 0) {
      SetEngineError(err);
      return false;
    }
    KeyInfo& ki = f->Keys[k];
    ki.NumKeys = h.NumKeys;
    ki.FirstFree = h.FirstFree;
    ki.NumFree = h.NumFree;
    ki.NumSlots = h.NumPages;
    ki.SlotSize = h.PageSize;
    ki.Root = h.Root;
    ki.ItemsPerPage = h.ItemsPerPage;
    ki.AllowDuplicates = h.AllowDuplicates;
    ki.HeaderDirty = 0;
    ki.ReusedSlot = 0;
    ki.Cursor = IndexCursor{};
    ki.Cursor.KeyLen = static_cast<uint8_t>(keyLen);
    ki.Cursor.KeyOffset = f->RowSize;
    f->RowSize += h.PageSize;
    if (h.NumPages > f->NumRows) f->NumRows = h.NumPages;
  }
  return true;
}

bool ReadDataHeader(EngineFile* f, uint8_t& inUpdateFlag) {
  uint8_t bytes[kDataHeaderSize];
  if (!FileRead(f->Data, 0, kDataHeaderSize, bytes)) return false;
  const DataFileHeader h = DecodeDataHeader(bytes);
  if (h.NumKeys > kMaxKeys) {
    SetEngineError(kErrFileTooManyKeys);
    return false;
  }
  // A record length that no engine writes would make every slot computation meaningless.
  if (h.RecLen < kMinRecLen) {
    SetEngineError(kErrRecLenTooSmall);
    return false;
  }
  f->NumKeys = h.NumKeys;
  f->Keys = NewKeyInfos(f->NumKeys);
  if (f->Keys == nullptr) {
    SetEngineError(kErrNoMemKeyInfo);
    return false;
  }
  KeyInfo& d = f->Keys[0];
  d.FirstFree = h.FirstFree;
  d.NumFree = h.NumFree;
  d.NumSlots = h.NumRecs;
  d.SlotSize = h.RecLen;
  inUpdateFlag = h.InUpdateFlag;
  return true;
}

// Opens the journal file as step 2 of an open says. `created` tells whether this call made it.
bool OpenJournal(EngineFile* f, const EngineFileNames& names, bool& created) {
  created = false;
  if (FileOpen(f->Journal, names.Journal.View(), f->ReadOnly)) {
    f->JournalExisted = 1;
    return true;
  }
  if (EngineError != kErrFileNotFound) return false;
  if (!f->JournalMode) {
    ClearEngineError();
    return true;
  }
  ClearEngineError();
  static const uint8_t kOneByte = 0;
  if (!FileCreate(f->Journal, names.Journal.View())) return false;
  created = true;
  // Synced with its name at once: a journal that a power loss could take away again would leave
  // the first operation's changes without their undo.
  if (!FileWrite(f->Journal, 0, 1, &kOneByte) || !FileFlush(f->Journal) || !FileClose(f->Journal)) {
    return false;
  }
  return FileOpen(f->Journal, names.Journal.View(), false);
}

// Step 7 of an open: play back a leftover journal, then keep the journal file (journal mode) or
// close and delete it.
bool SettleJournal(EngineFile* f) {
  if (!FileIsOpen(f->Journal)) return true;
  if (f->JournalExisted) {
    int64_t size = 0;
    if (!FileSize(f->Journal, size)) return false;
    if (size > 1 && !PlayBackJournal(f)) return false;  // journal.h, invariant 4
  }
  if (f->JournalMode) return true;
  if (!FileClose(f->Journal)) return false;
  if (!f->ReadOnly && f->JournalExisted) return FileDelete(f->Journal.Name);
  return true;
}

void AbandonOpen(EngineFile* f, bool journalCreated) {
  if (f == nullptr) return;
  RemoveFromOpenList(f);
  DropPages(f);
  CloseQuietly(f->Index);
  CloseQuietly(f->Data);
  CloseQuietly(f->Journal);
  if (journalCreated) DeleteQuietly(f->Journal.Name);
  FreeEngineFile(f);
}

bool OpenEngineFileSteps(EngineFile* f, const EngineFileNames& names, bool& journalCreated,
                         bool forRebuild) {
  if (!OpenJournal(f, names, journalCreated)) return false;
  if (!FileOpen(f->Data, names.Data.View(), f->ReadOnly)) return false;
  uint8_t inUpdateFlag = 0;
  if (!ReadDataHeader(f, inUpdateFlag)) return false;
  if (f->NumKeys > 0) {
    if (!FileOpen(f->Index, names.Index.View(), f->ReadOnly)) {
      if (EngineError != kErrTooManyFiles) EngineError = kErrIndexMustRebuild;
      return false;
    }
    if (!ReadIndexHeaders(f)) return false;
  }
  if (inUpdateFlag != 0 && !forRebuild) {
    SetEngineError(kErrIndexMustRebuild);
    return false;
  }
  f->InUpdate = inUpdateFlag != 0 ? 1 : 0;
  AddToOpenList(f);
  if (!SettleJournal(f)) return false;
  f->Signature = kEngineFileSignature;
  return true;
}

// ---- Write back -----------------------------------------------------------------------------

// Pages, then dirty index headers: what flush and close write before the data header.
bool WriteBackIndex(EngineFile* f, bool release) {
  if (f->NumKeys == 0) return true;
  return WriteBackPages(f, release) && WriteDirtyIndexHeaders(f);
}

// Brings the pair on disk up to date in the order that leaves it recoverable at every moment:
// the index pages and headers are written and synced while the data file still carries the
// in-update flag, and only then is the flag cleared, in a data header synced on its own. After a
// failed index change the flag stays set instead (the next open rebuilds the index).
bool WriteBackInOrder(EngineFile* f, bool release) {
  if (f->IndexSuspect) return WriteDataHeader(f, 1) && FileFlush(f->Data);
  const bool changed = f->InUpdate != 0;
  if ((changed || release) && !WriteBackIndex(f, release)) return false;
  if (changed && f->NumKeys > 0 && !FileFlush(f->Index)) return false;
  return WriteDataHeader(f, 0) && FileFlush(f->Data);
}

}  // namespace

void CreateEngineFile(std::string_view name, int32_t recLen, int numKeys,
                      const KeyDescription* keys) {
  CreateEngineFileWithDataExt(name, "DAT", recLen, numKeys, keys);
}

void CreateEngineFileWithDataExt(std::string_view name, std::string_view dataExt, int32_t recLen,
                                 int numKeys, const KeyDescription* keys) {
  if (!EngineEnter(kNoEngineFile)) return;
  if (numKeys > kMaxKeys || numKeys < 0) {
    SetEngineError(kErrTooManyKeys);
    return;
  }
  if (recLen < kMinRecLen) {
    SetEngineError(kErrRecLenTooSmall);
    return;
  }
  EngineFileNames names;
  if (!ResolveEngineFileNames(name, names, dataExt)) {
    RecordOsFailure(kFnOpen, kOsNameTooLong);
    SetEngineError(kErrIo);
    return;
  }
  EngineFile* f = NewEngineFile();
  if (f == nullptr) {
    SetEngineError(kErrNoMemCreate);
    return;
  }
  EraseFilesOf(names);
  ClearEngineError();

  // Each file is written whole under a name of its own, synced, and only then given its name: a
  // crash or a full disk leaves no file or a whole one, never a data file without its header
  // (which no later open could get past). The index comes first: a data file has its index.
  const std::string indexTemp = std::string(names.Index.View()) + kNewFileSuffix;
  const std::string dataTemp = std::string(names.Data.View()) + kNewFileSuffix;
  DeleteQuietly(indexTemp.c_str());
  DeleteQuietly(dataTemp.c_str());
  ClearEngineError();
  bool ok = (f->Keys = NewKeyInfos(numKeys)) != nullptr;
  if (!ok) SetEngineError(kErrNoMemKeyInfo);
  if (ok && numKeys > 0) {
    ok = FileCreate(f->Index, indexTemp) && WriteNewIndexFile(f, numKeys, keys) &&
         FileFlush(f->Index) && FileClose(f->Index) && FileRename(indexTemp, names.Index.View());
  }
  if (ok) {
    ok = FileCreate(f->Data, dataTemp) && WriteNewDataFile(f, recLen, numKeys) &&
         FileFlush(f->Data) && FileClose(f->Data) && FileRename(dataTemp, names.Data.View());
  }
  if (!ok) {
    CloseQuietly(f->Data);
    CloseQuietly(f->Index);
    DeleteQuietly(dataTemp.c_str());
    DeleteQuietly(indexTemp.c_str());
    DeleteQuietly(names.Index.Text);
  }
  FreeEngineFile(f);
}

namespace {

void OpenWithMode(EngineFile*& out, std::string_view name, bool readOnly, bool journalMode,
                  bool forRebuild) {
  EngineFileNames names;
  if (!ResolveEngineFileNames(name, names)) {
    RecordOsFailure(kFnOpen, kOsNameTooLong);
    SetEngineError(kErrIo);
    return;
  }
  EngineFile* f = NewEngineFile();
  if (f == nullptr) {
    SetEngineError(kErrNoMemOpen);
    return;
  }
  f->ReadOnly = readOnly ? 1 : 0;
  f->JournalMode = journalMode ? 1 : 0;
  bool journalCreated = false;
  if (!OpenEngineFileSteps(f, names, journalCreated, forRebuild)) {
    const SavedEngineError saved = SaveEngineError();
    AbandonOpen(f, journalCreated);
    RestoreEngineError(saved);
    if (readOnly && EngineError == kErrIo) EngineError = kErrIoReadOnly;
    return;
  }
  out = f;
  EngineLeave(f);
}

}  // namespace

void OpenEngineFile(EngineFile*& out, std::string_view name, bool readOnly, bool forceReadOnly,
                    bool journalMode, bool /*shared*/) {
  if (!EngineEnter(kNoEngineFile)) return;
  if (forceReadOnly) readOnly = true;
  if (readOnly) journalMode = false;
  OpenWithMode(out, name, readOnly, journalMode, false);
}

void OpenEngineFileForRebuild(EngineFile*& out, std::string_view name) {
  if (!EngineEnter(kNoEngineFile)) return;
  OpenWithMode(out, name, false, false, true);
}

void FlushEngineFile(EngineFile* f) {
  if (!EngineEnter(f)) return;
  if (f->JournalMode || f->ReadOnly) return;
  if (WriteBackInOrder(f, false) && !f->IndexSuspect) f->InUpdate = 0;
  EngineLeave(f);
}

void CloseEngineFile(EngineFile*& f) {
  if (!EngineEnter(f)) return;
  if (!IsOpenEngineFile(f)) {
    SetEngineError(kErrNotOpen);
    return;
  }
  bool ok = true;
  if (!f->JournalMode && !f->ReadOnly) ok = WriteBackInOrder(f, true);
  if (FileIsOpen(f->Journal)) ok = FileClose(f->Journal) && ok;
  DropPages(f);
  if (FileIsOpen(f->Index)) ok = FileClose(f->Index) && ok;
  ok = FileClose(f->Data) && ok;
  RemoveFromOpenList(f);
  FreeEngineFile(f);
  f = nullptr;
  if (!ok) {
    EngineOK = false;
    EngineError = kErrCloseFailed;
  }
}

void EraseEngineFiles(std::string_view name) {
  if (!EngineEnter(kNoEngineFile)) return;
  EngineFileNames names;
  if (!ResolveEngineFileNames(name, names)) {
    RecordOsFailure(kFnDelete, kOsNameTooLong);
    SetEngineError(kErrIo);
    return;
  }
  EraseFilesOf(names);
}

// ---- Shared steps ---------------------------------------------------------------------------

bool WriteDataHeader(EngineFile* f, uint8_t inUpdateFlag) {
  const KeyInfo& d = f->Keys[0];
  DataFileHeader h;
  h.FirstFree = d.FirstFree;
  h.NumFree = d.NumFree;
  h.NumRecs = d.NumSlots;
  h.RecLen = d.SlotSize;
  h.NumKeys = f->NumKeys;
  h.InUpdateFlag = inUpdateFlag;
  uint8_t bytes[kDataHeaderSize];
  EncodeDataHeader(h, bytes);
  if (!FileWrite(f->Data, 0, kDataHeaderSize, bytes)) return false;
  f->Keys[0].HeaderDirty = 0;
  return true;
}

bool WriteIndexHeader(EngineFile* f, int k) {
  KeyInfo& ki = f->Keys[k];
  IndexHeader h;
  h.FirstFree = ki.FirstFree;
  h.NumFree = ki.NumFree;
  h.NumPages = ki.NumSlots;
  h.PageSize = ki.SlotSize;
  h.Root = ki.Root;
  h.AllowDuplicates = ki.AllowDuplicates;
  h.NumKeys = ki.NumKeys;
  h.ItemsPerPage = ki.ItemsPerPage;
  uint8_t bytes[kIndexHeaderSize];
  EncodeIndexHeader(h, bytes);
  if (!FileWrite(f->Index, ki.Cursor.KeyOffset, kIndexHeaderSize, bytes)) return false;
  ki.HeaderDirty = 0;
  return true;
}

bool WriteDirtyIndexHeaders(EngineFile* f) {
  for (int k = 1; k <= f->NumKeys; ++k) {
    if (f->Keys[k].HeaderDirty && !WriteIndexHeader(f, k)) return false;
  }
  return true;
}

bool BeginUpdate(EngineFile* f) {
  if (f->InUpdate) return true;
  if (!f->JournalMode) {
    // The flag must be on disk before any change is: a record or index page written before it
    // could survive a power loss that the flag does not.
    static const uint8_t kOne = 1;
    if (!FileWrite(f->Data, kInUpdateFlagOffset, 1, &kOne) || !FileFlush(f->Data)) return false;
  }
  f->InUpdate = 1;
  return true;
}

// ---- Engine-wide ----------------------------------------------------------------------------

void ResetOpenEngineFiles() {
  g_openFiles = nullptr;
}

bool IsOpenEngineFile(const EngineFile* f) {
  for (const EngineFile* p = g_openFiles; p != nullptr; p = p->NextOpen) {
    if (p == f) return true;
  }
  return false;
}

int32_t CloseAllEngineFiles() {
  int32_t first = 0;
  while (g_openFiles != nullptr) {
    EngineFile* f = g_openFiles;
    ClearEngineError();
    CloseEngineFile(f);
    if (!EngineOK && first == 0) first = EngineError;
    if (f != nullptr) {
      // The file could not be taken off the list; never loop on it.
      RemoveFromOpenList(f);
    }
  }
  return first;
}
