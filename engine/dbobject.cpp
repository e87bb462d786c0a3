// The database object: construction and destruction, the description (keys, serial numbers),
// buffer and handler settings, and the engine-wide helpers (object list, names, number keys).
#include "engine/dbobject.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "engine/enginebase.h"
#include "engine/fileio.h"
#include "engine/handlepool.h"
#include "engine/opframe.h"
#include "engine/varrec.h"

// Head of the singly linked list of constructed objects, kept in construction order because new
// objects are appended at the tail; name lookups and IsValidFile walk only this list.
IFDFile* FileList = nullptr;
// Prefix that BuildPath puts in front of relative file names. It is copied verbatim with no
// separator inserted, so it must end with its own separator.
char DataDir[kMaxFileName + 1] = {};

namespace {

// Each public method passes its code to FrameEnter to identify the operation.
enum OpCode : uint16_t {
  kOpDone = 0x1028,
  kOpDefineKey = 0x1029,
  kOpDefineAutoNumber = 0x102A,
  kOpClearRecord = 0x1034,
  kOpGetCurrentRef = 0x103E,
  kOpBuildKey = 0x103F,
  kOpSetAskHandler = 0x1049,
  kOpGetAskHandler = 0x104A,
  kOpSetVarReadLimit = 0x104B,
  kOpEraseFiles = 0x1052,
  kOpRecordBuffer = 0x105A,
  kOpSetProgressHandler = 0x1066,
  kOpSetVarWriteLength = 0x1071,
};

// The object's default CompareProc. It is true when the first len bytes are equal.
bool ByteCompare(const void* a, const void* b, uint16_t len) {
  return std::memcmp(a, b, len) == 0;
}

// Fails without writing when the joined name is longer than kMaxFileName; "CUST" and ".DAT" give
// "CUST.DAT".
bool AppendName(EngineName& out, std::string_view a, std::string_view b) {
  if (a.size() + b.size() > kMaxFileName) return false;
  std::memcpy(out.Text, a.data(), a.size());
  std::memcpy(out.Text + a.size(), b.data(), b.size());
  out.Text[a.size() + b.size()] = '\0';
  return true;
}

// A data file left empty by an interrupted replacement is given back its older copy N.ALT; the
// index is then rebuilt at the next opening. Works on the name as passed and ignores every file
// error: it is a repair attempt, nothing more.
void PutBackOlderDataFile(std::string_view fileName) {
  // Only the first ".DAT" ends the base name, and the search is case-sensitive, so "CUST.DAT" and
  // "CUST" both give the base "CUST".
  const size_t dat = fileName.find(".DAT");
  if (dat != std::string_view::npos) fileName = fileName.substr(0, dat);
  EngineName data, alt, index;
  if (!AppendName(data, fileName, ".DAT") || !AppendName(alt, fileName, ".ALT") ||
      !AppendName(index, fileName, ".IX")) {
    return;
  }
  struct stat st {};
  // The repair applies only to a regular data file of size zero. A missing or non-empty data file
  // leaves all three files as they are.
  if (stat(data.Text, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return;
  // The engine error is saved and then restored, so the delete and rename calls below leave no
  // error behind.
  const SavedEngineError saved = SaveEngineError();
  FileDelete(data.View());
  // The index is deleted only when the rename succeeded.
  if (FileExists(alt.View()) && FileRename(alt.View(), data.View())) FileDelete(index.View());
  RestoreEngineError(saved);
}

// DataDir goes in front of a relative name; a drive letter, a network path or an absolute path
// stands on its own.
bool BuildPath(std::string_view fileName, char (&out)[kMaxFileName + 1]) {
  // "C:CUST", "\\server\x" and "/data/x" are used unchanged, while "CUST.DAT" becomes DataDir
  // followed by "CUST.DAT".
  const bool standsAlone = fileName.find(':') != std::string_view::npos ||
                           fileName.substr(0, 2) == "\\\\" || fileName.substr(0, 1) == "/";
  const std::string_view dir = standsAlone ? std::string_view{""} : std::string_view{DataDir};
  if (dir.size() + fileName.size() > kMaxFileName) return false;
  std::memcpy(out, dir.data(), dir.size());
  // The copy is guarded because an empty view may carry no data pointer.
  if (!fileName.empty()) std::memcpy(out + dir.size(), fileName.data(), fileName.size());
  out[dir.size() + fileName.size()] = '\0';
  return true;
}

// The list holds folded names, so the caller must fold the name before calling.
bool NameInUse(const IFDName& folded) {
  for (const IFDFile* f = FileList; f != nullptr; f = f->Next) {
    if (f->Name.View() == folded.View()) return true;
  }
  return false;
}

// Checks run in a fixed order and the first fault found is returned. A variable-length object
// needs RecLen below BufSize, so RecLen 100 with BufSize 100 is rejected; a fixed-length object
// needs them equal.
int32_t DescriptionFault(const IFDName& folded, std::string_view path, uint16_t recLen,
                         uint16_t keyCount, IFDKeyProc keyProc, bool varLength, uint16_t bufSize) {
  if (folded.Len == 0) return kErrNameEmpty;
  if (NameInUse(folded)) return kErrNameInUse;
  if (path.empty()) return kErrNoFileName;
  if (recLen < kMinRecLen) return kErrRecLenTooShort;
  if (keyCount > kMaxKeys) return kErrKeyCountTooHigh;
  if (keyProc == nullptr && keyCount > 0) return kErrNoKeyProc;
  if (varLength && recLen >= bufSize) return kErrVarRecLenNotBelowBufSize;
  if (!varLength && recLen != bufSize) return kErrBufSizeNotRecLen;
  return 0;
}

// Done calls this after removing its object from the list, so the value covers only the remaining
// variable-length objects. It is 0 when none remain.
uint16_t LargestVarRecLen() {
  uint16_t largest = 0;
  for (const IFDFile* f = FileList; f != nullptr; f = f->Next) {
    if (f->VarLength && f->RecLen > largest) largest = f->RecLen;
  }
  return largest;
}

}  // namespace

// ---- Construction and destruction ---------------------------------------------------------------

namespace {

// The buffers and key descriptors of a new object; on failure everything taken is given back.
bool AllocateParts(IFDFile* f, void* buffer, uint16_t bufSize, uint16_t keyCount, bool varLength,
                   uint16_t recLen) {
  // Only a buffer allocated here is owned and later freed; a buffer supplied by the caller stays
  // the caller's.
  f->BufferOwned = buffer == nullptr;
  f->Buffer = static_cast<uint8_t*>(buffer != nullptr ? buffer : EngineAllocZeroed(bufSize));
  // The comma expression records the error and then yields false.
  if (f->Buffer == nullptr) return RecordError(f, kErrNoMemBuffer, 3), false;
  f->SavedCopy = static_cast<uint8_t*>(EngineAllocZeroed(bufSize));
  // Each allocation is attempted only when the previous one succeeded, so the chain below reports
  // the first part that is missing.
  if (f->SavedCopy != nullptr) f->WorkBuffer = static_cast<uint8_t*>(EngineAllocZeroed(bufSize));
  if (keyCount > 0 && f->WorkBuffer != nullptr) f->Keys = EngineNewArray<IFDKeyDesc>(keyCount);
  bool ok = true;
  if (f->SavedCopy == nullptr) {
    ok = (RecordError(f, kErrNoMemBuffer, 4), false);
  } else if (f->WorkBuffer == nullptr) {
    ok = (RecordError(f, kErrNoMemBuffer, 5), false);
  } else if (keyCount > 0 && f->Keys == nullptr) {
    ok = (RecordError(f, kErrNoMemKeyDescs, 6), false);
  } else if (varLength) {
    // GrowSectionBuffer reports failure only through EngineOK.
    GrowSectionBuffer(recLen);
    if (!EngineOK) ok = (RecordError(f, kErrNoMemVarBuffer, 7), false);
  }
  if (ok) return true;
  // The object is left holding no parts, so a failed construction owns nothing.
  EngineDeleteArray(f->Keys);
  EngineFree(f->WorkBuffer);
  EngineFree(f->SavedCopy);
  if (f->BufferOwned) EngineFree(f->Buffer);
  f->Keys = nullptr;
  f->WorkBuffer = f->SavedCopy = f->Buffer = nullptr;
  return false;
}

// Adding at the tail keeps construction order, and FindFileByName returns the earliest object with
// a matching name.
void AppendToFileList(IFDFile* f) {
  f->Next = nullptr;
  IFDFile** link = &FileList;
  while (*link != nullptr) link = &(*link)->Next;
  *link = f;
}

// Does nothing when f is not on the list.
void RemoveFromFileList(IFDFile* f) {
  for (IFDFile** link = &FileList; *link != nullptr; link = &(*link)->Next) {
    if (*link == f) {
      *link = f->Next;
      f->Next = nullptr;
      return;
    }
  }
}

}  // namespace

namespace {

// What construction was told, checked and ready to be taken over by the object.
struct NewObject {
  IFDName Name;
  char Path[kMaxFileName + 1] = {};
  // False when BuildPath refused the name; Path is then still all zero, and the check reports no
  // file name.
  bool PathFits = false;
  bool JournalMode = false;
  bool VarLength = false;
  bool CreateIfMissing = false;
  uint16_t RecLen = 0;
  uint16_t KeyCount = 0;
  uint16_t BufSize = 0;
  IFDKeyProc KeyProc = nullptr;
  uint16_t RetryLimit = 0;
};

// The first fault of the description, 0 when construction may go on.
int32_t NewObjectFault(const NewObject& d) {
  // A path that did not fit is passed as empty and so reported as kErrNoFileName.
  return DescriptionFault(d.Name, d.PathFits ? d.Path : "", d.RecLen, d.KeyCount, d.KeyProc,
                          d.VarLength, d.BufSize);
}

// A constructed object: alive, on the list, files closed, no current record.
void TakeOver(IFDFile& f, const NewObject& d) {
  AppendToFileList(&f);
  f.Signature = kFileSignature;
  f.OpenFile = nullptr;
  std::memcpy(f.FileName, d.Path, sizeof d.Path);
  f.Name = d.Name;
  f.JournalMode = d.JournalMode;
  f.Shared = f.ReadOnly = f.ForceReadOnly = false;
  f.VarLength = d.VarLength;
  f.CreateIfMissing = d.CreateIfMissing;
  f.RecLen = d.RecLen;
  f.KeyCount = d.KeyCount;
  f.BufSize = d.BufSize;
  // -1 stands for no current, read or saved record.
  f.CurrentRef = f.ReadRef = f.SavedRef = -1;
  f.CurrentKeyNr = 0;
  f.CurrentKey.Clear();
  f.CurrentKeyRef = 0;
  f.ResetVarLengths();
  // Fixed-length objects always use the whole buffer, while variable-length objects start at
  // length 0.
  f.VarLenBuffer = f.VarLenRead = f.VarLenSaved = d.VarLength ? 0 : d.BufSize;
  f.KeyProc = d.KeyProc;
  f.AskProc = DefaultAskProc;
  f.ProgressProc = nullptr;
  f.RetryLimit = d.RetryLimit;
  f.CompareProc = ByteCompare;
}

}  // namespace

IFDFile* IFDFile::Init(IFDFile* self, const IFDFileOptions& o) {
  // Only storage allocated by this call is deleted on failure. When the caller supplied the
  // storage, that pointer is returned whether or not construction succeeded, and the outcome must
  // be read from the recorded error.
  const bool allocated = self == nullptr;
  if (allocated) self = EngineNew<IFDFile>();
  // The repair runs before any check, so it happens even when construction fails.
  PutBackOlderDataFile(o.FileName);
  NewObject d;
  d.PathFits = BuildPath(o.FileName, d.Path);
  const std::string_view name = o.Name;
  // The name is cut to kMaxObjectName characters before folding, so names that differ only after
  // that point collide as kErrNameInUse.
  FoldName(name.substr(0, name.size() > kMaxObjectName ? kMaxObjectName : name.size()), d.Name);
  d.JournalMode = o.JournalMode;
  d.VarLength = o.VarLength;
  d.CreateIfMissing = o.CreateIfMissing;
  d.RecLen = o.RecLen;
  d.KeyCount = o.KeyCount;
  d.BufSize = o.BufSize;
  d.KeyProc = o.KeyProc;
  d.RetryLimit = o.RetryLimit;
  if (self != nullptr) self->RefCount = 0;
  FrameEnter(nullptr, kOpConstruct);
  SetSubLocation(197);
  bool ok = false;
  // The storage is null only when EngineNew failed.
  if (self == nullptr) {
    RecordError(nullptr, kErrNoMemBuffer, 3);
  } else if (!EngineIsStarted()) {
    RecordError(nullptr, kErrEngineNotStarted, 1);
  } else if (const int32_t fault = NewObjectFault(d); fault != 0) {
    RecordError(nullptr, fault, 2);
  } else {
    ok = AllocateParts(self, o.Buffer, o.BufSize, o.KeyCount, o.VarLength, o.RecLen);
  }
  if (ok) {
    // TakeOver runs only after every part was allocated, so an object on the list always has its
    // buffers.
    TakeOver(*self, d);
  } else if (allocated && self != nullptr) {
    EngineDelete(self);
    self = nullptr;
  }
  FrameExit();
  return self;
}

void IFDFile::Done() {
  if (FrameEnter(this, kOpDone)) {
    SetSubLocation(198);
    ::CloseFiles(this);
    // Resources are given back only when closing the files recorded no error; otherwise the object
    // stays alive and on the list.
    if (IFDResult == 0) {
      RemoveFromFileList(this);
      DisposeKeys();
      if (BufferOwned) EngineFree(Buffer);
      EngineFree(SavedCopy);
      EngineFree(WorkBuffer);
      Buffer = SavedCopy = WorkBuffer = nullptr;
      // A cleared signature makes IsValidFile and FindFileByName reject the object.
      Signature = 0;
      if (VarLength) {
        // The shared section buffer is rebuilt to the size the remaining variable-length objects
        // need, or left freed when none remain.
        const uint16_t largest = LargestVarRecLen();
        FreeSectionBuffer();
        if (largest > 0) AllocSectionBuffer(largest);
      }
    }
  }
  FrameExit();
}

void IFDFile::DisposeKeys() {
  EngineDeleteArray(Keys);
  Keys = nullptr;
}

// ---- Description --------------------------------------------------------------------------------

void IFDFile::DefineKey(uint16_t keyNr, uint16_t keyLen, bool allowDuplicates) {
  if (FrameEnter(this, kOpDefineKey)) {
    // Key numbers count from 1 up to KeyCount.
    if (keyNr < 1 || keyNr > KeyCount) {
      RecordError(this, kErrKeyNrTooHigh, 1, keyNr);
    } else if (keyLen > kMaxKeyLen) {
      RecordError(this, kErrKeyLenTooHigh, 2, keyNr);
    } else if (keyLen == 0) {
      RecordError(this, kErrKeyLenZero, 2, keyNr);
    } else {
      // A newly defined key has no auto-number field; DefineAutoNumber attaches one afterwards.
      Key(keyNr) = IFDKeyDesc{true, static_cast<uint8_t>(keyLen), allowDuplicates, nullptr, 1, 1};
    }
  }
  FrameExit();
}

namespace {

// The number held by the last five characters of a key; false when the key is shorter.
bool TailNumber(const IFDKeyStr& key, int32_t& value) {
  // Reads the last five bytes as laid out by LongToKey.
  if (key.Len < 5) return false;
  IFDKeyStr tail;
  tail.Assign(key.View().substr(key.Len - 5));
  value = KeyToLong(tail);
  return true;
}

}  // namespace

void IFDFile::DefineAutoNumber(uint16_t keyNr, int32_t* field) {
  if (FrameEnter(this, kOpDefineAutoNumber)) {
    const auto* at = reinterpret_cast<const uint8_t*>(field);
    if (keyNr < 1 || keyNr > KeyCount || !Key(keyNr).Defined) {
      RecordError(this, kErrAutoKeyUndefined, 1, keyNr);
    } else if (at < Buffer || at + sizeof(int32_t) > Buffer + BufSize) {
      RecordError(this, kErrAutoFieldOutside, 2, keyNr);
    } else {
      // The key must end with LongToKey of the field: proven with the two extreme numbers.
      std::memset(Buffer, 1, BufSize);
      IFDKeyStr key;
      int32_t low = -1;
      int32_t high = -1;
      // The test runs against a buffer of bytes 1 in which only the field varies; it must yield 0
      // and then 2147483647 as the key's last five bytes.
      std::memset(field, 0, sizeof(int32_t));
      BuildKey(Buffer, keyNr, key);
      const bool lowOk = TailNumber(key, low) && low == 0;
      const int32_t top = 2147483647;
      std::memcpy(field, &top, sizeof top);
      BuildKey(Buffer, keyNr, key);
      const bool highOk = TailNumber(key, high) && high == top;
      // The test overwrote the record, so Buffer is reloaded from SavedCopy and CurrentRef from
      // SavedRef.
      std::memcpy(Buffer, SavedCopy, BufSize);
      CurrentRef = SavedRef;
      if (lowOk && highOk) {
        Key(keyNr).AutoNumberField = field;
      } else {
        RecordError(this, kErrAutoKeyMismatch, 3, keyNr);
      }
    }
  }
  FrameExit();
}

void IFDFile::ClearRecord() {
  // Clears the whole buffer, not only RecLen bytes.
  if (FrameEnter(this, kOpClearRecord)) std::memset(Buffer, 0, BufSize);
  FrameExit();
}

int32_t IFDFile::GetCurrentRef() {
  int32_t ref = -1;
  // Returns -1 when the frame refuses the call.
  if (FrameEnter(this, kOpGetCurrentRef)) ref = CurrentRef;
  FrameExit();
  return ref;
}

void IFDFile::BuildKey(uint16_t keyNr, IFDKeyStr& key) {
  // The key is cleared first, so a refused call yields an empty key.
  key.Clear();
  if (FrameEnter(this, kOpBuildKey)) BuildKey(Buffer, keyNr, key);
  FrameExit();
}

void* IFDFile::RecordBuffer() {
  void* b = nullptr;
  if (FrameEnter(this, kOpRecordBuffer)) b = Buffer;
  FrameExit();
  return b;
}

void IFDFile::SetAskHandler(uint16_t retryLimit, IFDAskProc askProc) {
  if (FrameEnter(this, kOpSetAskHandler)) {
    RetryLimit = retryLimit;
    AskProc = askProc;
  }
  FrameExit();
}

void IFDFile::GetAskHandler(uint16_t& retryLimit, IFDAskProc& askProc) {
  if (FrameEnter(this, kOpGetAskHandler)) {
    retryLimit = RetryLimit;
    askProc = AskProc;
  }
  FrameExit();
}

void IFDFile::SetProgressHandler(IFDProgressProc progressProc) {
  if (FrameEnter(this, kOpSetProgressHandler)) ProgressProc = progressProc;
  FrameExit();
}

void IFDFile::SetVarReadLimit(uint16_t maxLen) {
  // For fixed-length objects the call is ignored without an error.
  if (FrameEnter(this, kOpSetVarReadLimit) && VarLength) {
    if (maxLen < 4) {
      RecordError(this, kErrVarReadLimitTooSmall, 1);
    } else {
      VarReadLimit = maxLen;
    }
  }
  FrameExit();
}

void IFDFile::SetVarWriteLength(uint16_t length) {
  if (FrameEnter(this, kOpSetVarWriteLength)) {
    // Accepted lengths run from 4 up to BufSize, and only for variable-length objects.
    if (!VarLength || length < 4 || length > BufSize) {
      RecordError(this, kErrVarWriteLenInvalid, 1);
    } else {
      SetVarWriteLen(length);
    }
  }
  FrameExit();
}

void IFDFile::EraseFiles() {
  if (FrameEnter(this, kOpEraseFiles)) {
    SetSubLocation(203);
    // Each later step runs only while IFDResult is still 0, so open files are closed before
    // erasing and nothing is erased after a fault.
    if (const int32_t fault = CheckDescription(); fault != 0) RecordError(this, fault, 1);
    if (IFDResult == 0 && OpenFile != nullptr) ::CloseFiles(this);
    if (IFDResult == 0 && IFDFileBase::EraseFiles() != 0) RecordEngineError(this, 2);
  }
  FrameExit();
}

// ---- Engine-wide helpers ------------------------------------------------------------------------

void SetDataDir(std::string_view dir) {
  // Longer text is cut to kMaxFileName characters.
  const size_t n = dir.size() > kMaxFileName ? kMaxFileName : dir.size();
  if (n > 0) std::memcpy(DataDir, dir.data(), n);
  DataDir[n] = '\0';
}

bool IsValidFile(const IFDFile* f) {
  if (f == nullptr) return false;
  // Only objects on the list are looked at, so a destroyed and freed object is never read.
  for (const IFDFile* g = FileList; g != nullptr; g = g->Next) {
    // Being on the list is not enough; the signature must also still be set.
    if (g == f) return f->Signature == kFileSignature;
  }
  return false;
}

void FoldName(std::string_view name, IFDName& out) {
  out.Assign(name);
  for (uint8_t i = 0; i < out.Len; ++i) {
    const auto c = static_cast<uint8_t>(out.Chars[i]);
    uint8_t folded = c;
    // Only ASCII lower-case letters and the three byte values below are changed; every other byte
    // is kept.
    if (c >= 'a' && c <= 'z') folded = static_cast<uint8_t>(c - 'a' + 'A');
    if (c == 129) folded = 154;
    if (c == 132) folded = 142;
    if (c == 148) folded = 153;
    out.Chars[i] = static_cast<char>(folded);
  }
}

IFDFile* FindFileByName(std::string_view name) {
  IFDFile* found = nullptr;
  if (FrameEnterEngine(kOpFindFileByName)) {
    IFDName folded;
    FoldName(name.substr(0, name.size() > kMaxObjectName ? kMaxObjectName : name.size()), folded);
    for (IFDFile* f = FileList; f != nullptr && found == nullptr; f = f->Next) {
      // Objects whose signature is cleared are skipped.
      if (f->Signature == kFileSignature && f->Name.View() == folded.View()) found = f;
    }
    if (found == nullptr) RecordError(nullptr, kErrNoSuchName, 1);
  }
  FrameExit();
  return found;
}

IFDKeyStr LongToKey(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  const uint8_t b3 = static_cast<uint8_t>(v >> 24);
  const uint8_t b2 = static_cast<uint8_t>(v >> 16);
  const uint8_t b1 = static_cast<uint8_t>(v >> 8);
  const uint8_t b0 = static_cast<uint8_t>(v);
  IFDKeyStr k;
  k.Len = 5;
  // The 32 bits are spread as 4+7+7+7+7. The sign bit is flipped so bytewise order matches signed
  // order, and no byte is ever zero: 0 gives 81 80 80 80 80, -1 gives 71 FF FF FF FF and
  // 2147483647 gives F1 FF FF FF FF.
  k.Chars[0] = static_cast<uint8_t>(((b3 & 0xF0) ^ 0x80) | 1);
  k.Chars[1] = static_cast<uint8_t>(0x80 | ((b3 & 0x0F) << 3) | (b2 >> 5));
  k.Chars[2] = static_cast<uint8_t>(0x80 | ((b2 & 0x1F) << 2) | (b1 >> 6));
  k.Chars[3] = static_cast<uint8_t>(0x80 | ((b1 & 0x3F) << 1) | (b0 >> 7));
  k.Chars[4] = static_cast<uint8_t>(0x80 | (b0 & 0x7F));
  return k;
}

int32_t KeyToLong(const IFDKeyStr& key) {
  const uint8_t* c = key.Chars;
  // Reverses LongToKey byte by byte, undoing the sign flip in b3, so KeyToLong(LongToKey(v)) is v.
  const auto b0 = static_cast<uint8_t>((c[3] << 7) | (c[4] & 0x7F));
  const auto b1 = static_cast<uint8_t>((c[2] << 6) | ((c[3] >> 1) & 0x3F));
  const auto b2 = static_cast<uint8_t>((c[1] << 5) | ((c[2] >> 2) & 0x1F));
  const auto b3 = static_cast<uint8_t>(((c[0] & 0xF0) | ((c[1] >> 3) & 0x0F)) ^ 0x80);
  return static_cast<int32_t>((static_cast<uint32_t>(b3) << 24) |
                              (static_cast<uint32_t>(b2) << 16) | (static_cast<uint32_t>(b1) << 8) |
                              b0);
}
