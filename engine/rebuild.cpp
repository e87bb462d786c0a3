/*
 * Drives a rebuild from a record file's name: it checks the name, the key count and the key
 * routine, compacts the data file, then builds the index file. It also keeps the engine-wide
 * progress routine, and the name resolution and record checks used by the rebuild steps. Each
 * failure returns at once with the error state set, so the index is built only after a compaction
 * that left EngineOK true.
 */
#include "engine/rebuild.h"

#include "engine/enginebase.h"
#include "engine/rebuildsteps.h"
#include "engine/varrec.h"

namespace {

RebuildProgressProc g_progress = nullptr;
void* g_progressContext = nullptr;

void Rebuild(std::string_view name, int32_t recLen, int numKeys, RebuildKeyProc keyProc,
             void* keyContext, const KeyDescription* keys, bool varLength) {
  if (!EngineEnter(kNoEngineFile)) return;
  RebuildNames names;
  if (!ResolveRebuildNames(name, names)) {
    RecordOsFailure(kFnOpen, kOsNameTooLong);
    SetEngineError(kErrIo);
    return;
  }
  if (numKeys < 0 || numKeys > kMaxKeys) {
    SetEngineError(kErrTooManyKeys);
    return;
  }
  // With zero keys the rebuild ends after compaction, and no key routine is needed.
  ReorganizeDataFile(names, recLen, varLength);
  if (!EngineOK || numKeys == 0) return;
  if (keyProc == nullptr) {
    SetEngineError(kErrRebuildKeyProc);
    return;
  }
  BuildIndexFile(names, recLen, numKeys, keyProc, keyContext, keys, varLength);
}

}  // namespace

bool ResolveRebuildNames(std::string_view name, RebuildNames& out) {
  out.Name = name;
  if (!ResolveEngineFileNames(name, out.Pair)) return false;
  // A third part of the name, when given, names the saved copy.
  const size_t first = name.find(';');
  const bool hasThird =
      first != std::string_view::npos && name.find(';', first + 1) != std::string_view::npos;
  const std::string_view savedBase = hasThird ? out.Pair.Third : out.Pair.DataBase;
  return ForceExtension(savedBase, "SAV", out.Saved) &&
         ForceExtension(out.Pair.DataBase, "MSG", out.Log);
}

bool PrepareRebuildRecords(int32_t recLen, bool varLength) {
  // The limits are inclusive: 65535 for fixed records, 65520 for variable sections.
  if (recLen > (varLength ? kMaxVarRecLen : kMaxFixedRecLen)) {
    SetEngineError(kErrRebuildRecLen);
    return false;
  }
  if (!varLength) return true;
  GrowSectionBuffer(static_cast<uint16_t>(recLen));
  // GrowSectionBuffer signals failure through EngineOK, which is then reported as
  // kErrRebuildNoMem.
  if (EngineOK) return true;
  SetEngineError(kErrRebuildNoMem);
  return false;
}

bool ReportRebuildProgress(int keyNr, int32_t recordsRead, int32_t count, int32_t recLen,
                           const void* record) {
  if (g_progress == nullptr) return true;
  g_progress(g_progressContext, keyNr, recordsRead, count, recLen, record);
  // The routine asks to stop by clearing EngineOK; its own error is replaced by
  // kErrRebuildStopped.
  if (EngineOK) return true;
  ClearEngineError();
  SetEngineError(kErrRebuildStopped);
  return false;
}

void SetRebuildProgress(RebuildProgressProc proc, void* context) {
  g_progress = proc;
  g_progressContext = context;
}

void RebuildEngineFile(std::string_view name, int32_t recLen, int numKeys, RebuildKeyProc keyProc,
                       void* keyContext, const KeyDescription* keys) {
  Rebuild(name, recLen, numKeys, keyProc, keyContext, keys, false);
}

void RebuildVarEngineFile(std::string_view name, int32_t recLen, int numKeys,
                          RebuildKeyProc keyProc, void* keyContext, const KeyDescription* keys) {
  Rebuild(name, recLen, numKeys, keyProc, keyContext, keys, true);
}
