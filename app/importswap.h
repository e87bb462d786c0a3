// The import's commit: the new import copy and its text file are built under work names and put
// in place together, so that a program killed at any point of an import leaves, after the next
// start, either the whole old list with its texts or the whole new list with its texts.
//
// The protocol (file names in the program folder):
//  1. The new import copy is built as QXDIPDN (QXDIPDN.DAT, QXDIPDN.IX), closed (which syncs it),
//     and the new texts are written to QXDIPTN.DAT (synced, with its folder).
//  2. The swap file QXDIPTAU.DAT is written and synced with its folder: from then on the new list
//     counts. It names the renames, one "FROM TO" line each.
//  3. QXDIPDT.DIA (a journal of the old copy) is removed, QXDIPDN.IX, QXDIPDN.DAT and QXDIPTN.DAT
//     are renamed to QXDIPDT.IX, QXDIPDT.DAT and QXDIPT.DAT, and the folder is synced.
//  4. The swap file is removed and the folder synced.
// The start-up and every import settle what an interrupted import left first: with a swap file
// the renames are finished (a work file already gone was renamed before), without one the work
// files are removed (the old list stays).
#pragma once

inline constexpr const char* kImportWorkName = "QXDIPDN";
inline constexpr const char* kImportTextWorkFile = "QXDIPTN.DAT";
inline constexpr const char* kImportSwapFile = "QXDIPTAU.DAT";

// What settling found.
enum class SwapState {
  kNone,        // nothing left by an import
  kRolledBack,  // work files without a swap file were removed
  kFinished,    // an interrupted swap was finished
  kPending,     // a swap file is left that could not be finished or removed
};

#include <string>

// What the user is told when a swap file is left that cannot be finished.
std::string SwapPendingText();

// What the user is told when a swap file is left that settling refuses to finish: it cannot be
// read, does not name every rename, or a file it names exists under neither of its names.
std::string SwapRefusedText();

// Finishes or drops what an interrupted import left (steps 3 and 4, or the removal of the work
// files). Nothing may have the import copy open.
SwapState SettleImportSwap();

// Steps 2 to 4 once the work files are complete. True when the new files are in place (a swap file
// that could not be removed is kPending: the next settling removes it). False when the swap file
// could not be written (kRolledBack: nothing changed, the work files are removed) or a rename
// failed (kPending: the next start finishes the swap).
bool CommitImportSwap(SwapState* state = nullptr);
