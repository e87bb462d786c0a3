// Adding many records to an empty file at once: the records are written in large blocks and
// every index is built bottom-up from its sorted keys (bulkindex.h), with the outcome that adding
// them one at a time would have had.
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/bufrecio.h"
#include "engine/bulkindex.h"
#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/opframe.h"
#include "engine/recfile.h"

namespace {

enum OpCode : uint16_t { kOpAddAll = 0x4011, kOpForEachInSlotOrder = 0x4013 };

constexpr int32_t kMaxSerial = 2147483647;
constexpr int64_t kBlockBytes = 1 << 20;  // records written per write call, about a megabyte

enum class Verdict { kAccepted, kRefused, kFailed };

std::string KeyText(const IFDKeyStr& key) {
  return {reinterpret_cast<const char*>(key.Chars), key.Len};
}

// What a bulk add keeps from record to record: the items of every index, the keys taken in the
// indexes without duplicates, and the highest serial number under each prefix of a serial key.
struct BulkAdd {
  std::vector<BulkItems> Items;
  std::vector<std::unordered_set<std::string>> Taken;
  std::vector<std::unordered_map<std::string, int32_t>> Highest;
  std::vector<IFDKeyStr> Keys;  // the keys of the record in hand
  int32_t NextRef = 1;
};

}  // namespace

bool IFDFile::BulkAddPossible() {
  const EngineFile* f = OpenFile;
  if (!BulkIndexBuilding() || f == nullptr || JournalMode || f->JournalMode) return false;
  const KeyInfo& d = f->Keys[0];
  if (d.NumSlots != 0 || d.FirstFree != -1 || f->NumRows != 0) return false;
  for (int k = 1; k <= f->NumKeys; ++k) {
    if (f->Keys[k].NumSlots != 0 || f->Keys[k].Root != 0) return false;
  }
  return f->NumKeys == KeyCount;
}

void IFDFile::AddEach(uint8_t* records, int32_t count, int32_t& refused) {
  for (int32_t i = 0; i < count; ++i) {
    ClearRecord();
    std::memcpy(Buffer, records + static_cast<size_t>(i) * RecLen, RecLen);
    Add();
    if (IFDResult == 1) {
      ++refused;
    } else if (IFDResult != 0) {
      return;
    }
  }
  IFDResult = 0;
}

namespace {

// The serial numbers of a record, assigned as Add assigns them; false on an overflow (recorded).
bool AssignSerials(IFDFile& o, BulkAdd& b, uint8_t* rec) {
  for (uint16_t k = 1; k <= o.KeyCount; ++k) {
    const IFDKeyDesc& d = o.Key(k);
    if (d.AutoNumberField == nullptr) continue;
    IFDKeyStr prefix;
    o.IFDFileBase::BuildKey(rec, k, prefix);
    prefix.Len = prefix.Len > 5 ? static_cast<uint8_t>(prefix.Len - 5) : 0;
    int32_t value = d.AutoStart;
    const auto found = b.Highest[k].find(KeyText(prefix));
    if (found != b.Highest[k].end()) {
      if (found->second > kMaxSerial - d.AutoStep) {
        RecordError(&o, kErrAutoNumberOverflow, 2, k);
        return false;
      }
      value = found->second + d.AutoStep < d.AutoStart ? d.AutoStart : found->second + d.AutoStep;
    }
    const auto offset = reinterpret_cast<uint8_t*>(d.AutoNumberField) - o.Buffer;
    std::memcpy(rec + offset, &value, sizeof value);
  }
  return true;
}

void NoteSerials(IFDFile& o, BulkAdd& b, const uint8_t* rec) {
  for (uint16_t k = 1; k <= o.KeyCount; ++k) {
    const IFDKeyDesc& d = o.Key(k);
    if (d.AutoNumberField == nullptr) continue;
    const IFDKeyStr& key = b.Keys[k];
    const int prefixLen = key.Len > 5 ? key.Len - 5 : 0;
    int32_t value = 0;
    std::memcpy(&value, rec + (reinterpret_cast<uint8_t*>(d.AutoNumberField) - o.Buffer),
                sizeof value);
    b.Highest[k][std::string(reinterpret_cast<const char*>(key.Chars), prefixLen)] = value;
  }
}

// Whether Add would take the record: its keys (into b.Keys) fit their indexes, and none repeats
// a key of an index without duplicates. A serial key cannot repeat one.
Verdict Judge(IFDFile& o, BulkAdd& b, uint8_t* rec) {
  int32_t mark = 0;
  std::memcpy(&mark, rec, sizeof mark);
  if (mark != 0) return Verdict::kRefused;
  if (!AssignSerials(o, b, rec)) return Verdict::kFailed;
  const EngineFile* f = o.OpenFile;
  for (uint16_t k = 1; k <= o.KeyCount; ++k) {
    IFDKeyStr& key = b.Keys[k];
    o.IFDFileBase::BuildKey(rec, k, key);
    if (key.Len > kKeyStrMax) key.Len = kKeyStrMax;
    if (key.Len > f->Keys[k].Cursor.KeyLen) return Verdict::kRefused;
    const bool unique = f->Keys[k].AllowDuplicates == 0 && o.Key(k).AutoNumberField == nullptr;
    if (unique && b.Taken[k].count(KeyText(key)) != 0) return Verdict::kRefused;
  }
  return Verdict::kAccepted;
}

void Take(IFDFile& o, BulkAdd& b, const uint8_t* rec) {
  const EngineFile* f = o.OpenFile;
  for (uint16_t k = 1; k <= o.KeyCount; ++k) {
    if (f->Keys[k].AllowDuplicates == 0 && o.Key(k).AutoNumberField == nullptr) {
      b.Taken[k].insert(KeyText(b.Keys[k]));
    }
    b.Items[k].Add(b.NextRef, b.Keys[k]);
  }
  NoteSerials(o, b, rec);
  b.NextRef += 1;
}

}  // namespace

