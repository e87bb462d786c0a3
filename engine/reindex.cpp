// Building the index file of a compacted data file: one pass over the records gathers the keys of
// every index, and each index is then built bottom-up from its sorted keys (bulkindex.h). The
// key-by-key way (one full pass over the records per key, each key inserted) is kept as the
// reference the tests compare with.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/bufrecio.h"
#include "engine/bulkindex.h"
#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/layout.h"
#include "engine/rebuildsteps.h"
#include "engine/varrec.h"

namespace {

struct Reindex {
  const RebuildNames* Names = nullptr;
  int32_t RecLen = 0;
  int NumKeys = 0;
  RebuildKeyProc KeyProc = nullptr;
  void* KeyContext = nullptr;
  bool VarLength = false;
  EngineFile* File = nullptr;
  RecordReader Reader;
  uint8_t* Slot = nullptr;
  uint8_t* Record = nullptr;
  int32_t RecordLength = 0;  // bytes of the current record
  FileHandle Log;
};

bool Fail(int32_t err) {
  SetEngineError(err);
  return false;
}

// Step 1: the header must fit the file's size and its deleted chain.
bool CheckDataFile(const RebuildNames& names) {
  FileHandle h;
  if (!FileOpen(h, names.Pair.Data.View(), true)) return false;
  uint8_t raw[kDataHeaderSize];
  int64_t size = 0;
  bool ok = FileRead(h, 0, kDataHeaderSize, raw) && FileSize(h, size);
  if (ok) {
    const DataFileHeader d = DecodeDataHeader(raw);
    ok = d.RecLen > 0 && size % d.RecLen == 0 &&
         size == (static_cast<int64_t>(d.NumRecs) + 1) * d.RecLen;
    if (ok && d.FirstFree != -1) {
      uint8_t mark[4];
      ok = d.FirstFree >= 1 && FileRead(h, static_cast<int64_t>(d.FirstFree) * d.RecLen, 4, mark);
      if (!ok && EngineError == kErrShortRead) {
        const SavedEngineError readError = SaveEngineError();
        FileClose(h);
        RestoreEngineError(readError);
        return false;
      }
      ok = ok && GetI32(mark) != 0;
    }
    if (!ok && EngineOK) SetEngineError(kErrDataHeaderMismatch);
  }
  const SavedEngineError saved = SaveEngineError();
  const bool closed = FileClose(h);
  if (!ok) RestoreEngineError(saved);
  return ok && closed;
}

// Step 2: a new, empty index file, made together with a throw-away data file N.MSG.
bool CreateEmptyIndex(const Reindex& x, const KeyDescription* keys) {
  CreateEngineFileWithDataExt(x.Names->Name, "MSG", x.RecLen, x.NumKeys, keys);
  if (!EngineOK) return false;
  return FileDelete(x.Names->Log.View());
}

// Step 3, taken before step 2 so that no moment shows the old data header beside a new index:
// the data file now has NumKeys indexes.
bool PatchDataHeader(const Reindex& x) {
  FileHandle h;
  if (!FileOpen(h, x.Names->Pair.Data.View(), false)) return false;
  uint8_t numKeys[2];
  PutU16(numKeys, static_cast<uint16_t>(x.NumKeys));
  // The flag stays set until the whole index is built: a rebuild that fails or stops, or a program
  // stop on the way, leaves a pair that the next open rebuilds again.
  const uint8_t inUpdate = 1;
  const bool ok = FileWrite(h, 16, 2, numKeys) && FileWrite(h, kInUpdateFlagOffset, 1, &inUpdate) &&
                  FileFlush(h);
  return FileClose(h) && ok;
}

bool WriteLog(Reindex& x, const void* bytes, size_t n) {
  if (!FileIsOpen(x.Log)) {
    if (!FileCreate(x.Log, x.Names->Log.View())) return false;
  }
  return FileWriteNext(x.Log, static_cast<uint32_t>(n), bytes);
}

// The log entry of a key that could not be added, with the dump of its record.
bool LogRejectedKey(Reindex& x, const IFDKeyStr& key, int keyNr, int32_t ref) {
  char tail[96];
  const int n = std::snprintf(tail, sizeof tail, "> KeyNr: %d Ref: %d not added\r\n", keyNr, ref);
  static const char kDump[] = "Data record deleted - Dump follows\r\n";
  static const char kEnd[] = "\r\n\r\n";
  const bool ok = WriteLog(x, "Key:<", 5) && WriteLog(x, key.Chars, key.Len) &&
                  WriteLog(x, tail, static_cast<size_t>(n)) &&
                  WriteLog(x, kDump, sizeof kDump - 1) &&
                  WriteLog(x, x.Record, static_cast<size_t>(x.RecordLength)) &&
                  WriteLog(x, kEnd, sizeof kEnd - 1);
  if (!ok) {
    const int32_t os = EngineOSError != 0 ? EngineOSError : kOsDiskFull;
    ClearEngineError();
    SetEngineError(kErrRebuildLogBase + os);
  }
  return ok;
}

bool BuildKey(Reindex& x, int keyNr, IFDKeyStr& key) {
  key.Clear();
  x.KeyProc(x.KeyContext, x.Record, keyNr, key);
  return EngineOK ? true : Fail(kErrRebuildKeyProc);
}

// A record whose key cannot be added leaves the file: its keys of the indexes built so far are
// removed and its slots freed. Failures here are not reported on their own.
void DeleteRejected(Reindex& x, int keyNr, int32_t ref) {
  for (int k = 1; k < keyNr; ++k) {
    IFDKeyStr key;
    key.Clear();
    x.KeyProc(x.KeyContext, x.Record, k, key);
    if (EngineOK) RemoveIndexKey(x.File, k, ref, key);
  }
  if (x.VarLength) {
    FreeVarRecord(x.File, ref);
  } else {
    FreeRecord(x.File, ref);
  }
  ClearEngineError();
}

// Reads the record that starts at `slot` (already in x.Slot); false when it is not a live record.
bool LoadRecord(Reindex& x, int32_t slot) {
  if (GetI32(x.Slot) != 0) return false;
  if (!x.VarLength) {
    std::memcpy(x.Record, x.Slot, x.RecLen);
    x.RecordLength = x.RecLen;
    return true;
  }
  uint16_t length = 65535;
  ReadVarRecord(x.File, slot, x.Record, length);
  x.RecordLength = length;
  return EngineOK;
}

bool AddKey(Reindex& x, int keyNr, int32_t ref, int32_t& added) {
  IFDKeyStr key;
  if (!BuildKey(x, keyNr, key)) return false;
  InsertIndexKey(x.File, keyNr, ref, key);
  if (EngineOK) {
    ++added;
    return true;
  }
  if (EngineError != kErrDuplicateKey) return false;
  ClearEngineError();
  if (!LogRejectedKey(x, key, keyNr, ref)) return false;
  DeleteRejected(x, keyNr, ref);
  return true;
}

bool IndexPass(Reindex& x, int keyNr) {
  if (!RecordReaderInit(x.Reader, &x.File->Data, x.RecLen, 1)) return false;
  int32_t read = 0, added = 0, slot = 0;
  while (RecordReaderNext(x.Reader, x.Slot, slot)) {
    if (!LoadRecord(x, slot)) {
      if (!EngineOK) return false;
      continue;
    }
    ++read;
    if (!AddKey(x, keyNr, slot, added)) return false;
    if (!ReportRebuildProgress(keyNr, read, added, x.RecLen, x.Record)) return false;
  }
  RecordReaderFree(x.Reader);
  return EngineOK;
}

bool AllocBuffers(Reindex& x) {
  const size_t recordBytes = x.VarLength ? 65535 : static_cast<size_t>(x.RecLen);
  x.Slot = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(x.RecLen)));
  x.Record = static_cast<uint8_t*>(EngineAlloc(recordBytes));
  return x.Slot != nullptr && x.Record != nullptr ? true : Fail(kErrRebuildNoMem);
}

