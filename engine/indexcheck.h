// Structural check of an index file: every B-tree, its free-page chain and the row count are
// compared with what a sound file must hold. Faults are reported, one call each, to a plain
// callback; a damaged file is read with bounds on every number it holds, so the check itself
// never fails on it.
//
// The check runs either on an open engine file (pages as the page cache holds them) or on the raw
// bytes of an index file, for pairs that the engine refuses to open.
#pragma once

#include <cstdint>

#include "engine/fileio.h"
#include "engine/keystr.h"
#include "engine/layout.h"

struct EngineFile;

struct IndexFault {
  int KeyNr = 0;      // the index; 0 when the fault concerns the whole file
  int32_t Page = 0;   // the page concerned, 0 when none
  int Item = 0;       // the item concerned (from 1), 0 when none
  int32_t Error = 0;  // engine error number of the fault: kErrShortRead tree or file,
                      // kErrChainDamaged free chain
  char Text[160] = {};
};

using IndexFaultSink = void (*)(void* context, const IndexFault& fault);

// Checks index keyNr of an open engine file (its pages as the page cache holds them, the rest as
// the file holds them). Returns the number of faults reported. Does not move the cursor, and does
// not change the page cache. sink may be null when only the count is wanted.
int32_t CheckIndex(EngineFile* f, int keyNr, IndexFaultSink sink, void* context);

// Checks every index of the file and the file's row count and length.
int32_t CheckIndexFile(EngineFile* f, IndexFaultSink sink, void* context);

// ---- Raw index files ----------------------------------------------------------------------------

// What the raw check learnt about one index, for display.
struct IndexSummary {
  bool HeaderRead = false;
  IndexHeader Header;
  int32_t HeaderError = 0;  // kErrPageSizeMismatch, kErrDerivedKeyLen or kErrItemsPerPage when the
                            // page size does not fit, else 0
  int KeyLen = 0;           // derived from the header; 0 when it cannot be
  int Height = 0;           // levels from the root down to the leftmost leaf; 0 when empty
};

// Receives the items of a tree in the order of the walk (key order in a sound tree).
using IndexItemSink = void (*)(void* context, int32_t ref, const IFDKeyStr& key);

struct IndexFileCheck {
  int NumKeys = 0;  // indexes of the pair, from the data file header
  // Per data slot 1..DataSlots, kSlotLive (datacheck.h) for a live record; every item's Ref must
  // name one. nullptr: references are not checked.
  const uint8_t* SlotState = nullptr;
  int32_t DataSlots = 0;
  int OnlyKey = 0;  // 0: every index and the row count; k: only index k
  IndexItemSink Items = nullptr;
  void* ItemContext = nullptr;
  IndexSummary* Summaries = nullptr;  // NumKeys + 1 entries (entry 0 unused), or nullptr
};

// Checks the index file open in `index` (read-only is enough; nothing is written): row 0 with its
// headers and derived key lengths, the file length, and the trees and free chains as CheckIndex
// does. A header whose page size does not fit stops the check there, since every later offset
// depends on it. Returns the number of faults reported.
int32_t CheckIndexFileBytes(FileHandle& index, const IndexFileCheck& how, IndexFaultSink sink,
                            void* context);
