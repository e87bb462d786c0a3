// Byte layouts of the engine's files: every field offset of the data file header, the index header,
// the stored index page and the journal file's entries is written and read here and nowhere else.
// All integers are little-endian.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/engineerrors.h"

// ---- Little-endian access -----------------------------------------------------------------------

inline int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}
inline void PutI32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}
inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// ---- Data file ----------------------------------------------------------------------------------
//
// Slot 0 of a data file begins with this header (21 bytes); the rest of slot 0 is zero.
//
//   0  i32  FirstFree
//   4  i32  NumFree
//   8  i32  NumRecs
//  12  i32  RecLen
//  16  i32  NumKeys (only the low byte is read back)
//  20  u8   InUpdateFlag

struct DataFileHeader {
  int32_t FirstFree = -1;  // most recently deleted slot, -1 = none
  int32_t NumFree = 0;     // slots in the deleted chain
  int32_t NumRecs = 0;     // highest slot number
  int32_t RecLen = 0;      // record length in bytes
  uint8_t NumKeys = 0;     // stored as int32; only the low byte is read back
  uint8_t InUpdateFlag = 0;
};

constexpr int kDataHeaderSize = 21;
constexpr int kInUpdateFlagOffset = 20;
constexpr int kMinRecLen = 21;
constexpr int kMaxKeys = 110;

inline void EncodeDataHeader(const DataFileHeader& h, uint8_t (&out)[kDataHeaderSize]) {
  PutI32(out + 0, h.FirstFree);
  PutI32(out + 4, h.NumFree);
  PutI32(out + 8, h.NumRecs);
  PutI32(out + 12, h.RecLen);
  PutI32(out + 16, h.NumKeys);
  out[20] = h.InUpdateFlag;
}

inline DataFileHeader DecodeDataHeader(const uint8_t (&in)[kDataHeaderSize]) {
  DataFileHeader h;
  h.FirstFree = GetI32(in + 0);
  h.NumFree = GetI32(in + 4);
  h.NumRecs = GetI32(in + 8);
  h.RecLen = GetI32(in + 12);
  h.NumKeys = in[16];
  h.InUpdateFlag = in[20];
  return h;
}

// ---- Index file ---------------------------------------------------------------------------------
//
// Row 0 of the index file holds one header per index (28 bytes each), at the index's offset in the
// row; row r holds page r of every index, each at the same offset.
//
//   0  i32  FirstFree
//   4  i32  NumFree
//   8  i32  NumPages
//  12  i32  PageSize
//  16  i32  Root
//  20  u8   AllowDuplicates
//  21  u8   reserved, written as 0
//  22  i32  NumKeys
//  26  u16  ItemsPerPage (a stored 0 means 62)

constexpr int kIndexHeaderSize = 28;
constexpr int kDefaultItemsPerPage = 62;
constexpr int kMaxKeyLen = 50;
constexpr int kPageHeaderSize = 6;  // ItemCount (u16) + LeftChild (i32)
constexpr int kItemFixedSize = 9;   // Ref (i32) + Child (i32) + key length byte
constexpr int kMaxPageSize = kPageHeaderSize + kDefaultItemsPerPage * (kMaxKeyLen + kItemFixedSize);

inline int32_t PageSizeFor(int keyLen, int itemsPerPage = kDefaultItemsPerPage) {
  return kPageHeaderSize + itemsPerPage * (keyLen + kItemFixedSize);
}

struct IndexHeader {
  int32_t FirstFree = -1;  // head of the free-page chain, -1 = none
  int32_t NumFree = 0;
  int32_t NumPages = 0;  // highest page number in use
  int32_t PageSize = 0;  // bytes of the index's slot in every row
  int32_t Root = 0;      // 0 = empty index
  uint8_t AllowDuplicates = 0;
  int32_t NumKeys = 0;  // items in the index
  uint16_t ItemsPerPage = kDefaultItemsPerPage;
};

