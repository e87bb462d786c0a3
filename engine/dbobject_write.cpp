// Adding, changing and deleting a record together with all of its keys.
//
// Add writes the record first and its keys after it; a key that fails removes the keys already
// added and the record again. Change updates the changed keys first (the new key added before the
// old one is removed, so that a unique index never loses the record) and writes the record last;
// a duplicate undoes the key changes made so far. Delete removes the keys first and the record
// last, so an interrupted delete leaves the record reachable by reference.
#include <cstring>

#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/opframe.h"

namespace {

enum OpCode : uint16_t {
  kOpChange = 0x4007,
  kOpDelete = 0x400D,
  kOpAdd = 0x400E,
};

constexpr int32_t kMaxSerial = 2147483647;

int32_t DeletedMark(const uint8_t* record) {
  int32_t mark = 0;
  std::memcpy(&mark, record, sizeof mark);
  return mark;
}

bool StartsWith(const IFDKeyStr& key, const IFDKeyStr& prefix) {
  return key.Len >= prefix.Len && std::memcmp(key.Chars, prefix.Chars, prefix.Len) == 0;
}

}  // namespace

// Variable-length records compare over their whole length, so that a change in the variable part
// is written too.
bool IFDFile::SameAsSaved() const {
  if (!VarLength) return CompareProc(Buffer, SavedCopy, RecLen);
  const uint16_t len = VarWriteLen != 0 ? VarWriteLen : VarLenBuffer;
  return len == VarLenSaved && CompareProc(Buffer, SavedCopy, len);
}

// ---- Add ----------------------------------------------------------------------------------------

// Each serial-number key gets the highest number found under its prefix plus the step (the start
// number in an empty range). Nothing is written here.
bool IFDFile::AssignAutoNumbers() {
  SetSubLocation(160);
  for (uint16_t k = 1; k <= KeyCount; ++k) {
    const IFDKeyDesc& d = Key(k);
    if (d.AutoNumberField == nullptr) continue;
    IFDKeyStr prefix;
    IFDFileBase::BuildKey(Buffer, k, prefix);
    prefix.Len = prefix.Len > 5 ? static_cast<uint8_t>(prefix.Len - 5) : 0;
    // The last pair that can carry the prefix: the prefix padded with the highest byte.
    IFDKeyStr found = prefix;
    while (found.Len < d.KeyLen) found.Chars[found.Len++] = 0xFF;
    int32_t ref = kMaxSerial;
    const int cls = IFDFileBase::FindIndexPair(k, ref, found, -1);
    if (cls >= 2) return RecordEngineError(this, 1, k), false;
    int32_t value = d.AutoStart;
    if (cls == 0 && StartsWith(found, prefix)) {
      if (found.Len != prefix.Len + 5)
        return RecordError(this, kErrAutoNumberOverflow, 2, k), false;
      IFDKeyStr tail;
      tail.Assign(found.View().substr(prefix.Len));
      const int32_t highest = KeyToLong(tail);
      if (highest > kMaxSerial - d.AutoStep) {
        return RecordError(this, kErrAutoNumberOverflow, 2, k), false;
      }
      value = highest + d.AutoStep < d.AutoStart ? d.AutoStart : highest + d.AutoStep;
    }
    std::memcpy(d.AutoNumberField, &value, sizeof value);
  }
  ClearEngineError();
  return true;
}

bool IFDFile::AddKeysOfNew() {
  SetSubLocation(163);
  for (uint16_t k = 1; k <= KeyCount; ++k) {
    if (AddKeyOfCurrent(k) == 0) continue;
    RecordEngineError(this, 1, k, CurrentRef);
    // Take back what this Add wrote: the keys before k, then the record.
    SetSubLocation(162);
    const int32_t ref = CurrentRef;
    for (uint16_t j = 1; j < k; ++j) {
      if (DeleteKeyOfCurrent(j) != 0) PushError(this, 4, EngineError, j, ref, 1);
    }
    if (DeleteCurrentRec() != 0) PushError(this, 4, EngineError, 0, ref, 2);
    CurrentRef = -1;
    return false;
  }
  return true;
}

void IFDFile::Add() {
  if (FrameEnter(this, kOpAdd)) {
    SetSubLocation(164);
    if (DeletedMark(Buffer) != 0) {
      RecordError(this, kErrAddMarkSet, 1);
    } else if (AssignAutoNumbers()) {
      SetSubLocation(164);
      if (AddRecord() != 0) {
        RecordEngineError(this, 3, 0, CurrentRef);
      } else if (AddKeysOfNew()) {
        SetSubLocation(161);
        TakeWrittenRecord();
      }
    }
  }
  FrameExit();
}

// ---- Change -------------------------------------------------------------------------------------

