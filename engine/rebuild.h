// Rebuilding a record file from its data file: the data file is compacted (live records copied in
// order into a fresh data file, deleted slots dropped), then a new index file is built by computing
// every key of every record with the caller's key routine.
//
// While the data file is being compacted the old one is kept as N.SAV; a stop in that window is
// resumed by the next rebuild. A key that would duplicate another in an index without duplicates is
// logged in N.MSG and its record deleted. Both entry points work on a record file that is not open.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/keystr.h"
#include "engine/recfile.h"

// Builds key `keyNr` of `record` into `key`; signals failure by setting EngineOK false.
using RebuildKeyProc = void (*)(void* context, const void* record, int keyNr, IFDKeyStr& key);

// Called after every record: during the compaction with keyNr 0 and `count` = records written,
// during index building with the index's number and `count` = keys added to it so far. Asks to stop
// by setting EngineOK false.
using RebuildProgressProc = void (*)(void* context, int keyNr, int32_t recordsRead, int32_t count,
                                     int32_t recLen, const void* record);

// Installs the engine-wide progress routine (nullptr = none).
void SetRebuildProgress(RebuildProgressProc proc, void* context);

// Fixed-length records.
void RebuildEngineFile(std::string_view name, int32_t recLen, int numKeys, RebuildKeyProc keyProc,
                       void* keyContext, const KeyDescription* keys);
// Variable-length records; recLen is the section length.
void RebuildVarEngineFile(std::string_view name, int32_t recLen, int numKeys,
                          RebuildKeyProc keyProc, void* keyContext, const KeyDescription* keys);
