/*
 * Implements the lower half of the record file object. Each operation runs one core call inside a
 * retry loop that resets the shared RetryCount, repeats while Retry agrees, and answers
 * ErrorClass() of the global EngineError. Retry waits through the replaceable g_sleep and g_random
 * hooks and, once the budget is spent, hands the choice to AskProc. Reads go into WorkBuffer and
 * become the current record (Buffer, CurrentRef, with a copy in SavedCopy) only through
 * TakeReadRecord. Writes store Buffer at CurrentRef, and variable-length files need SetVarWriteLen
 * before each write. Opening checks the description, opens the files, then compares them with it;
 * creation and rebuilding pass the core the key lengths and duplicate switches built by KeyPairs.
 */
#include "engine/operations.h"

#include <time.h>

#include <cstring>

#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/rebuild.h"
#include "engine/varrec.h"

// Shared by every file object and reset at the start of each retry loop, so it counts the failures
// of the loop now running.
uint16_t RetryCount = 0;
// RetryDelay treats zero or a negative value as 1.
int32_t RetryDelayBase = 30;

namespace {

// A small generator of our own (xorshift), seeded once from the clock when first used, so that the
// waits differ from run to run and no global state of the C library is touched.
uint32_t g_randomState = 0;

// Answers 0 for n == 0, otherwise the remainder of the next xorshift state, in 0 .. n - 1.
uint32_t DefaultRandom(uint32_t n) {
  if (g_randomState == 0) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    g_randomState = static_cast<uint32_t>(now.tv_sec) ^ static_cast<uint32_t>(now.tv_nsec);
    // A zero state would stay zero under the shifts, so a zero seed is replaced by a fixed nonzero
    // one.
    if (g_randomState == 0) g_randomState = 0x9E3779B9u;
  }
  uint32_t x = g_randomState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  g_randomState = x;
  return n == 0 ? 0 : x % n;
}

// Both hooks start at the real wait and the generator above; SetRetrySleep and SetRetryRandom swap
// them.
RetrySleepProc g_sleep = EngineDelay;
RetryRandomProc g_random = DefaultRandom;

// Turns the core error into the situation number handed to AskProc; any code not listed gives 1,
// and Retry asks at once for 7 and 8.
int32_t RetrySituation(int32_t err) {
  switch (err) {
    case kErrForeign10110:
      return 7;
    case kErrPathNotFound:
      return 8;
    case kErrForeign10335:
      return 2;
    case kErrForeign10330:
    case kErrForeign10332:
      return 3;
    default:
      return 1;
  }
}

// The core's rebuild calls back with the file object as its context.
void RebuildKey(void* context, const void* record, int keyNr, IFDKeyStr& key) {
  static_cast<IFDFileBase*>(context)->BuildKey(record, static_cast<uint16_t>(keyNr), key);
}

void RebuildProgress(void* context, int keyNr, int32_t recordsRead, int32_t count, int32_t recLen,
                     const void* /*record*/) {
  auto* f = static_cast<IFDFileBase*>(context);
  // Phase 1 passes the key number as A, the records read as B, the count as C and the record
  // length as D; the record itself is not passed on.
  f->ProgressProc(f->Name.View(), 1, static_cast<uint16_t>(keyNr), recordsRead, count, recLen, 0);
}

}  // namespace

void IFDName::Assign(std::string_view s) {
  // Longer names are cut to 40 characters; bytes past Len keep whatever they held before.
  Len = static_cast<uint8_t>(s.size() > kMaxObjectName ? kMaxObjectName : s.size());
  if (Len > 0) std::memcpy(Chars, s.data(), Len);
}

void SetRetrySleep(RetrySleepProc proc) {
  g_sleep = proc != nullptr ? proc : EngineDelay;
}

void SetRetryRandom(RetryRandomProc proc) {
  g_random = proc != nullptr ? proc : DefaultRandom;
}

void RetryDelay(int32_t percent) {
  const uint32_t d = static_cast<uint32_t>(RetryDelayBase > 0 ? RetryDelayBase : 1);
  const uint32_t range = percent < 0 ? d : 3 * d;
  // Sleeps range minus a value in 0 .. range - 1, so 1 .. range ms. With RetryDelayBase 30, a
  // percent of 0 or more waits 1 to 90 ms and a negative one waits 1 to 30 ms.
  g_sleep(range - g_random(range));
}

