/*
 * Stores records longer than a slot as chains of fixed-size sections in the data file, all built
 * and read through one shared section buffer. Insert and write first store the continuation pieces
 * from the last one back, so each piece knows its successor's reference. They then fill the first
 * section with the head of the data and the first continuation's reference. Reads copy along the
 * next references into the caller's buffer, and freeing walks the chain the same way.
 */
#include "engine/varrec.h"

#include <cstring>

#include "engine/enginebase.h"
#include "engine/recfile.h"

namespace {

// Scratch space for one section; each helper below fills or reads it, so its contents last only
// until the next helper call.
uint8_t* g_section = nullptr;
uint32_t g_sectionSize = 0;

// Grows only: a buffer that is already large enough is kept. Old contents are not carried over,
// and on failure the old buffer and size stay in place.
bool EnsureSection(uint32_t size) {
  if (size <= g_sectionSize) return true;
  if (size > 0xFFFF) {
    SetEngineError(kErrNoMemSection);
    return false;
  }
  auto* p = static_cast<uint8_t*>(EngineAlloc(size));
  if (p == nullptr) {
    SetEngineError(kErrNoMemSection);
    return false;
  }
  EngineFree(g_section);
  g_section = p;
  g_sectionSize = size;
  return true;
}

struct Geometry {
  uint32_t S;   // slot size
  uint32_t D1;  // data bytes in the first section
  uint32_t Dc;  // data bytes in a continuation section
};

Geometry GeometryOf(const EngineFile* f) {
  const auto s = static_cast<uint32_t>(f->Keys[0].SlotSize);
  // The two trailer fields take six bytes, and a continuation also gives up byte 0 to its marker;
  // with S = 32, the first section holds 26 data bytes and each continuation 25.
  return {s, s - 6, s - 7};
}

void SetTrailer(const Geometry& g, uint16_t count, int32_t next) {
  PutU16(g_section + g.S - 6, count);
  PutI32(g_section + g.S - 4, next);
}

// Stores bytes [from, length) of `data` as continuation sections, last piece first, so that the
// chain runs in data order. `first` receives the reference of the first continuation (0 if none).
bool InsertContinuations(EngineFile* f, const Geometry& g, const uint8_t* data, uint32_t from,
                         uint32_t length, int32_t& first) {
  first = 0;
  if (length <= from) return true;
  const uint32_t tail = length - from;
  // Example with S = 32 and length 80: from is 26 and tail is 54, so there are three pieces
  // starting at 76 (4 bytes), 51 and 26 (25 bytes each), stored in that order.
  uint32_t pieces = (tail + g.Dc - 1) / g.Dc;
  int32_t next = 0;
  while (pieces > 0) {
    --pieces;
    const uint32_t start = from + pieces * g.Dc;
    const uint32_t n = (length - start) < g.Dc ? (length - start) : g.Dc;
    std::memset(g_section, 0, g.S);
    g_section[0] = 1;
    std::memcpy(g_section + 1, data + start, n);
    SetTrailer(g, static_cast<uint16_t>(n), next);
    int32_t ref = 0;
    InsertRecord(f, ref, g_section);
    if (!EngineOK) return false;
    // The piece just stored becomes the successor of the next one stored, which comes before it in
    // the data.
    next = ref;
  }
  first = next;
  return true;
}

void FillFirstSection(const Geometry& g, const uint8_t* data, uint32_t length, int32_t next) {
  const uint32_t n = length < g.D1 ? length : g.D1;
  std::memset(g_section, 0, g.S);
  if (n > 0) std::memcpy(g_section, data, n);
  SetTrailer(g, static_cast<uint16_t>(n), next);
}

bool ReadSection(EngineFile* f, const Geometry& g, int32_t ref) {
  return FileRead(f->Data, static_cast<int64_t>(ref) * g.S, g.S, g_section);
}

int32_t SectionNext(const Geometry& g) {
  return GetI32(g_section + g.S - 4);
}
uint16_t SectionCount(const Geometry& g) {
  return GetU16(g_section + g.S - 6);
}

// Frees the chain of sections that starts at `ref`. A chain longer than the file has slots is
// damaged (it must loop).
bool FreeChain(EngineFile* f, const Geometry& g, int32_t ref) {
  int32_t guard = f->Keys[0].NumSlots;
  while (ref != 0) {
    // The guard lets at most NumSlots + 1 sections be followed, and a ref outside 1..NumSlots
    // names no slot.
    if (guard-- < 0 || ref < 1 || ref > f->Keys[0].NumSlots) {
      SetEngineError(kErrChainDamaged);
      return false;
    }
    // The section is read before FreeRecord, so its next reference is known once the slot is
    // released.
    if (!ReadSection(f, g, ref)) return false;
    const int32_t next = SectionNext(g);
    FreeRecord(f, ref);
    if (!EngineOK) return false;
    ref = next;
  }
  return true;
}

// Copies the record's data from its chain into `buffer` (capacity `length`), starting with the
// first section already in the section buffer.
bool CollectSections(EngineFile* f, const Geometry& g, uint8_t* buffer, uint16_t& length) {
  const uint32_t capacity = length;
  uint32_t done = 0;
  uint32_t skip = 0;  // first data byte of the section
  uint32_t room = g.D1;
  int32_t guard = f->Keys[0].NumSlots;
  for (;;) {
    uint32_t n = SectionCount(g);
    if (n > room) n = room;  // a damaged count never reaches beyond the section
    // Stops at the caller's capacity: with capacity 50 and the 80-byte record above, 26 bytes come
    // from the first section and 24 from the second, and the chain is not read further.
    if (n > capacity - done) n = capacity - done;
    if (n > 0) std::memcpy(buffer + done, g_section + skip, n);
    done += n;
    const int32_t next = SectionNext(g);
    if (next == 0 || done >= capacity) break;
    if (guard-- < 0 || next < 1 || next > f->Keys[0].NumSlots) {
      length = static_cast<uint16_t>(done);
      SetEngineError(kErrChainDamaged);
      return false;
    }
    if (!ReadSection(f, g, next)) {
      length = static_cast<uint16_t>(done);
      return false;
    }
    // Continuations carry their marker in byte 0, so their data starts one byte later and has one
    // byte less room.
    skip = 1;
    room = g.Dc;
  }
  length = static_cast<uint16_t>(done);
  return true;
}

void ReadVar(EngineFile* f, int32_t ref, void* buffer, uint16_t& length, bool tolerant) {
  if (!EngineEnter(f)) return;
  const Geometry g = GeometryOf(f);
  if (!EnsureSection(g.S)) return;
  bool fifthByte = false;
  if (!ReadSection(f, g, ref)) {
    if (!tolerant || EngineError != kErrIo) return;
    ClearEngineError();
    // Only an I/O error on a tolerant read gets this second try; it zeroes the first four bytes,
    // so those data bytes reach the caller as zeros.
    if (!FileRead(f->Data, static_cast<int64_t>(ref) * g.S + 4, g.S - 4, g_section + 4)) return;
    std::memset(g_section, 0, 4);
    fifthByte = true;
  }
  if (CollectSections(f, g, static_cast<uint8_t*>(buffer), length) && fifthByte) {
    SetEngineError(kErrReadFromFifthByte);
  }
  EngineLeave(f);
}

}  // namespace