// Puts the old keys of keys 1..upTo back where they changed. False when that failed.
bool IFDFile::UndoKeyChanges(uint16_t upTo) {
  const uint16_t saved = ErrorManager->SubLocation;
  SetSubLocation(168);
  bool ok = true;
  for (uint16_t k = 1; k <= upTo && k <= KeyCount; ++k) {
    IFDKeyStr oldKey, newKey;
    IFDFileBase::BuildKey(SavedCopy, k, oldKey);
    IFDFileBase::BuildKey(Buffer, k, newKey);
    if (oldKey == newKey) continue;
    if (InsertIndexKey(k, CurrentRef, oldKey) != 0 || RemoveIndexKey(k, CurrentRef, newKey) != 0) {
      RecordError(this, kErrKeyUndoFailed, 1, k, CurrentRef);
      ok = false;
    }
  }
  SetSubLocation(saved);
  return ok;
}

// Every changed key: the new one added, then the old one removed. A duplicate (class 1) undoes the
// changes made so far; a worse failure leaves them, since the program ends anyway.
bool IFDFile::UpdateChangedKeys() {
  for (uint16_t k = 1; k <= KeyCount; ++k) {
    IFDKeyStr oldKey, newKey;
    IFDFileBase::BuildKey(SavedCopy, k, oldKey);
    IFDFileBase::BuildKey(Buffer, k, newKey);
    if (oldKey == newKey) continue;
    SetSubLocation(150);
    int cls = InsertIndexKey(k, CurrentRef, newKey);
    if (cls != 0) {
      RecordEngineError(this, 1, k, CurrentRef);
      if (cls == 1) UndoKeyChanges(k - 1);
      return false;
    }
    cls = RemoveIndexKey(k, CurrentRef, oldKey);
    if (cls != 0 && EngineError == kErrRemoveNotFound) {
      // The index lacked the old key: the change goes on, the index is suspect.
      ErrorManager->IndexSuspect = true;
      ClearEngineError();
    } else if (cls != 0) {
      RecordEngineError(this, 1, k, CurrentRef);
      if (cls == 1) {
        RemoveIndexKey(k, CurrentRef, newKey);
        UndoKeyChanges(k - 1);
      }
      return false;
    }
  }
  SetSubLocation(169);
  return true;
}

void IFDFile::Change() {
  if (FrameEnter(this, kOpChange)) {
    SetSubLocation(170);
    if (CurrentRef <= 0) {
      RecordError(this, kErrChangeNoCurrent, 1);
    } else if (DeletedMark(Buffer) != 0) {
      RecordError(this, kErrChangeMarkSet, 2);
    } else if (!SameAsSaved()) {
      SetSubLocation(169);
      if (UpdateChangedKeys()) {
        SetSubLocation(167);
        if (PutRecord() != 0) {
          RecordEngineError(this, 6, 0, CurrentRef);
          UndoKeyChanges(KeyCount);
        } else {
          TakeWrittenRecord();
        }
      }
    }
  }
  FrameExit();
}

// ---- Delete -------------------------------------------------------------------------------------

bool IFDFile::DeleteKeysOfCurrent() {
  SetSubLocation(184);
  for (uint16_t k = 1; k <= KeyCount; ++k) {
    const int cls = DeleteKeyOfCurrent(k);
    if (cls == 1) {
      ErrorManager->IndexSuspect = true;
      ClearEngineError();
    } else if (cls != 0) {
      RecordEngineError(this, 1, k, CurrentRef);
      return false;
    }
  }
  return true;
}

void IFDFile::MoveAfterDelete(DeleteThen then) {
  if (then == DeleteThen::kStay) return;
  if (CurrentKeyNr > KeyCount) return RecordError(this, kErrMoveKeyNrTooHigh, 1);
  if (CurrentKeyNr > 0) {
    if (then == DeleteThen::kLast) LastRecStep(CurrentKeyNr);
    if (then == DeleteThen::kFirst) FirstRecStep(CurrentKeyNr);
    if (then == DeleteThen::kNext) NextPrevRecStep(CurrentKeyNr, true);
    if (then == DeleteThen::kPrevious) NextPrevRecStep(CurrentKeyNr, false);
    return;
  }
  if (then == DeleteThen::kLast) PhysicalLast();
  if (then == DeleteThen::kFirst) PhysicalFirst();
  if (then == DeleteThen::kNext) PhysicalNext();
  if (then == DeleteThen::kPrevious) PhysicalPrev();
}

void IFDFile::Delete(DeleteThen then) {
  if (FrameEnter(this, kOpDelete)) {
    SetSubLocation(186);
    if (!SameAsSaved() || CurrentRef != SavedRef) {
      RecordError(this, kErrDeleteNotIntact, 1);
    } else if (CurrentRef <= 0) {
      RecordError(this, kErrDeleteNoCurrent, 2);
    } else if (DeleteKeysOfCurrent()) {
      SetSubLocation(185);
      const int32_t ref = CurrentRef;
      if (DeleteCurrentRec() != 0) {
        RecordEngineError(this, 1, 0, ref);
      } else {
        ReadRef = SavedRef = -1;
        // The deleted record is the starting point of the move.
        CurrentRef = SavedRef = ref;
        SetSubLocation(183);
        MoveAfterDelete(then);
      }
      if (then == DeleteThen::kStay || IFDResult != 0) CurrentRef = SavedRef = -1;
    }
  }
  FrameExit();
}
