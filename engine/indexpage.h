// Page-level helpers shared by the index operations: checked page fetches, item comparison, the
// binary search inside one page, and the single places through which a cached page or an index
// header is changed.
#pragma once

#include <cstdint>

#include "engine/keystr.h"
#include "engine/layout.h"
#include "engine/pagecache.h"
#include "engine/recfile.h"

// One item in its stored form (Ref, Child, key length byte, key bytes), for items in flight
// between pages.
struct IndexItem {
  uint8_t Bytes[kItemFixedSize + kMaxKeyLen];
};

inline int IndexKeyLen(const EngineFile* f, int k) {
  return f->Keys[k].Cursor.KeyLen;
}
inline int IndexItemSize(const EngineFile* f, int k) {
  return IndexKeyLen(f, k) + kItemFixedSize;
}
inline int IndexMinFill(const EngineFile* f, int k) {
  return f->Keys[k].ItemsPerPage / 2;
}

// A key shortened to at most 50 characters: keys arrive with a length byte that may claim more.
inline IFDKeyStr CutKey(const IFDKeyStr& key) {
  IFDKeyStr out = key;
  if (out.Len > kKeyStrMax) out.Len = kKeyStrMax;
  return out;
}

// The child to the left of item i+1: LeftChild for i = 0, else the Child of item i.
int32_t PageChildAt(const uint8_t* page, int keyLen, int i);
void SetPageChildAt(uint8_t* page, int keyLen, int i, int32_t child);

// The stored key of an item; a length byte above the key length (a damaged page) is cut to it.
int StoredKeyLen(const uint8_t* item, int keyLen);
void ItemToKey(const uint8_t* item, int keyLen, int32_t& ref, IFDKeyStr& key);
void MakeItem(IndexItem& out, int32_t ref, int32_t child, const IFDKeyStr& key);

// Compares (key, ref) with a stored item: key bytes first; with useRef equal keys are then ordered
// by the signed difference of the references.
int CompareWithItem(const IFDKeyStr& key, int32_t ref, bool useRef, const uint8_t* item,
                    int keyLen);

// Result of the binary search inside one page. Found: item Mid matches. Otherwise Hi is the
// greatest item below (key, ref), 0 when there is none.
struct PageSearch {
  int Hi = 0;
  int Mid = 0;
  bool Found = false;
};
PageSearch SearchPage(const uint8_t* page, int keyLen, const IFDKeyStr& key, int32_t ref,
                      bool useRef);

// Index checks run before any page is touched: a page capacity outside 2..62 cannot be a valid
// tree (kErrShortRead).
bool IndexUsable(EngineFile* f, int k);

// Fetches page `page` of index k through the cache, refusing page numbers outside 1..NumPages and
// pages that claim more items than fit (both kErrShortRead: damaged index file).
PageBuffer* FetchIndexPage(EngineFile* f, int k, int32_t page);

// Every change to a cached page is announced here, before its bytes change.
void MarkPageDirty(PageBuffer* b);
// Every change to the in-memory header of index k is announced here, before the fields change.
void MarkIndexHeaderDirty(EngineFile* f, int k);
// The end of an index change in journal mode: makes it durable, or undoes it on failure, and
// leaves the outcome in the error state.
void FinishJournaledIndexChange(EngineFile* f, int k, bool ok, int32_t undoneError);

// Item moves inside one page buffer (items numbered from 1).
void OpenItemGap(uint8_t* page, int keyLen, int after);  // items after+1.. move one place up
void CloseItemGap(uint8_t* page, int keyLen, int at);    // item at goes, later items move down