void AllocSectionBuffer(uint16_t size) {
  ClearEngineError();
  EnsureSection(size);
}

void GrowSectionBuffer(uint16_t size) {
  ClearEngineError();
  EnsureSection(size);
}

void FreeSectionBuffer() {
  EngineFree(g_section);
  g_section = nullptr;
  g_sectionSize = 0;
}

void InsertVarRecord(EngineFile* f, int32_t& ref, const void* buffer, uint16_t length) {
  if (!EngineEnter(f, kChangeAccess)) return;
  const Geometry g = GeometryOf(f);
  if (!EnsureSection(g.S)) return;
  const auto* data = static_cast<const uint8_t*>(buffer);
  int32_t firstContinuation = 0;
  // Continuations go first because the first section must hold the reference of the first one; the
  // first section is inserted last, and its reference is returned in ref.
  if (!InsertContinuations(f, g, data, g.D1, length, firstContinuation)) return;
  FillFirstSection(g, data, length, firstContinuation);
  InsertRecord(f, ref, g_section);
}

void ReadVarRecord(EngineFile* f, int32_t ref, void* buffer, uint16_t& length) {
  ReadVar(f, ref, buffer, length, false);
}

void ReadVarRecordTolerant(EngineFile* f, int32_t ref, void* buffer, uint16_t& length) {
  ReadVar(f, ref, buffer, length, true);
}

void WriteVarRecord(EngineFile* f, int32_t ref, const void* buffer, uint16_t length) {
  if (!EngineEnter(f, kChangeAccess)) return;
  if (ref == 0) {
    SetEngineError(kErrRefZero);
    return;
  }
  const Geometry g = GeometryOf(f);
  if (!EnsureSection(g.S)) return;
  const auto* data = static_cast<const uint8_t*>(buffer);
  int32_t firstContinuation = 0;
  // New continuations are stored before the old first section is read, because InsertContinuations
  // uses the section buffer as scratch.
  if (!InsertContinuations(f, g, data, g.D1, length, firstContinuation)) return;
  if (!ReadSection(f, g, ref)) return;
  // Only the old continuations are freed; the first slot is then overwritten in place, so ref
  // stays the record's reference.
  if (!FreeChain(f, g, SectionNext(g))) return;
  FillFirstSection(g, data, length, firstContinuation);
  WriteRecord(f, ref, g_section);
}

void FreeVarRecord(EngineFile* f, int32_t ref) {
  if (!EngineEnter(f, kChangeAccess)) return;
  const Geometry g = GeometryOf(f);
  if (!EnsureSection(g.S)) return;
  // Here the chain starts at ref itself, so the first section is freed too.
  FreeChain(f, g, ref);
  EngineLeave(f);
}
