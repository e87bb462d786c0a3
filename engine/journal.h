// The journal file N.DIA of an engine file opened in journal mode.
//
// Before an operation changes a header or an index page for the first time, a copy of the old
// contents (a before-image) is appended to the journal. When the operation has completed the
// journal is emptied; when it fails, or when an engine file is opened with a journal left by an
// interrupted program, the before-images are written back, which undoes the operation.
//
// Layout: one byte without meaning, then the entries in the order they were written. An empty
// journal is exactly one byte long. Entries (told apart by their first 16-bit value):
//   header entry, 36 bytes: 1000 (u16), number (u16: 0 = data file, k = index k), the header before
//     the operation (28 bytes; IndexHeader layout, or for the data file FirstFree, NumFree,
//     NumRecs, RecLen, NumKeys as int32 and 8 more bytes), Link (i32: the new head of the free
//     chain when the operation took a slot from it, else -2)
//   page entry: the page's stored form with bytes 2..3 (low half of LeftChild) replaced by the
//   index
//     number, then the page number (i32) and LeftChild (i32); its first value is ItemCount, 1..62
//   2000 ends the entries.
#pragma once

#include <cstdint>

struct EngineFile;
struct KeyInfo;
struct PageBuffer;

constexpr int32_t kJournalNoLink = -2;

// Undoes the changes recorded in the journal of `f` (open, longer than one byte) and empties it.
// False with 10430 (read-only) or 10180 (anything else failed).
bool PlayBackJournal(EngineFile* f);

// ---- Writing entries during an operation (journal mode only) ---------------------------------

// Starts an operation: nothing is imaged yet.
void JournalBeginOperation();
// Appends a header entry for the data file (number 0) or index `number`, holding `before`.
bool JournalImageHeader(EngineFile* f, int number, const KeyInfo& before, int32_t link);
// Appends the page entry of `b` unless its page was imaged already in this operation, and marks
// the buffer imaged. Call it before the page's first change.
bool JournalImagePage(EngineFile* f, PageBuffer* b);
// A page just allocated needs no image (the header image frees it again); remember it as imaged.
bool JournalNoteNewPage(EngineFile* f, int32_t pageNr);
// Writes the journal out and clears the imaged flags of the engine file's buffers. Runs before a
// dirty imaged page may reach the index file.
bool JournalFlush(EngineFile* f);
// The operation completed: the journal goes back to its one byte.
bool JournalEmpty(EngineFile* f);
// The operation failed: plays the journal back. Returns the error number the operation reports:
// `undoneError` when the undo worked, 10180 or 10430 when it did not.
int32_t JournalUndo(EngineFile* f, int32_t undoneError);
