#include "app/importswap.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/textfiles.h"
#include "app/textlines.h"

namespace {

struct Rename {
  const char* From;
  const char* To;
};

// Step 3's renames, in their order: the index before its data file.
constexpr Rename kRenames[] = {
    {"QXDIPDN.IX", "QXDIPDT.IX"},
    {"QXDIPDN.DAT", "QXDIPDT.DAT"},
    {kImportTextWorkFile, kImportTextFile},
};
// A journal of the old import copy: it belongs to files the swap replaces.
constexpr const char* kOldJournal = "QXDIPDT.DIA";
// Every file of an unfinished build: the renamed ones, the work copy's journal and the names the
// engine and SaveLines create a file under before it is whole.
constexpr const char* kWorkFiles[] = {"QXDIPDN.IX",      "QXDIPDN.DAT",     "QXDIPDN.DIA",
                                      "QXDIPDN.IX~",     "QXDIPDN.DAT~",    kImportTextWorkFile,
                                      "QXDIPTN.DAT.new", "QXDIPTAU.DAT.new"};

bool Exists(const char* name) {
  return access(name, F_OK) == 0;
}

// Steps 3 and 4: a rename whose source is gone was made before the interruption. kFinished when
// the swap file is gone; `renamed` tells that every rename was made (the new list is in place even
// when the swap file could not be removed: the next settling removes it).
SwapState FinishSwap(bool& renamed) {
  renamed = RemoveFile(kOldJournal);
  for (const Rename& r : kRenames) {
    if (renamed && Exists(r.From)) renamed = RenameFile(r.From, r.To);
  }
  const bool done = renamed && SyncFolderOfFile(kImportSwapFile) && RemoveFile(kImportSwapFile) &&
                    SyncFolderOfFile(kImportSwapFile);
  return done ? SwapState::kFinished : SwapState::kPending;
}

bool RemoveWorkFiles() {
  bool ok = true;
  bool any = false;
  for (const char* name : kWorkFiles) {
    any = any || Exists(name);
    ok = RemoveFile(name) && ok;
  }
  return any && ok ? SyncFolderOfFile(kImportSwapFile) : ok;
}

bool AnyWorkFile() {
  for (const char* name : kWorkFiles) {
    if (Exists(name)) return true;
  }
  return false;
}

}  // namespace

std::string SwapPendingText() {
  return std::string(
             "Die zuletzt eingelesene Liste konnte nicht \xFC"
             "bernommen werden (") +
         kImportSwapFile + ").";
}

std::string SwapRefusedText() {
  return std::string(
             "Eine abgebrochene \xDC"
             "bernahme der zuletzt eingelesenen Liste wird nicht zu Ende gef\xFC"
             "hrt: die Datei ") +
         kImportSwapFile +
         " kann nicht gelesen werden, nennt nicht alle umzubenennenden Dateien, oder eine davon "
         "fehlt. Es wurde nichts ge\xE4ndert; solange die Datei besteht, wird keine Liste "
         "eingelesen.";
}

SwapState SettleImportSwap() {
  if (Exists(kImportSwapFile)) {
    // The swap file is written whole or not at all (SaveLines); one that cannot be read names a
    // swap all the same, so it is finished, never dropped.
    bool renamed = false;
    return FinishSwap(renamed);
  }
  if (errno != ENOENT) return SwapState::kPending;
  if (!AnyWorkFile()) return SwapState::kNone;
  RemoveWorkFiles();
  return SwapState::kRolledBack;
}

bool CommitImportSwap(SwapState* state) {
  TextLines names;
  for (const Rename& r : kRenames) names.push_back(std::string(r.From) + " " + r.To);
  if (!SaveLines(kImportSwapFile, names)) {
    RemoveWorkFiles();
    if (state != nullptr) *state = SwapState::kRolledBack;
    return false;
  }
  bool renamed = false;
  const SwapState finished = FinishSwap(renamed);
  if (state != nullptr) *state = finished;
  return renamed;
}
