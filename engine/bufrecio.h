// Buffered record I/O for the rebuild: sequential reading of the slots of a data file, and
// appending records to a freshly created data file, both through buffers of whole records.
#pragma once

#include <cstdint>

#include "engine/fileio.h"

struct EngineFile;

constexpr int32_t kRecordBufferBytes = 32768;
constexpr int32_t kLargestBufferedRecord = 16384;

// Reads the slots of a data file one after the other, from a first slot to the last whole slot
// of the file.
struct RecordReader {
  FileHandle* File = nullptr;
  int32_t RecLen = 0;
  int32_t EndSlot = 0;   // first slot beyond the file
  int32_t NextSlot = 0;  // slot delivered next
  uint8_t* Buffer = nullptr;
  int32_t Capacity = 0;  // records the buffer holds (0 = unbuffered)
  int32_t FirstBuffered = 0;
  int32_t Buffered = 0;  // records in the buffer
};

// Sets the reader up on `file`; the buffer gets up to 32 KB worth of records, fewer when memory is
// short, none when a record is larger than 16 KB. False with the error state set when the file's
// size cannot be read.
bool RecordReaderInit(RecordReader& r, FileHandle* file, int32_t recLen, int32_t firstSlot);
// Copies the next slot into `record` and tells its slot number; false at the end of the file
// (EngineOK stays true) or on a read error.
bool RecordReaderNext(RecordReader& r, uint8_t* record, int32_t& slot);
// Gives up one buffered record's worth of memory (false when there is nothing left to give).
bool RecordReaderShrink(RecordReader& r);
void RecordReaderFree(RecordReader& r);

// Appends records to an engine file. While the file was empty when the appender was set up, the
// records are collected and written in blocks; otherwise each is inserted on its own.
struct RecordAppender {
  EngineFile* File = nullptr;
  uint8_t* Buffer = nullptr;
  int32_t Capacity = 0;
  int32_t Count = 0;
};

void RecordAppenderInit(RecordAppender& a, EngineFile* f);
bool AppendRecord(RecordAppender& a, const uint8_t* record);
// Slot number the next appended record will get.
int32_t NextAppendSlot(const RecordAppender& a);
bool RecordAppenderFlush(RecordAppender& a);
void RecordAppenderFree(RecordAppender& a);
