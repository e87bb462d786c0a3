// Record files: a data file of fixed-length slots (N.DAT) and, when the file has keys, an index
// file of B-trees (N.IX). EngineFile is the engine's handle on an open pair.
//
// Data file: slot 0 holds the DataFileHeader (layout.h); slots 1..NumRecs hold records. The first
// four bytes of a slot are the engine's deleted mark: 0 in a live record, otherwise the reference
// of the next deleted slot (-1 at the end of the chain). Freed slots are reused newest first.
//
// Outside journal mode the header lives in memory between flushes; records are written at once.
// The first change after an open or flush sets InUpdateFlag (byte 20) to 1 on disk and syncs it
// before anything else changes, so that a program stop or power loss before the next flush is
// detected at the next open (kErrIndexMustRebuild: rebuild the index).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/fileio.h"
#include "engine/keystr.h"
#include "engine/layout.h"

struct PageBuffer;

constexpr uint32_t kEngineFileSignature = 0x4B464445u;  // "EDFK"
constexpr int kMaxCursorDepth = 8;

struct CursorStep {
  int32_t PageRef = 0;
  uint8_t ItemIndex = 0;  // 0 = before item 1 of the page
};

// Per-index cursor: the path from the root to the current item.
struct IndexCursor {
  uint8_t CursorValid = 0;
  uint8_t KeyLen = 0;
  int32_t KeyOffset = 0;  // offset of this index's slot in every page row
  CursorStep Path[kMaxCursorDepth];
  uint8_t PathLength = 0;  // 0 = no current item
};

// One per data file (entry 0) and per index (entries 1..NumKeys). For entry 0 the header fields
// mirror the DataFileHeader, for an index its IndexHeader.
struct KeyInfo {
  int32_t NumKeys = 0;  // index: items in the index
  int32_t FirstFree = -1;
  int32_t NumFree = 0;
  int32_t NumSlots = 0;  // data: NumRecs; index: NumPages
  int32_t SlotSize = 0;  // data: RecLen; index: PageSize
  int32_t Root = 0;      // index only
  uint16_t ItemsPerPage = 0;
  uint8_t AllowDuplicates = 0;
  uint8_t HeaderDirty = 0;
  uint8_t ReusedSlot = 0;
  IndexCursor Cursor;
};

struct EngineFile {
  uint32_t Signature = 0;
  FileHandle Data;
  FileHandle Index;
  FileHandle Journal;
  uint8_t NumKeys = 0;
  int32_t RowSize = 0;      // bytes of one page row of the index file
  int32_t NumRows = 0;      // highest page row present in the index file
  KeyInfo* Keys = nullptr;  // NumKeys + 1 entries
  uint8_t InUpdate = 0;
  uint8_t ReadOnly = 0;
  uint8_t JournalMode = 0;
  uint8_t JournalExisted = 0;  // the journal file was there before this open
  // An index change failed after it may have changed pages (outside journal mode, where nothing
  // undoes it): the index no longer matches the data file, and InUpdateFlag stays 1 on disk until
  // a rebuild.
  uint8_t IndexSuspect = 0;
  EngineFile* NextOpen = nullptr;     // list of open engine files, in order of opening
  PageBuffer* CachedPages = nullptr;  // this file's buffers in the page cache (pagecache.h)
};

// Key description for CreateEngineFile.
struct KeyDescription {
  uint8_t KeyLen = 0;
  uint8_t AllowDuplicates = 0;
};

// ---- Engine files
// ---------------------------------------------------------------------------------

// Creates new, empty data and index files (replacing existing ones) and closes them again.
void CreateEngineFile(std::string_view name, int32_t recLen, int numKeys,
                      const KeyDescription* keys);

// As CreateEngineFile, with `dataExt` in place of "DAT" for the data file (and for the files it
// erases first).
void CreateEngineFileWithDataExt(std::string_view name, std::string_view dataExt, int32_t recLen,
                                 int numKeys, const KeyDescription* keys);

// Opens an existing pair. Shared is ignored (files are never shared); ForceReadOnly implies
// ReadOnly, and ReadOnly switches journal mode off. On success `f` is the open engine file.
void OpenEngineFile(EngineFile*& f, std::string_view name, bool readOnly, bool forceReadOnly,
                    bool journalMode, bool shared);
// Opens a pair whose InUpdateFlag is set, for the rebuild that makes its index match: the file is
// in update from the start, and only a close after a complete rebuild clears the flag.
void OpenEngineFileForRebuild(EngineFile*& f, std::string_view name);

void CloseEngineFile(EngineFile*& f);
void FlushEngineFile(EngineFile* f);

// Deletes the index, journal and data file; only the data file's result is reported.
void EraseEngineFiles(std::string_view name);

// ---- Fixed-length records -----------------------------------------------------------------------

void InsertRecord(EngineFile* f, int32_t& ref, const void* buffer);
// Writes `count` records (RecLen bytes each, deleted mark 0) into new slots after the last one, in
// one write; the deleted chain is left alone. Not in journal mode (kErrReadOnly). A failed write
// leaves the slots as they were.
void AppendRecords(EngineFile* f, const void* records, int32_t count);
void ReadRecord(EngineFile* f, int32_t ref, void* buffer);
// As ReadRecord, but a slot that cannot be read whole (kErrIo) is read from its fifth byte on and
// reported as kErrReadFromFifthByte.
void ReadRecordTolerant(EngineFile* f, int32_t ref, void* buffer);
void WriteRecord(EngineFile* f, int32_t ref, const void* buffer);
void FreeRecord(EngineFile* f, int32_t ref);
void ReadRecordMark(EngineFile* f, int32_t ref, int32_t& mark);

int32_t LiveRecordCount(EngineFile* f);
int32_t SlotCount(EngineFile* f);
int32_t RecordLength(EngineFile* f);

// ---- Locks
// ---------------------------------------------------------------------------------------- The
// engine runs single-user: the lock entry points only check the engine file and succeed.

void LockEngineFile(EngineFile* f);
void UnlockEngineFile(EngineFile* f);
void LockRecord(EngineFile* f, int32_t ref);
void UnlockRecord(EngineFile* f, int32_t ref);
void LockAllEngineFiles();
void UnlockAllEngineFiles();
bool EngineFileLocked(EngineFile* f);  // always false
bool AllEngineFilesLocked();           // always true

// ---- Engine-wide
// ----------------------------------------------------------------------------------

// Forgets the list of open engine files (engine start).
void ResetOpenEngineFiles();
// Closes every open engine file in order of opening, clearing the error state between closes.
// Returns the first error number met (0 when all closed).
int32_t CloseAllEngineFiles();
bool IsOpenEngineFile(const EngineFile* f);

// ---- Shared steps of the record and index operations -------------------------------------------

// Before the first change after an open or flush: mark in update and, outside journal mode, set
// InUpdateFlag to 1 on disk.
bool BeginUpdate(EngineFile* f);
// Writes the data file header from entry 0 with the given InUpdateFlag.
bool WriteDataHeader(EngineFile* f, uint8_t inUpdateFlag);
// Writes the IndexHeader of index k from its KeyInfo and clears HeaderDirty.
bool WriteIndexHeader(EngineFile* f, int k);
// Writes every dirty index header, in index order.
bool WriteDirtyIndexHeaders(EngineFile* f);