std::string_view EngineVersion() {
  return kEngineVersion;
}

int ErrorClassOf(int32_t code) {
  // Codes below 0x3000 come from the core and are classed by it. Example: 0x7005 >> 12 is 7,
  // giving class 5; 0x3001 gives class 1; a top digit of 8 or more gives 99.
  if (code < 0x3000) return EngineErrorClassOf(code);
  const int32_t digit = code >> 12;
  if (digit >= 3 && digit <= 7) return digit - 2;
  return 99;
}

int ErrorClass() {
  return ErrorClassOf(EngineError);
}

int32_t ErrorNumber(int32_t code) {
  // Object-layer codes drop their top digit: 0x7005 shows as 5, 0x604D as 0x04D.
  return code < 0x3000 ? code : (code & 0x0FFF);
}

// ---- Virtual operations -------------------------------------------------------------------------

bool IFDFileBase::Retry() {
  // A success ends the loop without touching the counter.
  if (EngineOK) return false;
  if (RetryLimit != kRetryForever) ++RetryCount;
  // Only class 2 failures are retried; every other class leaves the loop at once with its error in
  // place.
  if (ErrorClass() != 2) return false;
  const int32_t situation = RetrySituation(EngineError);
  // A drive that is not ready or a path not found is asked about at once, without a wait.
  const bool askAtOnce = situation == 7 || situation == 8;
  // Putting the counter at the limit sends these situations straight to AskProc below.
  if (askAtOnce) RetryCount = RetryLimit;
  if (RetryLimit > 0 && !askAtOnce) {
    // The percent turns negative once RetryCount passes half the limit. With limit 32, count 16
    // gives 0 (long range), while count 17 gives (32 - 34) * 100 / 32 = -6 (short range). A limit
    // of 0 never waits.
    RetryDelay(((static_cast<int32_t>(RetryLimit) - 2 * static_cast<int32_t>(RetryCount)) * 100) /
               static_cast<int32_t>(RetryLimit));
  }
  // From a counter of 0, a limit of 32 allows 32 calls before the ask.
  if (RetryCount < RetryLimit) return true;
  // Without AskProc, or when it answers no, the loop stops with the error kept; a yes starts a
  // fresh budget.
  if (AskProc == nullptr || !AskProc(Name.View(), static_cast<uint8_t>(situation))) return false;
  RetryCount = 0;
  return true;
}

void IFDFileBase::BuildKey(const void* rec, uint16_t keyNr, IFDKeyStr& key) {
  // KeyProc must be set; the key is cut to kKeyStrMax characters.
  key = KeyProc(rec, keyNr);
  if (key.Len > kKeyStrMax) key.Len = kKeyStrMax;
}

void IFDFileBase::KeyPairs(KeyDescription* out) {
  // out needs KeyCount entries, with key k going to out[k - 1]; the duplicates switch becomes 0 or
  // 1.
  for (uint16_t k = 1; k <= KeyCount; ++k) {
    out[k - 1].KeyLen = Key(k).KeyLen;
    out[k - 1].AllowDuplicates = Key(k).AllowDuplicates ? 1 : 0;
  }
}

// The whole rebuild is repeated while Retry agrees; its outcome is left in EngineError rather than
// returned.
void IFDFileBase::RebuildIndex() {
  KeyDescription pairs[kMaxKeys];
  KeyPairs(pairs);
  if (ProgressProc != nullptr) {
    // The core reports through RebuildProgress with this object as context, but only while a
    // ProgressProc is set.
    SetRebuildProgress(RebuildProgress, this);
    ProgressProc(Name.View(), 0, 0, 0, 0, 0, 0);
  }
  RetryCount = 0;
  do {
    if (VarLength) {
      RebuildVarEngineFile(FileName, RecLen, KeyCount, RebuildKey, this, pairs);
    } else {
      RebuildEngineFile(FileName, RecLen, KeyCount, RebuildKey, this, pairs);
    }
  } while (Retry());
  if (ProgressProc != nullptr) {
    // The outcome is saved around the end report and the unhooking, so neither can change the
    // error the caller reads afterwards.
    const SavedEngineError outcome = SaveEngineError();
    ProgressProc(Name.View(), 2, 0, 0, 0, 0, 0);
    SetRebuildProgress(nullptr, nullptr);
    RestoreEngineError(outcome);
  }
}

