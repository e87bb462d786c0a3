// Compaction of a data file: N.DAT is moved aside to N.SAV, every live record is copied in order
// into a fresh N.DAT, and N.SAV is deleted at the end.
#include <cstring>

#include "engine/bufrecio.h"
#include "engine/enginebase.h"
#include "engine/layout.h"
#include "engine/rebuildsteps.h"
#include "engine/varrec.h"

namespace {

struct Reorg {
  const RebuildNames* Names = nullptr;
  int32_t RecLen = 0;
  bool VarLength = false;
  bool Resumed = false;  // an N.SAV of an earlier, interrupted run is being used
  EngineFile* NewFile = nullptr;
  FileHandle Saved;
  RecordReader Reader;
  RecordAppender Appender;
  uint8_t* Slot = nullptr;    // one slot of N.SAV
  uint8_t* Record = nullptr;  // the record being copied (variable length: its whole data)
  int32_t RecordBytes = 0;
  int32_t Read = 0;
  int32_t Written = 0;
};

bool Fail(int32_t err) {
  SetEngineError(err);
  return false;
}

// Step 4: N.DAT becomes N.SAV, or an N.SAV left by an interrupted run is taken up again.
bool MoveDataAside(Reorg& r) {
  if (FileRename(r.Names->Pair.Data.View(), r.Names->Saved.View())) return true;
  if (EngineError == kErrIo) return Fail(kErrReorgRename);
  const bool savedExists = FileExists(r.Names->Saved.View());
  ClearEngineError();
  if (!savedExists) return Fail(kErrReorgNoSaved);
  r.Resumed = true;
  return true;
}

bool AllocBuffers(Reorg& r) {
  r.RecordBytes = r.VarLength ? 65535 : r.RecLen;
  r.Slot = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(r.RecLen)));
  r.Record = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(r.RecordBytes)));
  while ((r.Slot == nullptr || r.Record == nullptr) && RecordReaderShrink(r.Reader)) {
    if (r.Slot == nullptr) r.Slot = static_cast<uint8_t*>(EngineAlloc(r.RecLen));
    if (r.Record == nullptr) r.Record = static_cast<uint8_t*>(EngineAlloc(r.RecordBytes));
  }
  return r.Slot != nullptr && r.Record != nullptr ? true : Fail(kErrRebuildNoMem);
}

void FreeBuffers(Reorg& r) {
  RecordReaderFree(r.Reader);
  RecordAppenderFree(r.Appender);
  EngineFree(r.Slot);
  EngineFree(r.Record);
  r.Slot = r.Record = nullptr;
}

// Reads the chain that starts with the first section in r.Slot into r.Record. False (EngineOK
// still true) when the chain is damaged: the record is then skipped.
bool ReadSavedChain(Reorg& r, int32_t& length) {
  const uint32_t s = static_cast<uint32_t>(r.RecLen);
  const uint32_t d1 = s - 6, dc = s - 7;
  const uint32_t maxSections = 1 + (65535 - (65535 < d1 ? 65535 : d1) + dc - 1) / dc;
  uint32_t done = 0, skip = 0, room = d1, sections = 0;
  for (;;) {
    uint32_t n = GetU16(r.Slot + s - 6);
    if (n > room || done + n > 65535) return false;
    std::memcpy(r.Record + done, r.Slot + skip, n);
    done += n;
    const int32_t next = GetI32(r.Slot + s - 4);
    if (next == 0) break;
    if (++sections >= maxSections || next < 1 || next >= r.Reader.EndSlot) return false;
    if (!FileRead(r.Saved, static_cast<int64_t>(next) * r.RecLen, s, r.Slot)) {
      ClearEngineError();
      return false;
    }
    skip = 1;
    room = dc;
  }
  length = static_cast<int32_t>(done);
  return true;
}

