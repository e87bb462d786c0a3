// The pool of file handles: objects are opened on demand and the number of handles in use stays
// within the budget fixed when the engine starts. When a further object must be opened and the
// budget is spent, the objects used least recently are closed; they reopen by themselves when used
// again. Opening is also where the engine repairs: a damaged or missing index is rebuilt from the
// data file, and a missing data file is created, each after asking the object's AskProc.
//
// The slots form a ring kept in order of use: the slot after the head is the most recently used,
// the head the least recently used; walking from the head along Prev goes from least to most
// recently used.
#pragma once

#include <cstdint>

class IFDFile;

struct HandleSlot {
  IFDFile* Object = nullptr;  // nil = free
  uint16_t Handles = 0;
  HandleSlot* Next = nullptr;
  HandleSlot* Prev = nullptr;
};

enum PoolErrorCode : int32_t {
  kErrDataFileMissing = 0x3023,
  kErrCreateRefused = 0x3028,
  kErrNoHandlesFree = 0x601E,
};

// AskProc situations of the repair.
constexpr uint8_t kAskRebuildIndex = 5;
constexpr uint8_t kAskCreateDataFile = 6;

// Builds the ring of `slots` free slots (false on memory shortage, nothing kept); frees it.
bool BuildHandleRing(uint16_t slots);
void FreeHandleRing();

// The object open and most recently used; failures are recorded.
void EnsureOpen(IFDFile* object);
// Closes the object's files and frees its slot; its index cursors are gone (CurrentKeyNr 0).
void CloseFiles(IFDFile* object);
// Closes every open object, least recently used first; stops at the first failure.
void CloseAllFilesStep();

// For inspection: handles in use, and the object of the slot that is the n-th most recently used
// (1 = most recent), nil when that slot is free.
uint16_t HandlesInUse();
IFDFile* SlotObjectByRecency(int n);