// ---- Wrapped core operations --------------------------------------------------------------------

// Every wrapper: counter from 0, the core call, repeated while Retry agrees, then the class.
#define IFD_RETRY_LOOP(call) \
  RetryCount = 0;            \
  do {                       \
    call;                    \
  } while (Retry());         \
  return ErrorClass()

int IFDFileBase::SlotCount(int32_t& n) {
  // The output is assigned on every attempt, so it holds the value of the last call.
  IFD_RETRY_LOOP(n = ::SlotCount(OpenFile));
}

int IFDFileBase::LiveRecordCount(int32_t& n) {
  IFD_RETRY_LOOP(n = ::LiveRecordCount(OpenFile));
}

int IFDFileBase::IndexKeyCount(int32_t& n, uint16_t keyNr) {
  IFD_RETRY_LOOP(n = ::IndexKeyCount(OpenFile, keyNr));
}

int IFDFileBase::FindIndexKey(uint16_t keyNr, int32_t& ref, const IFDKeyStr& key) {
  IFD_RETRY_LOOP(::FindIndexKey(OpenFile, keyNr, ref, key));
}

int IFDFileBase::SeekIndexKey(uint16_t keyNr, int32_t& ref, IFDKeyStr& key) {
  IFD_RETRY_LOOP(::SeekIndexKey(OpenFile, keyNr, ref, key));
}

int IFDFileBase::FindIndexPair(uint16_t keyNr, int32_t& ref, IFDKeyStr& key, int direction) {
  // The core takes direction before key, unlike this wrapper.
  IFD_RETRY_LOOP(::FindIndexPair(OpenFile, keyNr, ref, direction, key));
}

int IFDFileBase::SeekIndexPair(uint16_t keyNr, int32_t& ref, IFDKeyStr& key) {
  IFD_RETRY_LOOP(::SeekIndexPair(OpenFile, keyNr, ref, key));
}

int IFDFileBase::NextIndexKey(uint16_t keyNr, int32_t& ref, IFDKeyStr& key) {
  IFD_RETRY_LOOP(::NextIndexKey(OpenFile, keyNr, ref, key));
}

int IFDFileBase::PrevIndexKey(uint16_t keyNr, int32_t& ref, IFDKeyStr& key) {
  IFD_RETRY_LOOP(::PrevIndexKey(OpenFile, keyNr, ref, key));
}

int IFDFileBase::ResetCursor(uint16_t keyNr) {
  IFD_RETRY_LOOP(::ResetCursor(OpenFile, keyNr));
}

int IFDFileBase::InsertIndexKey(uint16_t keyNr, int32_t ref, const IFDKeyStr& key) {
  IFD_RETRY_LOOP(::InsertIndexKey(OpenFile, keyNr, ref, key));
}

int IFDFileBase::RemoveIndexKey(uint16_t keyNr, int32_t ref, const IFDKeyStr& key) {
  IFD_RETRY_LOOP(::RemoveIndexKey(OpenFile, keyNr, ref, key));
}

int IFDFileBase::IndexPairExists(uint16_t keyNr, int32_t ref, const IFDKeyStr& key, bool& found) {
  IFD_RETRY_LOOP(found = ::IndexPairExists(OpenFile, keyNr, ref, key));
}

int IFDFileBase::IndexKeyPosition(uint16_t keyNr, uint16_t& pos, uint16_t scale,
                                  const IFDKeyStr& key, int32_t ref) {
  // The core takes ref before key and scale last; the wrapper's order differs.
  IFD_RETRY_LOOP(::IndexKeyPosition(OpenFile, keyNr, pos, ref, key, scale));
}

int IFDFileBase::IndexKeyAtPosition(uint16_t keyNr, uint16_t pos, uint16_t scale, IFDKeyStr& key,
                                    int32_t& ref) {
  IFD_RETRY_LOOP(::IndexKeyAtPosition(OpenFile, keyNr, pos, ref, key, scale));
}

int IFDFileBase::Flush() {
  IFD_RETRY_LOOP(FlushEngineFile(OpenFile));
}

