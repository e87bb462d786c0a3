#include "app/importswap.h"

#include <unistd.h>

#include <cerrno>
#include <iterator>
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

std::string SwapLine(const Rename& r) {
  return std::string(r.From) + " " + r.To;
}

// A swap file names a whole swap when it names every rename, as step 2 writes them, and every
// named file exists under its old or its new name (invariant 2). Anything else was made by other
// hands or lost a file: finishing part of it could put one list's texts under another list's
// awards, so it is not finished.
bool SwapWhole() {
  TextLines lines;
  if (!LoadLines(kImportSwapFile, lines) || lines.size() != std::size(kRenames)) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Rename& r = kRenames[i];
    if (lines[i] != SwapLine(r) || !(Exists(r.From) || Exists(r.To))) return false;
  }
  return true;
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

bool AnyWorkFile() {
  for (const char* name : kWorkFiles) {
    if (Exists(name)) return true;
  }
  return false;
}

// Removes the work files; the swap file must be gone. The folder is synced before anything is
// removed (invariant 2): a swap file whose removal is not yet on disk could otherwise come back
// after a power loss, naming work files that are gone. False when a work file is left.
bool RemoveWorkFiles() {
  if (!AnyWorkFile()) return true;
  if (!SyncFolderOfFile(kImportSwapFile)) return false;
  bool ok = true;
  for (const char* name : kWorkFiles) ok = RemoveFile(name) && ok;
  return ok && SyncFolderOfFile(kImportSwapFile);
}

// Step 2 failed: the swap file, in place when only its folder sync failed, goes before the work
// files. kPending when it could not be removed (it names every work file, all still there: the
// next settling finishes the swap); kRolledBack otherwise, also when a work file is left (the next
// settling removes it).
SwapState DropSwap() {
  if (!RemoveFile(kImportSwapFile)) return SwapState::kPending;
  RemoveWorkFiles();
  return SwapState::kRolledBack;
}

SwapState Pending(std::string* told, const std::string& text) {
  if (told != nullptr) *told = text;
  return SwapState::kPending;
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

SwapState SettleImportSwap(std::string* told) {
  if (Exists(kImportSwapFile)) {
    if (!SwapWhole()) return Pending(told, SwapRefusedText());
    bool renamed = false;
    const SwapState finished = FinishSwap(renamed);
    return finished == SwapState::kPending ? Pending(told, SwapPendingText()) : finished;
  }
  if (errno != ENOENT) return Pending(told, SwapPendingText());
  if (!AnyWorkFile()) return SwapState::kNone;
  RemoveWorkFiles();
  return SwapState::kRolledBack;
}

bool CommitImportSwap(SwapState* state) {
  TextLines names;
  for (const Rename& r : kRenames) names.push_back(SwapLine(r));
  bool renamed = false;
  const SwapState s = SaveLines(kImportSwapFile, names) ? FinishSwap(renamed) : DropSwap();
  if (state != nullptr) *state = s;
  return renamed;
}
