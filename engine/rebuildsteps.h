// The two steps of a rebuild, shared by the entry points in rebuild.cpp.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/rebuild.h"

constexpr int32_t kMaxFixedRecLen = 65535;
constexpr int32_t kMaxVarRecLen = 65520;

// The files of a rebuild for the caller's name.
struct RebuildNames {
  EngineFileNames Pair;  // N.DAT, N.IX
  EngineName Saved;      // N.SAV
  EngineName Log;        // N.MSG
  std::string_view Name;
};
bool ResolveRebuildNames(std::string_view name, RebuildNames& out);

// The record length must fit the file kind (kErrRebuildRecLen) and a variable-length file needs the
// section buffer (kErrRebuildNoMem).
bool PrepareRebuildRecords(int32_t recLen, bool varLength);

// Progress routine as installed; returns false (with kErrRebuildStopped) when it asked to stop.
bool ReportRebuildProgress(int keyNr, int32_t recordsRead, int32_t count, int32_t recLen,
                           const void* record);

// Compacts N.DAT through N.SAV.
void ReorganizeDataFile(const RebuildNames& names, int32_t recLen, bool varLength);

// Builds N.IX anew from the compacted N.DAT.
void BuildIndexFile(const RebuildNames& names, int32_t recLen, int numKeys, RebuildKeyProc keyProc,
                    void* keyContext, const KeyDescription* keys, bool varLength);