// Writes a variable-length record as a chain of sections that follow each other in the new file.
bool AppendChain(Reorg& r, int32_t length) {
  const uint32_t s = static_cast<uint32_t>(r.RecLen);
  const uint32_t d1 = s - 6, dc = s - 7;
  uint32_t from = 0;
  bool first = true;
  do {
    const uint32_t room = first ? d1 : dc;
    const uint32_t left = static_cast<uint32_t>(length) - from;
    const uint32_t n = left < room ? left : room;
    std::memset(r.Slot, 0, s);
    const uint32_t at = first ? 0 : 1;
    if (!first) r.Slot[0] = 1;
    std::memcpy(r.Slot + at, r.Record + from, n);
    from += n;
    const int32_t here = NextAppendSlot(r.Appender);
    PutU16(r.Slot + s - 6, static_cast<uint16_t>(n));
    PutI32(r.Slot + s - 4, from < static_cast<uint32_t>(length) ? here + 1 : 0);
    if (!AppendRecord(r.Appender, r.Slot)) return false;
    first = false;
  } while (from < static_cast<uint32_t>(length));
  return true;
}

// Steps 6 and 7: every live record of N.SAV, in slot order, into the new file.
bool CopyRecords(Reorg& r) {
  int32_t slot = 0;
  while (RecordReaderNext(r.Reader, r.Slot, slot)) {
    if (GetI32(r.Slot) != 0) continue;  // deleted, or a continuation section
    int32_t length = r.RecLen;
    if (r.VarLength) {
      if (!ReadSavedChain(r, length)) continue;
      ++r.Read;
      if (!AppendChain(r, length)) return false;
    } else {
      ++r.Read;
      std::memcpy(r.Record, r.Slot, r.RecLen);
      if (!AppendRecord(r.Appender, r.Record)) return false;
    }
    ++r.Written;
    if (!ReportRebuildProgress(0, r.Read, r.Written, r.RecLen, r.Record)) return false;
  }
  return EngineOK;
}

bool OpenAndCopy(Reorg& r) {
  OpenEngineFile(r.NewFile, r.Names->Name, false, false, false, false);
  if (!EngineOK) return false;
  if (!FileOpen(r.Saved, r.Names->Saved.View(), true)) return false;
  if (!RecordReaderInit(r.Reader, &r.Saved, r.RecLen, 1)) return false;
  RecordAppenderInit(r.Appender, r.NewFile);
  if (!AllocBuffers(r) || !CopyRecords(r) || !RecordAppenderFlush(r.Appender)) return false;
  FreeBuffers(r);
  CloseEngineFile(r.NewFile);
  if (!EngineOK) return false;
  return FileClose(r.Saved) && FileDelete(r.Names->Saved.View());
}

// Step 9: removes the new files and gives N.SAV its old name back (unless it is from an earlier,
// interrupted run, which stays for the next attempt).
void Undo(Reorg& r) {
  const SavedEngineError first = SaveEngineError();
  FreeBuffers(r);
  if (r.NewFile != nullptr) CloseEngineFile(r.NewFile);
  if (FileIsOpen(r.Saved)) FileClose(r.Saved);
  EraseEngineFiles(r.Names->Name);
  if (!r.Resumed) {
    ClearEngineError();
    if (!FileRename(r.Names->Saved.View(), r.Names->Pair.Data.View())) {
      ClearEngineError();
      if (FileCopy(r.Names->Saved.View(), r.Names->Pair.Data.View(), false)) {
        FileDelete(r.Names->Saved.View());
      }
    }
  }
  RestoreEngineError(first);
}

}  // namespace

void ReorganizeDataFile(const RebuildNames& names, int32_t recLen, bool varLength) {
  if (!PrepareRebuildRecords(recLen, varLength)) return;
  if (recLen < kMinRecLen) {
    SetEngineError(kErrRecLenTooSmall);
    return;
  }
  const bool bothExist = FileExists(names.Saved.View()) && FileExists(names.Pair.Data.View());
  ClearEngineError();
  if (bothExist) {
    SetEngineError(kErrReorgBothExist);
    return;
  }
  Reorg r;
  r.Names = &names;
  r.RecLen = recLen;
  r.VarLength = varLength;
  if (!MoveDataAside(r)) return;
  CreateEngineFile(names.Name, recLen, 0, nullptr);
  if (!EngineOK) return;  // N.SAV stays; the next rebuild resumes from it
  if (!OpenAndCopy(r)) Undo(r);
}
