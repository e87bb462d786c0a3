/*
 * Reads a file's slots in order, and appends records to an empty engine file, each through a heap
 * buffer of whole records. RecordReaderNext serves slots from the buffer and refills it from
 * NextSlot when the wanted slot lies outside. Without a buffer, each slot is one FileRead.
 * RecordAppender gathers records and writes them as one block per flush. Otherwise AppendRecord
 * hands each record to InsertRecord.
 */
#include "engine/bufrecio.h"

#include <cstring>

#include "engine/enginebase.h"
#include "engine/recfile.h"

namespace {

// Allocates a buffer of up to 32 KB worth of records, one record fewer at a time down to two.
uint8_t* AllocRecordBuffer(int32_t recLen, int32_t& capacity) {
  capacity = 0;
  // Records above kLargestBufferedRecord get no buffer, because fewer than two would fit. Capacity
  // 0 then means unbuffered.
  if (recLen <= 0 || recLen > kLargestBufferedRecord) return nullptr;
  // With recLen 100 the first try is 327 records, which is 32700 bytes.
  for (int32_t n = kRecordBufferBytes / recLen; n >= 2; --n) {
    auto* p = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(n) * recLen));
    if (p != nullptr) {
      capacity = n;
      return p;
    }
  }
  return nullptr;
}

int64_t SlotOffset(int32_t slot, int32_t recLen) {
  // The product is taken in 64 bits: slot 3 with recLen 100 starts at byte 300.
  return static_cast<int64_t>(slot) * recLen;
}

bool FillReader(RecordReader& r) {
  // Takes the records left before EndSlot, but no more than Capacity. FirstBuffered and Buffered
  // change only after a successful read.
  int32_t n = r.EndSlot - r.NextSlot;
  if (n > r.Capacity) n = r.Capacity;
  const uint32_t bytes = static_cast<uint32_t>(n) * static_cast<uint32_t>(r.RecLen);
  if (!FileRead(*r.File, SlotOffset(r.NextSlot, r.RecLen), bytes, r.Buffer)) return false;
  r.FirstBuffered = r.NextSlot;
  r.Buffered = n;
  return true;
}

}  // namespace

bool RecordReaderInit(RecordReader& r, FileHandle* file, int32_t recLen, int32_t firstSlot) {
  r = RecordReader{};
  r.File = file;
  r.RecLen = recLen;
  r.NextSlot = firstSlot;
  int64_t size = 0;
  if (!FileSize(*file, size)) return false;
  // A partial slot at the end is not counted: 1050 bytes with recLen 100 gives EndSlot 10.
  const int64_t slots = size / recLen;
  r.EndSlot = slots > INT32_MAX ? INT32_MAX : static_cast<int32_t>(slots);
  // A failed allocation is not an error here; the reader simply stays unbuffered.
  r.Buffer = AllocRecordBuffer(recLen, r.Capacity);
  return true;
}

bool RecordReaderNext(RecordReader& r, uint8_t* record, int32_t& slot) {
  if (r.NextSlot >= r.EndSlot) return false;
  if (r.Buffer == nullptr) {
    if (!FileRead(*r.File, SlotOffset(r.NextSlot, r.RecLen), r.RecLen, record)) return false;
  } else {
    // Buffered starts at 0, so the first call always refills.
    const bool inBuffer =
        r.NextSlot >= r.FirstBuffered && r.NextSlot < r.FirstBuffered + r.Buffered;
    if (!inBuffer && !FillReader(r)) return false;
    const int32_t i = r.NextSlot - r.FirstBuffered;
    std::memcpy(record, r.Buffer + static_cast<size_t>(i) * r.RecLen, r.RecLen);
  }
  slot = r.NextSlot++;
  return true;
}

bool RecordReaderShrink(RecordReader& r) {
  // The old buffer is freed first so that its memory can serve the smaller one. If nothing down to
  // two records fits, reading goes on unbuffered and true is still returned.
  if (r.Buffer == nullptr) return false;
  EngineFree(r.Buffer);
  r.Buffer = nullptr;
  r.Buffered = 0;
  const int32_t want = r.Capacity - 1;
  r.Capacity = 0;
  for (int32_t n = want; n >= 2; --n) {
    auto* p = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(n) * r.RecLen));
    if (p != nullptr) {
      r.Buffer = p;
      r.Capacity = n;
      break;
    }
  }
  return true;
}

void RecordReaderFree(RecordReader& r) {
  EngineFree(r.Buffer);
  r.Buffer = nullptr;
  r.Capacity = 0;
  r.Buffered = 0;
}

void RecordAppenderInit(RecordAppender& a, EngineFile* f) {
  a = RecordAppender{};
  a.File = f;
  // Flushed blocks land right after NumSlots, so buffering needs a file with no slots and no free
  // chain.
  if (f->Keys[0].NumSlots == 0 && f->Keys[0].FirstFree == -1) {
    a.Buffer = AllocRecordBuffer(f->Keys[0].SlotSize, a.Capacity);
  }
}

int32_t NextAppendSlot(const RecordAppender& a) {
  const KeyInfo& d = a.File->Keys[0];
  // With NumSlots 0 and three records buffered, the next record gets slot 4.
  if (a.Buffer == nullptr && d.FirstFree != -1) return d.FirstFree;
  return d.NumSlots + a.Count + 1;
}

bool AppendRecord(RecordAppender& a, const uint8_t* record) {
  if (a.Buffer == nullptr) {
    int32_t ref = 0;
    InsertRecord(a.File, ref, record);
    return EngineOK;
  }
  // A full buffer is flushed before the copy, so Count never exceeds Capacity.
  if (a.Count == a.Capacity && !RecordAppenderFlush(a)) return false;
  const int32_t recLen = a.File->Keys[0].SlotSize;
  std::memcpy(a.Buffer + static_cast<size_t>(a.Count) * recLen, record, recLen);
  ++a.Count;
  return true;
}

bool RecordAppenderFlush(RecordAppender& a) {
  if (a.Count == 0) return true;
  EngineFile* f = a.File;
  KeyInfo& d = f->Keys[0];
  if (!BeginUpdate(f)) return false;
  const uint32_t bytes = static_cast<uint32_t>(a.Count) * static_cast<uint32_t>(d.SlotSize);
  // NumSlots and the header flag change only after the block is written; Count is reset so the
  // buffer is reused.
  if (!FileWrite(f->Data, SlotOffset(d.NumSlots + 1, d.SlotSize), bytes, a.Buffer)) return false;
  d.NumSlots += a.Count;
  d.HeaderDirty = 1;
  a.Count = 0;
  return true;
}

void RecordAppenderFree(RecordAppender& a) {
  // Records still in the buffer are dropped without being written.
  EngineFree(a.Buffer);
  a.Buffer = nullptr;
  a.Capacity = 0;
  a.Count = 0;
}
