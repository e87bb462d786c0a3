// Page slots of an index: taking one for a new page (from the index's free-page chain, or by
// raising NumPages and, when needed, growing the file by one page row) and giving one back.
#pragma once

#include <cstdint>

#include "engine/pagecache.h"
#include "engine/recfile.h"

// Takes a page slot for index k and returns the buffer that now belongs to it (clean; the caller
// fills it and marks it dirty). nullptr with the error state set on failure: kErrChainDamaged for a
// damaged free-page chain, or the error of the write-back or file growth.
PageBuffer* AllocateIndexPage(EngineFile* f, int k, int32_t& pageNr);

// Puts page `pageNr` of index k at the head of the free chain: its slot's first four bytes take
// the old head at once, and its buffer, if any, becomes free.
bool FreeIndexPage(EngineFile* f, int k, int32_t pageNr);
