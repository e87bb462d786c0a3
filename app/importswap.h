// The import's commit: the new import copy and its text file are built under work names and put
// in place together, so that a program killed at any point of an import, also after a failed
// sync, leaves, after the next start, either the whole old list with its texts or the whole new
// list with its texts.
//
// The protocol (file names in the program folder):
//  1. The new import copy is built as QXDIPDN (QXDIPDN.DAT, QXDIPDN.IX), closed (which syncs it),
//     and the new texts are written to QXDIPTN.DAT (synced, with its folder).
//  2. The swap file QXDIPTAU.DAT is written and synced with its folder: from then on the new list
//     counts. It names every rename, one "FROM TO" line each, in the order of step 3.
//  3. QXDIPDT.DIA (a journal of the old copy) is removed, QXDIPDN.IX, QXDIPDN.DAT and QXDIPTN.DAT
//     are renamed to QXDIPDT.IX, QXDIPDT.DAT and QXDIPT.DAT, and the folder is synced.
//  4. The swap file is removed and the folder synced.
// When step 2 fails, the swap file is removed first (it is in place when only its folder sync
// failed), then the folder is synced, and only then are the work files removed.
//
// Invariants:
//  1. A swap file names every rename or is not there: SaveLines writes it whole under a temporary
//     name first.
//  2. No work file is removed while a swap file may be on disk: the work files go only after a
//     folder sync that followed the swap file's removal (or found none). So a start-up that finds
//     a swap file finds every file it names under its old or its new name.
//  3. No rename is made before the swap file's folder sync: a start-up that finds no swap file
//     finds the old files in place, and the work files are only removed.
// Settling (the start-up and every import, first): with a swap file that names every rename and
// whose named files all exist under their old or new name, the renames are finished (a work file
// already gone was renamed before). Any other swap file (unreadable, naming part of the renames or
// none, a named file under neither name) was not left by an interrupted import: settling refuses
// it, changes nothing and reports kPending (SwapRefusedText). Without a swap file the folder is
// synced and the work files are removed (the old list stays).
#pragma once

inline constexpr const char* kImportWorkName = "QXDIPDN";
inline constexpr const char* kImportTextWorkFile = "QXDIPTN.DAT";
inline constexpr const char* kImportSwapFile = "QXDIPTAU.DAT";

// What settling found.
enum class SwapState {
  kNone,        // nothing left by an import
  kRolledBack,  // work files without a swap file were removed
  kFinished,    // an interrupted swap was finished
  kPending,     // a swap file is left that could not be finished or removed, or was refused
};

#include <string>

// What the user is told when a swap file is left that cannot be finished.
std::string SwapPendingText();

// What the user is told when a swap file is left that settling refuses to finish: it cannot be
// read, does not name every rename, or a file it names exists under neither of its names.
std::string SwapRefusedText();

// Finishes or drops what an interrupted import left (steps 3 and 4, or the removal of the work
// files), or refuses a swap file that does not name a whole swap. Nothing may have the import copy
// open. With kPending, `told` (when given) gets what the user is to be told.
SwapState SettleImportSwap(std::string* told = nullptr);

// Steps 2 to 4 once the work files are complete. True when the new files are in place (a swap file
// that could not be removed is kPending: the next settling removes it). False when the swap file
// could not be written (kRolledBack: nothing changed, the swap file and then the work files are
// removed; kPending when the swap file could not be removed: the next start finishes the swap) or
// a rename failed (kPending: the next start finishes the swap).
bool CommitImportSwap(SwapState* state = nullptr);
