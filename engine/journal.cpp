#include "engine/journal.h"

#include <cstring>

#include "engine/enginebase.h"
#include "engine/layout.h"
#include "engine/pagecache.h"
#include "engine/recfile.h"

namespace {

constexpr int kMaxImaged = 29;
constexpr int32_t kHeaderImaged = -2;

// What the running operation has imaged: page numbers, and -2 for the header.
int32_t g_imaged[kMaxImaged];
int g_imagedCount = 0;
KeyInfo g_before;  // the header of the operation's file or index as it was at its start
int g_beforeNumber = 0;
bool g_broken = false;  // an image could not be written
// The engine file whose journal had entries appended since it was last synced, if any.
const EngineFile* g_unsynced = nullptr;

bool IsImaged(int32_t item) {
  for (int i = 0; i < g_imagedCount; ++i) {
    if (g_imaged[i] == item) return true;
  }
  return false;
}

bool NoteImaged(int32_t item) {
  if (g_imagedCount == kMaxImaged) {
    SetEngineError(kErrUndoFailed);  // more than an operation can ever touch
    g_broken = true;
    return false;
  }
  g_imaged[g_imagedCount++] = item;
  return true;
}

bool Append(EngineFile* f, const void* bytes, uint32_t n) {
  // After a lost entry a later one could be read as the first of its kind (a header entry that
  // only gives back a chain link would restore the whole header from the wrong image): the undo
  // then has only the entries before the loss and the headers on disk.
  if (g_broken) return false;
  g_unsynced = f;
  int64_t end = 0;
  return FileSize(f->Journal, end) && FileWrite(f->Journal, end, n, bytes);
}

JournalHeaderImage ImageOf(const KeyInfo& k, uint8_t engineNumKeys, bool dataFile) {
  JournalHeaderImage h;
  h.FirstFree = k.FirstFree;
  h.NumFree = k.NumFree;
  h.NumSlots = k.NumSlots;
  h.SlotSize = k.SlotSize;
  h.Root = k.Root;
  h.AllowDuplicates = k.AllowDuplicates;
  h.NumKeys = dataFile ? engineNumKeys : k.NumKeys;
  h.ItemsPerPage = k.ItemsPerPage;
  return h;
}

// ---- Playback -----------------------------------------------------------------------------

// Offset of the first byte of slot `slot` of the data file (number 0) or of index `number`.
int64_t SlotOffset(const EngineFile* f, int number, int32_t slot) {
  if (number == 0) return static_cast<int64_t>(slot) * f->Keys[0].SlotSize;
  return static_cast<int64_t>(slot) * f->RowSize + f->Keys[number].Cursor.KeyOffset;
}

// Puts a slot taken from a free chain back at its head: its mark becomes the current head.
bool FreeSlotAgain(EngineFile* f, int number, int32_t slot) {
  KeyInfo& k = f->Keys[number];
  uint8_t mark[4];
  PutI32(mark, k.FirstFree);
  FileHandle& file = number == 0 ? f->Data : f->Index;
  if (!FileWrite(file, SlotOffset(f, number, slot), 4, mark)) return false;
  k.FirstFree = slot;
  k.NumFree += 1;
  return true;
}

// Header entries already applied, by number: a later entry of the same number only gives back
// the chain link of a further slot its operation took.
bool g_restored[kMaxKeys + 1];

bool PlayHeaderEntry(EngineFile* f, const uint8_t* body) {
  uint16_t number = 0;
  JournalHeaderImage h;
  int32_t link = 0;
  DecodeJournalHeaderEntry(body, number, h, link);
  if (number > f->NumKeys) return false;
  KeyInfo& k = f->Keys[number];
  // Only a slot that was taken from the free chain is given back to it; its deleted mark was
  // overwritten by the operation.
  const bool tookSlot = link != kJournalNoLink && h.FirstFree >= 1 && h.FirstFree <= h.NumSlots;
  if (g_restored[number]) {
    if (!tookSlot) return true;
    const int32_t head = k.FirstFree;
    k.FirstFree = link;
    const bool ok = FreeSlotAgain(f, number, h.FirstFree);
    k.FirstFree = head;
    k.NumFree -= 1;
    return ok;
  }
  g_restored[number] = true;
  if (tookSlot) {
    k.FirstFree = link;
    if (!FreeSlotAgain(f, number, h.FirstFree)) return false;
  }
  k.FirstFree = h.FirstFree;
  k.NumFree = h.NumFree;
  k.NumSlots = h.NumSlots;
  k.SlotSize = h.SlotSize;
  if (number == 0) {
    f->NumKeys = static_cast<uint8_t>(h.NumKeys);
    return WriteDataHeader(f, 0);
  }
  k.Root = h.Root;
  k.AllowDuplicates = h.AllowDuplicates;
  k.NumKeys = h.NumKeys;
  return WriteIndexHeader(f, number);
}

bool PlayPageEntry(EngineFile* f, uint16_t itemCount, int64_t& pos) {
  uint8_t head[4];
  if (!FileRead(f->Journal, pos, 4, head)) return false;
  const uint16_t number = GetU16(head);
  if (number < 1 || number > f->NumKeys || itemCount > f->Keys[number].ItemsPerPage) return false;
  const int keyLen = f->Keys[number].Cursor.KeyLen;
  uint8_t page[kMaxPageSize];
  const uint32_t items = static_cast<uint32_t>(itemCount) * (keyLen + kItemFixedSize);
  uint8_t tail[8];
  if (!FileRead(f->Journal, pos + 4, items, page + kPageHeaderSize)) return false;
  if (!FileRead(f->Journal, pos + 4 + items, 8, tail)) return false;
  pos += 4 + items + 8;
  const int32_t pageNr = GetI32(tail);
  if (pageNr < 1) return false;
  SetPageItemCount(page, itemCount);
  SetPageLeftChild(page, GetI32(tail + 4));
  return FileWrite(f->Index, SlotOffset(f, number, pageNr), kPageHeaderSize + items, page);
}

// Reads and applies the entries; a short read is the end of the journal.
bool PlayEntries(EngineFile* f) {
  int64_t pos = 1;
  for (;;) {
    uint8_t tag[2];
    if (!FileRead(f->Journal, pos, 2, tag)) return EngineError == kErrShortRead;
    pos += 2;
    const uint16_t value = GetU16(tag);
    if (value == kJournalEndTag) return true;
    if (value == kJournalHeaderTag) {
      uint8_t body[kJournalHeaderEntrySize - 2];
      if (!FileRead(f->Journal, pos, sizeof body, body)) return EngineError == kErrShortRead;
      pos += sizeof body;
      if (!PlayHeaderEntry(f, body)) return false;
    } else if (value >= 1 && value <= kDefaultItemsPerPage) {
      if (!PlayPageEntry(f, value, pos)) return EngineError == kErrShortRead;
    } else {
      return false;
    }
  }
}

// Rows appended by an undone allocation hold no page of any index: the file is cut back to the
// rows in use, as a sound index file has no rows beyond its largest page number.
bool TrimIndexRows(EngineFile* f) {
  int32_t rows = 0;
  for (int k = 1; k <= f->NumKeys; ++k) {
    if (f->Keys[k].NumSlots > rows) rows = f->Keys[k].NumSlots;
  }
  f->NumRows = rows;
  int64_t size = 0;
  if (!FileSize(f->Index, size)) return false;
  const int64_t used = (static_cast<int64_t>(rows) + 1) * f->RowSize;
  return size <= used || FileWrite(f->Index, used, 0, nullptr);
}

// Likewise a record appended by an undone insert lies beyond the slots the header counts.
bool TrimDataSlots(EngineFile* f) {
  int64_t size = 0;
  if (!FileSize(f->Data, size)) return false;
  const int64_t used = (static_cast<int64_t>(f->Keys[0].NumSlots) + 1) * f->Keys[0].SlotSize;
  return size <= used || FileWrite(f->Data, used, 0, nullptr);
}

// The headers as the files hold them: an operation that failed before its header entry reached
// the journal has changed them in memory only, and playback restores the files, not memory.
bool ReloadHeaders(EngineFile* f) {
  uint8_t data[kDataHeaderSize];
  if (!FileRead(f->Data, 0, kDataHeaderSize, data)) return false;
  const DataFileHeader d = DecodeDataHeader(data);
  KeyInfo& k0 = f->Keys[0];
  k0.FirstFree = d.FirstFree;
  k0.NumFree = d.NumFree;
  k0.NumSlots = d.NumRecs;
  k0.HeaderDirty = 0;
  for (int number = 1; number <= f->NumKeys; ++number) {
    KeyInfo& k = f->Keys[number];
    uint8_t bytes[kIndexHeaderSize];
    if (!FileRead(f->Index, k.Cursor.KeyOffset, kIndexHeaderSize, bytes)) return false;
    const IndexHeader h = DecodeIndexHeader(bytes);
    k.FirstFree = h.FirstFree;
    k.NumFree = h.NumFree;
    k.NumSlots = h.NumPages;
    k.Root = h.Root;
    k.NumKeys = h.NumKeys;
    k.HeaderDirty = 0;
  }
  return true;
}

bool FinishPlayback(EngineFile* f) {
  if (!WriteDataHeader(f, 0) || !TrimDataSlots(f) || !FileFlush(f->Data)) return false;
  if (f->NumKeys > 0 && (!TrimIndexRows(f) || !FileFlush(f->Index))) return false;
  return JournalEmpty(f);
}

}  // namespace

