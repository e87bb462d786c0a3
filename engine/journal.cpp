#include "journal.h"

#include "enginebase.h"

bool PlayBackJournal(EngineFile* /*f*/) {
  // Before-images are not written yet, so a journal with content cannot come from this engine.
  // Refuse to open rather than drop changes we cannot undo; the journal file stays as it is.
  SetEngineError(kErrUndoFailed);
  return false;
}