int IFDFileBase::CloseFiles() {
  IFD_RETRY_LOOP(CloseEngineFile(OpenFile));
}

int IFDFileBase::EraseFiles() {
  IFD_RETRY_LOOP(EraseEngineFiles(FileName));
}

// The lock family starts its counter near the end of the budget: a lock conflict is asked about
// after a few retries.
#define IFD_LOCK_LOOP(call)                 \
  RetryCount = RetryLimit - RetryLimit / 8; \
  do {                                      \
    call;                                   \
  } while (Retry());                        \
  return ErrorClass()

int IFDFileBase::LockFile() {
  // With the default limit 32 the counter starts at 28, so four calls are made before AskProc is
  // asked. Each wait uses the short range, because the percent is negative.
  IFD_LOCK_LOOP(LockEngineFile(OpenFile));
}

int IFDFileBase::UnlockFile() {
  // An unshared file answers class 0 without a core call.
  if (!Shared) return 0;
  IFD_LOCK_LOOP(UnlockEngineFile(OpenFile));
}

int IFDFileBase::ReadLockFile() {
  IFD_LOCK_LOOP(LockEngineFile(OpenFile));
}

int IFDFileBase::LockRec(int32_t ref) {
  IFD_LOCK_LOOP(LockRecord(OpenFile, ref));
}

int IFDFileBase::UnlockRec(int32_t ref) {
  IFD_LOCK_LOOP(UnlockRecord(OpenFile, ref));
}

bool IFDFileBase::FileLockState(bool /*test*/) {
  EngineFileLocked(OpenFile);
  return false;
}

bool IFDFileBase::ReadLockState(bool /*test*/) {
  EngineFileLocked(OpenFile);
  return false;
}

#undef IFD_LOCK_LOOP
#undef IFD_RETRY_LOOP

// ---- Records ------------------------------------------------------------------------------------

int IFDFileBase::ReadRecord(int32_t ref) {
  // Remembers which slot the work buffer came from, for TakeReadRecord.
  ReadRef = ref;
  RetryCount = 0;
  do {
    if (VarLength) {
      // The read is capped at the smaller of the limit and BufSize; TakeReadRecord later copies
      // VarLenRead bytes.
      VarLenRead = VarReadLimit < BufSize ? VarReadLimit : BufSize;
      ReadVarRecord(OpenFile, ref, WorkBuffer, VarLenRead);
    } else {
      ::ReadRecord(OpenFile, ref, WorkBuffer);
    }
  } while (Retry());
  int32_t mark = 0;
  // The first four bytes of a record are its deletion mark; memcpy reads them whatever the
  // buffer's alignment.
  std::memcpy(&mark, WorkBuffer, sizeof mark);
  // A nonzero mark on a successful read becomes kErrRecordDeleted, which is class 1.
  if (EngineOK && mark != 0) SetEngineError(kErrRecordDeleted);
  return ErrorClass();
}

void IFDFileBase::TakeReadRecord() {
  uint16_t len = RecLen;
  if (VarLength) {
    len = VarLenRead;
    VarLenBuffer = VarLenSaved = len;
  }
  CurrentRef = ReadRef;
  // Buffer and SavedCopy receive the same bytes and the same reference, so both must hold at least
  // len bytes.
  std::memcpy(Buffer, WorkBuffer, len);
  SavedRef = ReadRef;
  std::memcpy(SavedCopy, WorkBuffer, len);
}

int IFDFileBase::GetRecord(int32_t ref) {
  const int cls = ReadRecord(ref);
  // On failure Buffer and CurrentRef keep the previous record.
  if (cls == 0) TakeReadRecord();
  // Runs on both outcomes, so a read limit set by the caller lasts for one call.
  ResetVarLengths();
  return cls;
}

void IFDFileBase::TakeWrittenRecord() {
  uint16_t len = RecLen;
  if (VarLength) {
    // The saved copy takes Buffer's length as last written.
    len = VarLenBuffer;
    VarLenSaved = len;
  }
  SavedRef = CurrentRef;
  std::memcpy(SavedCopy, Buffer, len);
}

void IFDFileBase::ResetVarLengths() {
  VarWriteLen = 0;
  VarReadLimit = kNoVarReadLimit;
}