bool BuildAll(Reindex& x) {
  OpenEngineFileForRebuild(x.File, x.Names->Name);
  if (!EngineOK || !AllocBuffers(x)) return false;
  for (int k = 1; k <= x.NumKeys; ++k) {
    if (!IndexPass(x, k)) return false;
  }
  return true;
}

// ---- Bulk building ------------------------------------------------------------------------------

// One pass over the records: every key of every live record, reported as progress per index.
bool GatherKeys(Reindex& x, std::vector<BulkItems>& items) {
  if (!RecordReaderInit(x.Reader, &x.File->Data, x.RecLen, 1)) return false;
  int32_t read = 0, slot = 0;
  while (RecordReaderNext(x.Reader, x.Slot, slot)) {
    if (!LoadRecord(x, slot)) {
      if (!EngineOK) return false;
      continue;
    }
    ++read;
    for (int k = 1; k <= x.NumKeys; ++k) {
      IFDKeyStr key;
      if (!BuildKey(x, k, key) || !items[k].Add(slot, key)) return false;
      if (!ReportRebuildProgress(k, read, read, x.RecLen, x.Record)) return false;
    }
  }
  RecordReaderFree(x.Reader);
  return EngineOK;
}

// The records that index k (without duplicates) turns away, in slot order: of equal keys the
// record in the lowest slot stays, as when the keys go in one at a time in slot order. Records
// turned away by an index before are no longer there.
std::vector<int32_t> RejectedBy(const BulkItems& items, const std::vector<uint8_t>& rejected) {
  std::vector<int32_t> out;
  const std::vector<int32_t> order = items.SortedOrder(false);  // equal keys in slot order
  const uint8_t* kept = nullptr;
  for (const int32_t i : order) {
    const uint8_t* item = items.At(i);
    if (rejected[ItemRef(item)] != 0) continue;
    const int len = ItemKey(item)[0];
    if (kept != nullptr &&
        CompareKeyBytes(ItemKey(kept) + 1, ItemKey(kept)[0], ItemKey(item) + 1, len) == 0) {
      out.push_back(ItemRef(item));
    } else {
      kept = item;
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Logs and frees a record that index k turned away.
bool RejectRecord(Reindex& x, int k, int32_t ref) {
  IFDKeyStr key;
  ReadRecord(x.File, ref, x.Slot);  // the record's (first) slot
  if (!EngineOK || !LoadRecord(x, ref) || !BuildKey(x, k, key)) return false;
  if (!LogRejectedKey(x, key, k, ref)) return false;
  if (x.VarLength) {
    FreeVarRecord(x.File, ref);
  } else {
    FreeRecord(x.File, ref);
  }
  ClearEngineError();  // as in the key-by-key way, a failure to free is not reported on its own
  return true;
}

bool BulkBuildAll(Reindex& x) {
  OpenEngineFileForRebuild(x.File, x.Names->Name);
  if (!EngineOK || !AllocBuffers(x)) return false;
  std::vector<BulkItems> items(static_cast<size_t>(x.NumKeys) + 1);
  for (int k = 1; k <= x.NumKeys; ++k) items[k] = BulkItems(x.File->Keys[k].Cursor.KeyLen);
  if (!GatherKeys(x, items)) return false;
  std::vector<uint8_t> rejected(static_cast<size_t>(x.File->Keys[0].NumSlots) + 1, 0);
  for (int k = 1; k <= x.NumKeys; ++k) {
    if (x.File->Keys[k].AllowDuplicates != 0) continue;
    for (const int32_t ref : RejectedBy(items[k], rejected)) {
      if (!RejectRecord(x, k, ref)) return false;
      rejected[ref] = 1;
    }
  }
  for (int k = 1; k <= x.NumKeys; ++k) items[k].DropRefs(rejected);
  BulkBuildIndexes(x.File, items);
  return EngineOK;
}

void Finish(Reindex& x) {
  const SavedEngineError first = SaveEngineError();
  const bool failed = !EngineOK;
  RecordReaderFree(x.Reader);
  EngineFree(x.Slot);
  EngineFree(x.Record);
  bool ok = true;
  if (FileIsOpen(x.Log)) ok = FileClose(x.Log);
  if (x.File != nullptr) {
    if (failed) x.File->IndexSuspect = 1;  // a partial index: the flag stays set
    CloseEngineFile(x.File);
    ok = ok && EngineOK;
  }
  if (failed) {
    RestoreEngineError(first);
  } else if (ok) {
    ClearEngineError();
  }
}

}  // namespace

void BuildIndexFile(const RebuildNames& names, int32_t recLen, int numKeys, RebuildKeyProc keyProc,
                    void* keyContext, const KeyDescription* keys, bool varLength) {
  if (!CheckDataFile(names) || !PrepareRebuildRecords(recLen, varLength)) return;
  Reindex x;
  x.Names = &names;
  x.RecLen = recLen;
  x.NumKeys = numKeys;
  x.KeyProc = keyProc;
  x.KeyContext = keyContext;
  x.VarLength = varLength;
  if (!PatchDataHeader(x) || !CreateEmptyIndex(x, keys)) return;
  if (BulkIndexBuilding()) {
    BulkBuildAll(x);
  } else {
    BuildAll(x);
  }
  Finish(x);
}
