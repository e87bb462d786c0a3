// The journal file N.DIA of an engine file opened in journal mode.
//
// Before an operation changes a header or an index page for the first time, a copy of the old
// contents (a before-image) is appended to the journal. When the operation has completed the
// journal is emptied; when it fails, or when an engine file is opened with a journal left by an
// interrupted program, the before-images are written back, which undoes the operation.
//
// The journal's byte layout is described in engine/layout.h ("Journal file").
//
// Invariants (the code that keeps one says so by its number):
//   1. The write-ahead rule: before a header or an index page changes for the first time in an
//      operation, its before-image is appended to the journal, and the journal is flushed before
//      that header or page reaches its file (for pages: pagecache.h, invariant 6).
//   2. A header or page is imaged once per operation, so its entry holds its state from before the
//      operation; a later header entry of the same operation only records a free-chain link.
//   3. When an image could not be written (JournalBroken), none of the operation's changes reach
//      the files: the operation is undone from the journal instead.
//   4. The journal goes back to its one byte only after every change of the operation has reached
//      the files and they were flushed. A longer journal therefore means an unfinished operation,
//      and it is played back when the engine file is opened, before anything else.
#pragma once

#include <cstdint>

struct EngineFile;
struct KeyInfo;
struct PageBuffer;

constexpr int32_t kJournalNoLink = -2;

// Undoes the changes recorded in the journal of `f` (open, longer than one byte) and empties it.
// False with kErrUndoReadOnly (read-only) or kErrUndoFailed (anything else failed).
bool PlayBackJournal(EngineFile* f);

// ---- Writing entries during an operation (journal mode only) ---------------------------------

// Starts an operation on the data file (number 0) or index `number`: nothing is imaged yet, and
// the header as it is now is kept as the before-image.
void JournalBeginOperation(EngineFile* f, int number);
// Appends the header entry (once per operation) with the kept before-image.
bool JournalImageHeader(EngineFile* f, int32_t link);
// Appends the page entry of `b` unless its page was imaged already in this operation, and marks
// the buffer imaged. Called before the page's first change.
bool JournalImagePage(EngineFile* f, PageBuffer* b);
// Index `k` took page `pageNr` for a new page (`reused`: from its free chain). The first
// allocation writes the header entry; a later one from the free chain records the chain link it
// consumed, so that playback can restore every link. The new page itself needs no image.
bool JournalNoteAllocation(EngineFile* f, int k, int32_t pageNr, bool reused);
// A live record's slot is about to be freed: records that its undo makes the slot live again
// (a later header entry whose link, 0, becomes the slot's mark).
bool JournalNoteFreedSlot(EngineFile* f, int32_t ref);
// True when an image could not be written in this operation: its changes cannot reach the files.
bool JournalBroken();
// The end of an index operation in journal mode: on success the journal is written out, the
// changed pages and headers are written and the index file flushed, then the journal emptied; on
// a failure that may have changed pages the journal is played back. Returns the error number to
// report (0 on success).
int32_t JournalFinishIndexOperation(EngineFile* f, int k, bool ok, int32_t undoneError);
// True while entries appended to the journal of `f` are not yet synced: no page may reach the
// index file then, not even a new one (its slot may hold a free-chain link that only the journal
// can give back).
bool JournalUnsynced(const EngineFile* f);
// Writes the journal out and clears the imaged flags of the engine file's buffers. Runs before a
// dirty imaged page may reach the index file.
bool JournalFlush(EngineFile* f);
// The operation completed: the journal goes back to its one byte.
bool JournalEmpty(EngineFile* f);
// The operation failed: plays the journal back. Returns the error number the operation reports:
// `undoneError` when the undo worked, kErrUndoFailed or kErrUndoReadOnly when it did not.
int32_t JournalUndo(EngineFile* f, int32_t undoneError);