// Stores Buffer through the retry loop: `fixed` for fixed-length files, `var` (with VarWriteLen
// bytes) for variable-length ones, which need a write length first.
template <typename Fixed, typename Var>
int IFDFileBase::StoreRecord(Fixed fixed, Var var) {
  int cls = 0;
  // Without a write length the store fails with kErrNoVarWriteLen, class 5, and no core call is
  // made.
  if (VarLength && VarWriteLen == 0) {
    SetEngineError(kErrNoVarWriteLen);
    cls = ErrorClass();
  } else {
    RetryCount = 0;
    do {
      if (VarLength) {
        var(OpenFile, CurrentRef, Buffer, VarWriteLen);
      } else {
        fixed(OpenFile, CurrentRef, Buffer);
      }
    } while (Retry());
    cls = ErrorClass();
    // Only a successful variable-length write records the length now stored.
    if (cls == 0 && VarLength) VarLenBuffer = VarWriteLen;
  }
  ResetVarLengths();
  return cls;
}

int IFDFileBase::AddRecord() {
  const int cls =
      StoreRecord([](EngineFile* f, int32_t& ref, const void* b) { InsertRecord(f, ref, b); },
                  [](EngineFile* f, int32_t& ref, const void* b, uint16_t n) {
                    InsertVarRecord(f, ref, b, n);
                  });
  // A failed add leaves no current record.
  if (cls > 0) CurrentRef = -1;
  return cls;
}

int IFDFileBase::PutRecord() {
  return StoreRecord(
      [](EngineFile* f, int32_t ref, const void* b) { WriteRecord(f, ref, b); },
      [](EngineFile* f, int32_t ref, const void* b, uint16_t n) { WriteVarRecord(f, ref, b, n); });
}

int IFDFileBase::DeleteRecord() {
  RetryCount = 0;
  do {
    if (VarLength) {
      FreeVarRecord(OpenFile, CurrentRef);
    } else {
      FreeRecord(OpenFile, CurrentRef);
    }
  } while (Retry());
  ResetVarLengths();
  return ErrorClass();
}

int IFDFileBase::DeleteCurrentRec() {
  const int cls = DeleteRecord();
  // Cleared even when the delete fails.
  CurrentRef = -1;
  return cls;
}

int IFDFileBase::AddKeyOfCurrent(uint16_t keyNr) {
  IFDKeyStr key;
  BuildKey(Buffer, keyNr, key);
  return InsertIndexKey(keyNr, CurrentRef, key);
}

int IFDFileBase::DeleteKeyOfCurrent(uint16_t keyNr) {
  IFDKeyStr key;
  BuildKey(Buffer, keyNr, key);
  // The key is built from Buffer, so Buffer must still hold the record whose key was indexed.
  return RemoveIndexKey(keyNr, CurrentRef, key);
}

int IFDFileBase::KeyPrefixExists(uint16_t keyNr, const IFDKeyStr& key, bool& found) {
  int32_t ref = 0;
  IFDKeyStr k = key;
  // k receives the key found for direction 1, and it must begin with every byte of key. Searching
  // "AB", a found "ABC" counts, while "AC" or "A" gives kErrNoKeyPrefix, class 1.
  int cls = FindIndexPair(keyNr, ref, k, 1);
  if (cls == 0 && (k.Len < key.Len || std::memcmp(k.Chars, key.Chars, key.Len) != 0)) {
    SetEngineError(kErrNoKeyPrefix);
    cls = ErrorClass();
  }
  found = cls == 0;
  return cls;
}

// ---- Physical order -----------------------------------------------------------------------------

int32_t IFDFileBase::ReadRecordMark(int32_t ref, int32_t& mark) {
  RetryCount = 0;
  do {
    ::ReadRecordMark(OpenFile, ref, mark);
  } while (Retry());
  // The code is taken before the clear, so a scan still sees the short read and stops, while
  // EngineError is left clear.
  const int32_t err = EngineError;
  // The end of the data file ends a scan quietly.
  if (err == kErrShortRead) ClearEngineError();
  return err;
}

bool IFDFileBase::SlotInUse(int32_t ref) {
  // Starts nonzero, so a failed read never counts as a slot in use.
  int32_t mark = -1;
  return ReadRecordMark(ref, mark) == 0 && mark == 0;
}

