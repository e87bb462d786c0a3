// The journal file N.DIA: before-images of everything a change touches, so that an interrupted
// change can be undone when the engine file is opened again.
#pragma once

struct EngineFile;

// Undoes the changes recorded in the journal file of `f` (open, longer than one byte) and empties
// it. False with the error state set when that fails.
bool PlayBackJournal(EngineFile* f);
