// The per-index cursor: the search that sets its path and the moves to the next and previous
// item. These run without the entry checks; the public operations (indexfile.h) call them.
#pragma once

#include <cstdint>

#include "engine/keystr.h"
#include "engine/recfile.h"

// Descends from the root looking for (key, ref) and leaves the cursor's path at the item found,
// or at the greatest item below it (an empty path when there is none). Returns true when found
// (ref then becomes the item's Ref). A miss leaves EngineOK true; a page read failure sets the
// error state and leaves the cursor invalid.
bool SearchIndexPath(EngineFile* f, int k, const IFDKeyStr& key, int32_t& ref);

// NextIndexKey / PrevIndexKey without the entry checks. In: the caller's position, used when the
// cursor is not valid. Out: the item reached. kErrEndOfIndex / kErrStartOfIndex at the ends.
bool CursorNext(EngineFile* f, int k, int32_t& ref, IFDKeyStr& key);
bool CursorPrev(EngineFile* f, int k, int32_t& ref, IFDKeyStr& key);

// Delivers the item at the top of the cursor's path; false (kErrStartOfIndex) when the path is
// empty.
bool CursorItemBelow(EngineFile* f, int k, int32_t& ref, IFDKeyStr& key);

// FindIndexPair without the entry checks.
bool FindPair(EngineFile* f, int k, int32_t& ref, int direction, IFDKeyStr& key);