bool PlayBackJournal(EngineFile* f) {
  if (f->ReadOnly) {
    SetEngineError(kErrUndoReadOnly);
    return false;
  }
  DropPages(f);
  ClearEngineError();
  // The entries may not have reached the disk yet (an operation that failed midway): they must
  // before playback overwrites anything with them, or a power loss could leave neither.
  if (!FileFlush(f->Journal)) {
    ClearEngineError();
    SetEngineError(kErrUndoFailed);
    return false;
  }
  if (g_unsynced == f) g_unsynced = nullptr;
  if (!ReloadHeaders(f)) {
    ClearEngineError();
    SetEngineError(kErrUndoFailed);
    return false;
  }
  for (bool& r : g_restored) r = false;
  // A page entry that ends early was being written when the program stopped: its operation had
  // not touched the page yet, so the entries before it are all there is to undo.
  const bool ok = PlayEntries(f);
  ClearEngineError();
  if (!ok || !FinishPlayback(f)) {
    ClearEngineError();
    SetEngineError(kErrUndoFailed);
    return false;
  }
  return true;
}

void JournalBeginOperation(EngineFile* f, int number) {
  g_imagedCount = 0;
  g_broken = false;
  g_before = f->Keys[number];
  g_beforeNumber = number;
}

bool JournalImageHeader(EngineFile* f, int32_t link) {
  if (IsImaged(kHeaderImaged)) return true;  // invariant 2
  uint8_t entry[kJournalHeaderEntrySize];
  EncodeJournalHeaderEntry(static_cast<uint16_t>(g_beforeNumber), g_beforeNumber == 0,
                           ImageOf(g_before, f->NumKeys, g_beforeNumber == 0), link, entry);
  if (NoteImaged(kHeaderImaged) && Append(f, entry, sizeof entry)) return true;
  g_broken = true;
  return false;
}