inline void EncodeIndexHeader(const IndexHeader& h, uint8_t (&out)[kIndexHeaderSize]) {
  PutI32(out + 0, h.FirstFree);
  PutI32(out + 4, h.NumFree);
  PutI32(out + 8, h.NumPages);
  PutI32(out + 12, h.PageSize);
  PutI32(out + 16, h.Root);
  out[20] = h.AllowDuplicates;
  out[21] = 0;  // reserved
  PutI32(out + 22, h.NumKeys);
  PutU16(out + 26, h.ItemsPerPage);
}

inline IndexHeader DecodeIndexHeader(const uint8_t (&in)[kIndexHeaderSize]) {
  IndexHeader h;
  h.FirstFree = GetI32(in + 0);
  h.NumFree = GetI32(in + 4);
  h.NumPages = GetI32(in + 8);
  h.PageSize = GetI32(in + 12);
  h.Root = GetI32(in + 16);
  h.AllowDuplicates = in[20];
  h.NumKeys = GetI32(in + 22);
  h.ItemsPerPage = GetU16(in + 26);
  if (h.ItemsPerPage == 0) h.ItemsPerPage = kDefaultItemsPerPage;  // a stored 0 means 62
  return h;
}

// The key length is not stored; it follows from the page size and the items per page. Returns 0
// on success and sets keyLen, or the error number of the mismatch.
inline int32_t DeriveKeyLen(int32_t pageSize, uint16_t itemsPerPage, int& keyLen) {
  const int64_t e = (static_cast<int64_t>(pageSize) * 10000 - 60000) / itemsPerPage;
  const int64_t f = e - 90000;
  if (f % 10000 != 0) return kErrPageSizeMismatch;
  if (f < 10000 || f > 500000) return kErrDerivedKeyLen;
  if (itemsPerPage > kDefaultItemsPerPage) return kErrItemsPerPage;
  keyLen = static_cast<int>(f / 10000);
  return 0;
}

// ---- Stored index page --------------------------------------------------------------------------
//
//   0  u16  ItemCount
//   2  i32  LeftChild
//   6 + (i-1) * (KeyLen + 9): item i = Ref (i32), Child (i32), key length byte, key bytes

inline uint16_t PageItemCount(const uint8_t* page) {
  return GetU16(page);
}
inline void SetPageItemCount(uint8_t* page, uint16_t n) {
  PutU16(page, n);
}
inline int32_t PageLeftChild(const uint8_t* page) {
  return GetI32(page + 2);
}
inline void SetPageLeftChild(uint8_t* page, int32_t c) {
  PutI32(page + 2, c);
}

inline uint8_t* PageItem(uint8_t* page, int keyLen, int i) {
  return page + kPageHeaderSize + (i - 1) * (keyLen + kItemFixedSize);
}
inline const uint8_t* PageItem(const uint8_t* page, int keyLen, int i) {
  return page + kPageHeaderSize + (i - 1) * (keyLen + kItemFixedSize);
}
inline int32_t ItemRef(const uint8_t* item) {
  return GetI32(item);
}
inline void SetItemRef(uint8_t* item, int32_t r) {
  PutI32(item, r);
}
inline int32_t ItemChild(const uint8_t* item) {
  return GetI32(item + 4);
}
inline void SetItemChild(uint8_t* item, int32_t c) {
  PutI32(item + 4, c);
}
inline const uint8_t* ItemKey(const uint8_t* item) {
  return item + 8;
}  // length byte first
inline uint8_t* ItemKey(uint8_t* item) {
  return item + 8;
}

// Bytes of a page that are written to the file: the header and the items in use.
inline uint32_t PageUsedBytes(const uint8_t* page, int keyLen) {
  return kPageHeaderSize + static_cast<uint32_t>(PageItemCount(page)) * (keyLen + kItemFixedSize);
}

