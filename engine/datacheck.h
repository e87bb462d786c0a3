// Structural check of a data file from its bytes: the header against the file's size, the chain of
// deleted records and the in-update flag. It reads the raw file through a handle, so a data file
// that the engine refuses to open (in-update flag set, journal still to be undone) can be examined
// as well. Faults are reported, one call each, to a plain callback; every number the file holds is
// bounded before it is used, so a damaged file never makes the check fail, loop or overrun.
#pragma once

#include <cstdint>

#include "engine/fileio.h"
#include "engine/layout.h"

struct DataFault {
  int32_t Slot = 0;   // the slot concerned, 0 for the header
  int32_t Error = 0;  // engine error number: kErrShortRead size, kErrDataHeaderMismatch header,
                      // kErrChainDamaged chain, kErrIndexMustRebuild flag
  char Text[160] = {};
};

using DataFaultSink = void (*)(void* context, const DataFault& fault);

// Values of DataFileSummary::SlotState.
enum DataSlotState : uint8_t { kSlotOther = 0, kSlotLive = 1, kSlotDeleted = 2 };

// What the check learnt about the file, for the index check and for display.
struct DataFileSummary {
  bool HeaderRead = false;  // the file holds the 21 header bytes
  DataFileHeader Header;
  int64_t FileSize = 0;
  int64_t LiveRecords =
      0;  // NumRecs - NumFree, as the engine counts them (wide: both may be damaged)
  // Per slot 1..Slots: live (mark 0), in the deleted chain, or anything else (a continuation
  // section of a variable-length record, or a deleted slot the chain does not reach). Slots is
  // NumRecs, cut to the slots the file really holds; SlotState is nullptr when the record length
  // makes the slots meaningless or memory ran out.
  uint8_t* SlotState = nullptr;
  int32_t Slots = 0;
};

// Checks the data file open in `data` (read-only is enough; nothing is written). Returns the number
// of faults reported; sink may be null when only the count is wanted. `out` must be released with
// FreeDataFileSummary.
int32_t CheckDataFileBytes(FileHandle& data, DataFileSummary& out, DataFaultSink sink,
                           void* context);

void FreeDataFileSummary(DataFileSummary& summary);