void IFDFile::AddAllStep(uint8_t* records, int32_t count, int32_t& refused) {
  EngineFile* f = OpenFile;
  BulkAdd b;
  b.Items.resize(KeyCount + 1u);
  b.Taken.resize(KeyCount + 1u);
  b.Highest.resize(KeyCount + 1u);
  b.Keys.resize(KeyCount + 1u);
  for (uint16_t k = 1; k <= KeyCount; ++k) {
    b.Items[k] = BulkItems(f->Keys[k].Cursor.KeyLen);
    b.Items[k].Reserve(count);
  }
  // Records taken one after another are written together, straight from the caller's block.
  const int32_t perBlock = static_cast<int32_t>(kBlockBytes / RecLen) + 1;
  int32_t runStart = 0;
  int32_t runLength = 0;
  const auto writeRun = [&]() {
    if (runLength > 0) {
      AppendRecords(f, records + static_cast<size_t>(runStart) * RecLen, runLength);
    }
    runLength = 0;
    return EngineOK;
  };
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    uint8_t* rec = records + static_cast<size_t>(i) * RecLen;
    const Verdict v = Judge(*this, b, rec);
    if (v == Verdict::kFailed) {
      ok = false;
      break;
    }
    if (v == Verdict::kRefused) {
      ++refused;
      ok = writeRun();
      continue;
    }
    Take(*this, b, rec);
    if (runLength == 0) runStart = i;
    if (++runLength == perBlock) ok = writeRun();
  }
  ok = ok && writeRun();
  if (ok) {
    SetSubLocation(165);
    BulkBuildIndexes(f, b.Items);
    ok = EngineOK;
  }
  if (!ok) {
    if (!EngineOK) RecordEngineError(this, 3);
    f->IndexSuspect = 1;  // records without their keys: the next open rebuilds the index
  }
}

void IFDFile::AddAll(uint8_t* records, int32_t count, int32_t& refused) {
  refused = 0;
  bool each = false;
  if (FrameEnter(this, kOpAddAll)) {
    SetSubLocation(164);
    if (VarLength) {
      RecordError(this, kErrNoVarWriteLen, 1);
    } else if (BulkAddPossible()) {
      AddAllStep(records, count, refused);
      CurrentRef = -1;
    } else {
      each = true;
    }
  }
  FrameExit();
  if (each) AddEach(records, count, refused);
}

void IFDFile::ForEachInSlotOrder(IFDRecordVisit visit, void* context) {
  if (FrameEnter(this, kOpForEachInSlotOrder)) {
    SetSubLocation(209);
    CurrentRef = -1;
    if (VarLength) {
      RecordError(this, kErrNoVarWriteLen, 1);
    } else {
      // The slots the header counts: bytes beyond them are no records.
      const int32_t slots = OpenFile->Keys[0].NumSlots;
      RecordReader reader;
      int32_t slot = 0;
      if (RecordReaderInit(reader, &OpenFile->Data, RecLen, 1)) {
        while (RecordReaderNext(reader, WorkBuffer, slot) && slot <= slots) {
          int32_t mark = 0;
          std::memcpy(&mark, WorkBuffer, sizeof mark);
          if (mark == 0 && !visit(context, WorkBuffer, slot)) break;
        }
      }
      RecordReaderFree(reader);
      if (!EngineOK) RecordEngineError(this, 1);
    }
  }
  FrameExit();
}