// ---- Journal file -------------------------------------------------------------------------------
//
// One byte without meaning, then the entries in the order they were written; an empty journal is
// exactly one byte long. The first u16 of an entry tells its kind.
//
// Header entry (36 bytes), the before-image of a header:
//   0  u16  1000
//   2  u16  number: 0 = data file, k = index k
//   4  28   the header before the operation: an index's in the index header's layout; the data
//           file's as FirstFree, NumFree, NumRecs, RecLen, NumKeys (i32 each) and 8 zero bytes
//  32  i32  Link: the new head of the free chain when the operation took a slot from it, else -2
//
// Page entry (6 + ItemCount * (KeyLen + 9) + 8 bytes), the before-image of an index page:
//   0  u16  ItemCount, 1..62
//   2  u16  index number (in place of the low half of LeftChild)
//   4  u16  high half of LeftChild, not read back
//   6       the items, as in the stored page
//   then    i32 page number, i32 LeftChild
//
// End entry: u16 2000 ends the entries.

constexpr uint16_t kJournalHeaderTag = 1000;
constexpr uint16_t kJournalEndTag = 2000;
constexpr int kJournalHeaderEntrySize = 36;
constexpr int kJournalImageSize = 28;

struct JournalHeaderImage {
  int32_t FirstFree = -1;
  int32_t NumFree = 0;
  int32_t NumSlots = 0;  // NumRecs or NumPages
  int32_t SlotSize = 0;  // RecLen or PageSize
  int32_t Root = 0;      // index only
  uint8_t AllowDuplicates = 0;
  int32_t NumKeys = 0;  // data file: number of indexes; index: items
  uint16_t ItemsPerPage = 0;
};

inline void EncodeJournalHeaderEntry(uint16_t number, bool dataFile, const JournalHeaderImage& h,
                                     int32_t link, uint8_t (&out)[kJournalHeaderEntrySize]) {
  std::memset(out, 0, sizeof out);
  PutU16(out + 0, kJournalHeaderTag);
  PutU16(out + 2, number);
  uint8_t* img = out + 4;
  if (dataFile) {
    PutI32(img + 0, h.FirstFree);
    PutI32(img + 4, h.NumFree);
    PutI32(img + 8, h.NumSlots);
    PutI32(img + 12, h.SlotSize);
    PutI32(img + 16, h.NumKeys);
  } else {
    IndexHeader x;
    x.FirstFree = h.FirstFree;
    x.NumFree = h.NumFree;
    x.NumPages = h.NumSlots;
    x.PageSize = h.SlotSize;
    x.Root = h.Root;
    x.AllowDuplicates = h.AllowDuplicates;
    x.NumKeys = h.NumKeys;
    x.ItemsPerPage = h.ItemsPerPage;
    uint8_t bytes[kIndexHeaderSize];
    EncodeIndexHeader(x, bytes);
    std::memcpy(img, bytes, kIndexHeaderSize);
  }
  PutI32(out + 32, link);
}

// Decodes the 34 bytes that follow the tag of a header entry.
inline void DecodeJournalHeaderEntry(const uint8_t* p, uint16_t& number, JournalHeaderImage& h,
                                     int32_t& link) {
  number = GetU16(p);
  const uint8_t* img = p + 2;
  if (number == 0) {
    h.FirstFree = GetI32(img + 0);
    h.NumFree = GetI32(img + 4);
    h.NumSlots = GetI32(img + 8);
    h.SlotSize = GetI32(img + 12);
    h.NumKeys = GetI32(img + 16);
  } else {
    uint8_t bytes[kIndexHeaderSize];
    std::memcpy(bytes, img, kIndexHeaderSize);
    const IndexHeader x = DecodeIndexHeader(bytes);
    h.FirstFree = x.FirstFree;
    h.NumFree = x.NumFree;
    h.NumSlots = x.NumPages;
    h.SlotSize = x.PageSize;
    h.Root = x.Root;
    h.AllowDuplicates = x.AllowDuplicates;
    h.NumKeys = x.NumKeys;
    h.ItemsPerPage = x.ItemsPerPage;
  }
  link = GetI32(p + 30);
}
