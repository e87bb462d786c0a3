// Index files: one B-tree per key of a record file, all in the file N.IX.
//
// The file is a sequence of page rows of RowSize bytes. Index k owns a slot of PageSize(k) bytes at
// KeyOffset(k) in every row; row 0 holds the IndexHeaders, row n the page n of every index. Pages
// go through the engine-wide page cache (pagecache.h). Keys compare byte-wise as unsigned bytes, a
// proper prefix first; in an index with duplicates equal keys are ordered by Ref.
//
// Every operation runs the engine's entry checks with its key number and reports through
// EngineOK / EngineError.
#pragma once

#include <cstdint>

#include "engine/keystr.h"

struct EngineFile;

// Cursor: ResetCursor puts it before the first and after the last key at once.
void ResetCursor(EngineFile* f, int keyNr);
// In: the caller's current (Ref, Key), used when the cursor is not valid. Out: the next item.
// kErrEndOfIndex at the end (the cursor then starts again at the first key).
void NextIndexKey(EngineFile* f, int keyNr, int32_t& ref, IFDKeyStr& key);
// As NextIndexKey, backwards; kErrStartOfIndex at the start.
void PrevIndexKey(EngineFile* f, int keyNr, int32_t& ref, IFDKeyStr& key);

// Exact key; out: the Ref of its first item. kErrKeyNotFound when absent.
void FindIndexKey(EngineFile* f, int keyNr, int32_t& ref, const IFDKeyStr& key);
// First item with a key >= key; out: its Ref and Key. kErrNoGreaterKey when none.
void SeekIndexKey(EngineFile* f, int keyNr, int32_t& ref, IFDKeyStr& key);
// Exact (Key, Ref); when absent: direction >= 1 the next greater item, < 0 the next smaller one
// (kErrStartOfIndex when none), 0 fails with kErrPairNotFound.
void FindIndexPair(EngineFile* f, int keyNr, int32_t& ref, int direction, IFDKeyStr& key);
// First item >= (Key, Ref); when there is none, the last item.
void SeekIndexPair(EngineFile* f, int keyNr, int32_t& ref, IFDKeyStr& key);
// Does not touch the cursor.
bool IndexPairExists(EngineFile* f, int keyNr, int32_t ref, const IFDKeyStr& key);
// Items in the index (0 on failure).
int32_t IndexKeyCount(EngineFile* f, int keyNr);
// Approximate place of (Key, Ref) on 0..scale, and the approximate item at place pos (for scroll
// bars). Neither moves the cursor.
void IndexKeyPosition(EngineFile* f, int keyNr, uint16_t& pos, int32_t ref, const IFDKeyStr& key,
                      uint16_t scale);
void IndexKeyAtPosition(EngineFile* f, int keyNr, uint16_t pos, int32_t& ref, IFDKeyStr& key,
                        uint16_t scale);

// Insert and remove an item. Insert: kErrKeyTooLong when the key is longer than the index's key
// length, kErrDuplicateKey when an equal item exists. Remove: kErrRemoveNotFound when no equal item
// exists. In an index without duplicates the key alone decides equality.
void InsertIndexKey(EngineFile* f, int keyNr, int32_t ref, const IFDKeyStr& key);
void RemoveIndexKey(EngineFile* f, int keyNr, int32_t ref, const IFDKeyStr& key);
