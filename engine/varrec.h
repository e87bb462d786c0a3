// Variable-length records: a record is a chain of sections, one data-file slot each (S = RecLen).
//
//   first section:        bytes 0..S-7 data (its first four bytes are the deleted mark, 0)
//   continuation section: byte 0 = 1, bytes 1..S-7 data
//   every section:        bytes S-6..S-5 count of data bytes (u16), S-4..S-1 next section (0 =
//   last)
//
// The 1 in byte 0 makes continuation sections look deleted to scans that test the deleted mark.
// Whether a file holds variable-length records is recorded nowhere; callers use these operations or
// the fixed-length ones on a file, consistently.
#pragma once

#include <cstdint>

struct EngineFile;

void InsertVarRecord(EngineFile* f, int32_t& ref, const void* buffer, uint16_t length);
// In: `length` is the capacity of `buffer`; out: the bytes delivered.
void ReadVarRecord(EngineFile* f, int32_t ref, void* buffer, uint16_t& length);
// As ReadVarRecord, with the tolerant read of the first section (kErrReadFromFifthByte when it was
// needed).
void ReadVarRecordTolerant(EngineFile* f, int32_t ref, void* buffer, uint16_t& length);
void WriteVarRecord(EngineFile* f, int32_t ref, const void* buffer, uint16_t length);
void FreeVarRecord(EngineFile* f, int32_t ref);

// The one section buffer shared by all variable-length work (kErrNoMemSection when memory runs
// out).
void AllocSectionBuffer(uint16_t size);
void GrowSectionBuffer(uint16_t size);
void FreeSectionBuffer();