bool JournalNoteAllocation(EngineFile* f, int k, int32_t pageNr, bool reused) {
  const KeyInfo& ki = f->Keys[k];
  const int32_t link = reused ? ki.FirstFree : kJournalNoLink;
  if (!IsImaged(kHeaderImaged)) {
    if (!JournalImageHeader(f, link)) return false;
  } else if (reused) {
    KeyInfo taken = ki;
    taken.FirstFree = pageNr;
    uint8_t entry[kJournalHeaderEntrySize];
    EncodeJournalHeaderEntry(static_cast<uint16_t>(k), false, ImageOf(taken, f->NumKeys, false),
                             link, entry);
    if (!Append(f, entry, sizeof entry)) {
      g_broken = true;
      return false;
    }
  }
  return IsImaged(pageNr) || NoteImaged(pageNr);
}

bool JournalNoteFreedSlot(EngineFile* f, int32_t ref) {
  KeyInfo freed = f->Keys[0];
  freed.FirstFree = ref;
  uint8_t entry[kJournalHeaderEntrySize];
  EncodeJournalHeaderEntry(0, true, ImageOf(freed, f->NumKeys, true), 0, entry);
  if (Append(f, entry, sizeof entry)) return true;
  g_broken = true;
  return false;
}

bool JournalBroken() {
  return g_broken;
}

