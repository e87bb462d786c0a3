/*
 * Checks a data file's raw bytes and records what it finds in a DataFileSummary. The stages run in
 * order: read the header, test its numbers against the file size, mark each slot live or not, then
 * walk the deleted chain. Each stage runs only when the one before succeeded. Faults go through
 * DataChecker::Report, which counts every one and passes it to an optional sink. File reads keep
 * the caller's engine error unchanged.
 */
#include "engine/datacheck.h"

#include <cstdarg>
#include <cstdio>

#include "engine/enginebase.h"

namespace {

// Faults counts every reported fault, with or without a sink, and is the check's result.
struct DataChecker {
  FileHandle& File;
  DataFileSummary& Out;
  DataFaultSink Sink;
  void* Context;
  int32_t Faults = 0;

  // Counts the fault first, so a null sink still gets a count. Text is cut short by vsnprintf when
  // the message is longer than the field.
  void Report(int32_t slot, int32_t error, const char* format, ...)
      __attribute__((format(printf, 4, 5))) {
    ++Faults;
    if (Sink == nullptr) return;
    DataFault fault;
    fault.Slot = slot;
    fault.Error = error;
    va_list args;
    va_start(args, format);
    std::vsnprintf(fault.Text, sizeof fault.Text, format, args);
    va_end(args);
    Sink(Context, fault);
  }
};

// File reads whose failure is a finding of the check, not an error of the caller's operation.
bool ReadQuietly(FileHandle& h, int64_t offset, uint32_t length, void* buffer) {
  // The engine error is restored, so a failed read becomes a finding instead of the caller's
  // error.
  const SavedEngineError saved = SaveEngineError();
  const bool ok = FileRead(h, offset, length, buffer);
  RestoreEngineError(saved);
  return ok;
}

bool SizeQuietly(FileHandle& h, int64_t& size) {
  const SavedEngineError saved = SaveEngineError();
  const bool ok = FileSize(h, size);
  RestoreEngineError(saved);
  return ok;
}

// Reads the header; false when the file is too short to hold one.
bool ReadHeader(DataChecker& c) {
  if (!SizeQuietly(c.File, c.Out.FileSize)) {
    c.Report(0, kErrIo, "the size of the data file cannot be read");
    return false;
  }
  uint8_t raw[kDataHeaderSize];
  // When the file is shorter than the header or cannot be read, HeaderRead stays false and the
  // check ends.
  if (c.Out.FileSize < kDataHeaderSize || !ReadQuietly(c.File, 0, kDataHeaderSize, raw)) {
    c.Report(0, kErrShortRead, "data file holds %lld bytes, less than its %d-byte header",
             static_cast<long long>(c.Out.FileSize), kDataHeaderSize);
    return false;
  }
  c.Out.HeaderRead = true;
  c.Out.Header = DecodeDataHeader(raw);
  // This is computed in 64 bits because either count may be damaged.
  c.Out.LiveRecords = static_cast<int64_t>(c.Out.Header.NumRecs) - c.Out.Header.NumFree;
  return true;
}

// The header's own numbers and their fit with the file size. False when the record length makes
// the slots meaningless.
bool CheckHeader(DataChecker& c) {
  const DataFileHeader& h = c.Out.Header;
  if (h.InUpdateFlag != 0) {
    c.Report(0, kErrIndexMustRebuild,
             "InUpdateFlag %u: changes were not completed, the index file must be rebuilt",
             h.InUpdateFlag);
  }
  if (h.NumKeys > kMaxKeys) {
    c.Report(0, kErrFileTooManyKeys, "NumKeys %u above %d", h.NumKeys, kMaxKeys);
  }
  // Of the header faults, only this one stops the later stages, because slot offsets depend on the
  // record length.
  if (h.RecLen < kMinRecLen) {
    c.Report(0, kErrRecLenTooSmall, "RecLen %d below %d", h.RecLen, kMinRecLen);
    return false;
  }
  if (h.NumRecs < 0) c.Report(0, kErrDataHeaderMismatch, "NumRecs %d below 0", h.NumRecs);
  // A negative NumRecs counts as zero. NumRecs 10 and RecLen 100 need 1100 bytes, so 1050 bytes is
  // a short read and 1200 bytes is a mismatch.
  const int64_t needed = (static_cast<int64_t>(h.NumRecs < 0 ? 0 : h.NumRecs) + 1) * h.RecLen;
  if (c.Out.FileSize != needed) {
    c.Report(0, c.Out.FileSize < needed ? kErrShortRead : kErrDataHeaderMismatch,
             "data file holds %lld bytes, but (NumRecs %d + 1) x RecLen %d is %lld",
             static_cast<long long>(c.Out.FileSize), h.NumRecs, h.RecLen,
             static_cast<long long>(needed));
  }
  if (h.NumFree < 0 || h.NumFree > h.NumRecs) {
    c.Report(0, kErrChainDamaged, "NumFree %d outside 0..NumRecs %d", h.NumFree, h.NumRecs);
  }
  return true;
}

// Marks every slot the file holds as live or not; slots are NumRecs cut to the file's length.
bool ReadSlotMarks(DataChecker& c) {
  const DataFileHeader& h = c.Out.Header;
  // Slot 0 is the header: 1050 bytes with RecLen 100 hold slots 1 to 9, so NumRecs 10 is cut to 9.
  const int64_t inFile = c.Out.FileSize / h.RecLen - 1;
  int64_t slots = h.NumRecs < inFile ? h.NumRecs : inFile;
  if (slots < 0) slots = 0;
  c.Out.Slots = static_cast<int32_t>(slots);
  // One byte more than the slots lets slot r index the array directly. Zeroed bytes start as
  // kSlotOther.
  c.Out.SlotState = static_cast<uint8_t*>(EngineAllocZeroed(static_cast<size_t>(slots) + 1));
  if (c.Out.SlotState == nullptr) {
    c.Out.Slots = 0;
    c.Report(0, kErrRebuildNoMem, "no memory for the check of %lld slots",
             static_cast<long long>(slots));
    return false;
  }
  for (int32_t r = 1; r <= c.Out.Slots; ++r) {
    uint8_t mark[4];
    if (!ReadQuietly(c.File, static_cast<int64_t>(r) * h.RecLen, 4, mark)) {
      c.Report(r, kErrShortRead, "slot %d cannot be read", r);
      // Unreadable slots are dropped from the count, and the chain walk still runs over the
      // readable ones.
      c.Out.Slots = r - 1;
      break;
    }
    if (GetI32(mark) == 0) c.Out.SlotState[r] = kSlotLive;
  }
  return true;
}

// Follows the deleted chain from FirstFree: every link inside the slots, no slot twice, no live
// record in it, and NumFree members long.
void CheckDeletedChain(DataChecker& c) {
  const DataFileHeader& h = c.Out.Header;
  int32_t length = 0;
  int32_t from = 0;  // 0 = the header's FirstFree
  // Each step marks a new slot deleted, and a second visit stops the walk. So it ends within Slots
  // steps even on a cyclic chain.
  for (int32_t p = h.FirstFree; p != -1;) {
    if (p < 1 || p > h.NumRecs) {
      c.Report(from, kErrChainDamaged, "deleted chain link %d (from %s %d) outside 1..NumRecs %d",
               p, from == 0 ? "header" : "slot", from, h.NumRecs);
      return;
    }
    if (p > c.Out.Slots) {
      c.Report(p, kErrChainDamaged, "deleted chain reaches slot %d beyond the end of the file", p);
      return;
    }
    if (c.Out.SlotState[p] == kSlotDeleted) {
      c.Report(p, kErrChainDamaged, "deleted chain reaches slot %d a second time (a cycle)", p);
      return;
    }
    if (c.Out.SlotState[p] == kSlotLive) {
      c.Report(p, kErrChainDamaged,
               "deleted chain reaches slot %d, whose mark is 0 (a live record)", p);
      return;
    }
    c.Out.SlotState[p] = kSlotDeleted;
    ++length;
    uint8_t mark[4];
    if (!ReadQuietly(c.File, static_cast<int64_t>(p) * h.RecLen, 4, mark)) return;
    from = p;
    p = GetI32(mark);
  }
  // The length is compared only when the walk reaches -1; every early return skips this
  // comparison.
  if (length != h.NumFree) {
    c.Report(0, kErrChainDamaged, "NumFree %d, but the deleted chain holds %d slots", h.NumFree,
             length);
  }
}

}  // namespace

int32_t CheckDataFileBytes(FileHandle& data, DataFileSummary& out, DataFaultSink sink,
                           void* context) {
  out = DataFileSummary{};
  DataChecker c{data, out, sink, context};
  // A stage that fails has already reported its fault.
  if (ReadHeader(c) && CheckHeader(c) && ReadSlotMarks(c)) CheckDeletedChain(c);
  return c.Faults;
}

void FreeDataFileSummary(DataFileSummary& summary) {
  // Slots is reset together with the pointer, so the summary then reads as empty.
  EngineFree(summary.SlotState);
  summary.SlotState = nullptr;
  summary.Slots = 0;
}
