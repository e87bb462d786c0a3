// Structural check of an index file: every B-tree, its free-page chain and the row count are
// compared with what a sound file must hold. Faults are reported, one call each, to a plain
// callback; a damaged file is read with bounds on every number it holds, so the check itself
// never fails on it.
#pragma once

#include <cstdint>

struct EngineFile;

struct IndexFault {
  int KeyNr = 0;      // the index; 0 when the fault concerns the whole file
  int32_t Page = 0;   // the page concerned, 0 when none
  int Item = 0;       // the item concerned (from 1), 0 when none
  int32_t Error = 0;  // engine error number of the fault: 10070 tree or file, 10170 free chain
  char Text[160] = {};
};

using IndexFaultSink = void (*)(void* context, const IndexFault& fault);

// Checks index keyNr of an open engine file (its pages as the page cache holds them, the rest as
// the file holds them). Returns the number of faults reported. Does not move the cursor, and does
// not change the page cache. sink may be null when only the count is wanted.
int32_t CheckIndex(EngineFile* f, int keyNr, IndexFaultSink sink, void* context);

// Checks every index of the file and the file's row count and length.
int32_t CheckIndexFile(EngineFile* f, IndexFaultSink sink, void* context);