int32_t JournalFinishIndexOperation(EngineFile* f, int /*k*/, bool ok, int32_t undoneError) {
  // Invariant 3: a broken operation writes nothing. Invariant 1 for the header, then invariant 4:
  // the journal is emptied only after the pages and headers were written and flushed.
  if (ok && !g_broken) {
    ok = JournalImageHeader(f, kJournalNoLink) && JournalFlush(f) && WriteBackPages(f, false) &&
         WriteDirtyIndexHeaders(f) && FileFlush(f->Index) && JournalEmpty(f);
    if (ok) return 0;
  } else if (!g_broken && (EngineError == kErrDuplicateKey || EngineError == kErrRemoveNotFound)) {
    // Found out before any page changed: nothing to undo.
    const SavedEngineError refusal = SaveEngineError();
    const bool emptied = JournalEmpty(f);
    RestoreEngineError(refusal);
    if (emptied) return EngineError;
  }
  return JournalUndo(f, undoneError);
}

bool JournalImagePage(EngineFile* f, PageBuffer* b) {
  if (IsImaged(b->PageNr)) return true;  // invariant 2
  if (g_broken) return false;
  const int keyLen = f->Keys[b->KeyNr].Cursor.KeyLen;
  const uint32_t used = PageUsedBytes(b->Data, keyLen);
  uint8_t entry[kMaxPageSize + 8];
  std::memcpy(entry, b->Data, used);
  PutU16(entry + 2, b->KeyNr);
  PutI32(entry + used, b->PageNr);
  PutI32(entry + used + 4, PageLeftChild(b->Data));
  if (!NoteImaged(b->PageNr) || !Append(f, entry, used + 8)) {
    g_broken = true;
    return false;
  }
  b->Imaged = 1;
  return true;
}

bool JournalNoteNewPage(EngineFile* /*f*/, int32_t pageNr) {
  return IsImaged(pageNr) || NoteImaged(pageNr);
}

bool JournalUnsynced(const EngineFile* f) {
  return g_unsynced == f;
}

bool JournalFlush(EngineFile* f) {
  if (!FileFlush(f->Journal)) return false;
  if (g_unsynced == f) g_unsynced = nullptr;
  ForEachPageBuffer(f, [](PageBuffer* b) { b->Imaged = 0; });
  return true;
}

bool JournalEmpty(EngineFile* f) {
  g_imagedCount = 0;
  if (!FileWrite(f->Journal, 1, 0, nullptr) || !FileFlush(f->Journal)) return false;
  if (g_unsynced == f) g_unsynced = nullptr;
  return true;
}

int32_t JournalUndo(EngineFile* f, int32_t undoneError) {
  g_imagedCount = 0;
  if (PlayBackJournal(f)) return undoneError;
  return EngineError;
}