bool IFDFileBase::NextUsedSlot(int32_t& ref) {
  // Starts the scan without an error from an earlier call.
  ClearEngineError();
  for (;;) {
    // The step comes before the read, so the slot passed in is skipped: from 0 the first slot
    // checked is 1.
    ++ref;
    int32_t mark = -1;
    if (ReadRecordMark(ref, mark) != 0) return false;
    if (mark == 0) return true;
  }
}

bool IFDFileBase::PrevUsedSlot(int32_t& ref) {
  if (ref <= 0) return false;
  // Checks ref itself first, then lower slots down to 1; slot 0 is never read, and when no used
  // slot is found ref ends at 0.
  for (; ref > 0; --ref) {
    int32_t mark = -1;
    if (ReadRecordMark(ref, mark) != 0) return false;
    if (mark == 0) return true;
  }
  return false;
}

// ---- Description, opening, creation -------------------------------------------------------------

int32_t IFDFileBase::CheckDescription() {
  // Stops at the first fault and returns its code, not the class; callers set it as EngineError.
  if (FileName[0] == '\0') return kErrNoFileName;
  if (Buffer == nullptr) return kErrNoBuffer;
  if (WorkBuffer == nullptr) return kErrNoWorkBuffer;
  if (SavedCopy == nullptr) return kErrNoSavedCopy;
  if (RecLen <= kMinRecLen) return kErrRecLenTooShort;
  if (KeyCount > kMaxKeys) return kErrKeyCountTooHigh;
  // Without keys, Keys may stay null.
  if (KeyCount == 0) return 0;
  if (Keys == nullptr) return kErrNoKeyDescs;
  for (uint16_t k = 1; k <= KeyCount; ++k) {
    if (!Key(k).Defined) return kErrKeyNotDefined;
    if (Key(k).KeyLen == 0) return kErrKeyLenZero;
    if (Key(k).KeyLen > kMaxKeyLen) return kErrKeyLenTooHigh;
  }
  return 0;
}

int IFDFileBase::OpenFiles() {
  const int32_t fault = CheckDescription();
  if (fault != 0) {
    SetEngineError(fault);
    return ErrorClass();
  }
  // Opening starts from the lock family's shortened budget.
  RetryCount = RetryLimit - RetryLimit / 8;
  do {
    OpenEngineFile(OpenFile, FileName, ReadOnly, ForceReadOnly, JournalMode, Shared);
  } while (Retry());
  if (!EngineOK) return ErrorClass();
  return OpenFilesChecked();
}

// The files opened must be the ones described: record length, number of keys, and each key's
// length and duplicates switch.
int IFDFileBase::OpenFilesChecked() {
  int32_t mismatch = 0;
  if (RecordLength(OpenFile) != RecLen) {
    mismatch = kErrRecLenMismatch;
  } else if (OpenFile->NumKeys != KeyCount) {
    mismatch = kErrKeysMismatch;
  } else {
    for (uint16_t k = 1; k <= KeyCount && mismatch == 0; ++k) {
      // The core's key table is indexed by key number from 1, while Key(k) reads Keys[k - 1].
      const KeyInfo& info = OpenFile->Keys[k];
      if (info.Cursor.KeyLen != Key(k).KeyLen ||
          (info.AllowDuplicates != 0) != Key(k).AllowDuplicates) {
        mismatch = kErrKeysMismatch;
      }
    }
  }
  if (mismatch == 0) return 0;
  // A mismatch closes the files again; if closing fails too, the code becomes
  // kErrFilesMismatchNotClosed.
  if (CloseFiles() != 0) mismatch = kErrFilesMismatchNotClosed;
  // The close's error is cleared before the mismatch code is set, so the caller reads class 4.
  ClearEngineError();
  SetEngineError(mismatch);
  return ErrorClass();
}

int IFDFileBase::CreateFiles() {
  const int32_t fault = CheckDescription();
  if (fault != 0) {
    SetEngineError(fault);
    return ErrorClass();
  }
  KeyDescription pairs[kMaxKeys];
  KeyPairs(pairs);
  // Creation starts with the full budget from 0, unlike opening.
  RetryCount = 0;
  do {
    CreateEngineFile(FileName, RecLen, KeyCount, pairs);
  } while (Retry());
  return ErrorClass();
}
