// Engine base: the global error state, error classes, engine start and stop, the entry and exit
// checks shared by every public engine operation, and the engine's allocator.
//
// The engine never throws. Each operation clears the error state on entry and leaves EngineOK /
// EngineError describing its outcome; the operating-system side of the first failing file
// primitive is kept in EngineOSError / EngineOSFunction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "engine/engineerrors.h"

struct EngineFile;

// ---- Global error state -------------------------------------------------------------------------

extern bool EngineOK;
extern int32_t EngineError;
extern int32_t EngineOSError;      // OS error of the first failing primitive since the last clear
extern uint16_t EngineOSFunction;  // code of that primitive (fileio.h)

void ClearEngineError();

// Sets EngineOK false and EngineError = err (the OS fields are left as they are).
void SetEngineError(int32_t err);

// The error state as one 9-byte value: EngineOK (1 byte), EngineError (4 bytes, little-endian),
// the low 16 bits of EngineOSError, EngineOSFunction (2 bytes).
struct SavedEngineError {
  uint8_t Bytes[9];
};
SavedEngineError SaveEngineError();
void RestoreEngineError(const SavedEngineError& saved);

// Class of an error number: 0 none, 1 search ended without a hit, 2 file not accessible at the
// moment, 3 failed and undone, 4 everything else.
int EngineErrorClassOf(int32_t err);
int EngineErrorClass();

// ---- Start and stop -----------------------------------------------------------------------------

constexpr int kMinPageBuffers = 8;

// Starts the engine with up to `pageBuffers` page buffers. Returns the number obtained, 0 on
// failure (kErrAlreadyStarted; kErrTooFewBuffers when fewer than 8 are asked for;
// kErrNoPageBuffers when fewer than 8 could be allocated).
int EngineStart(int32_t ignored, int pageBuffers);

// Closes every open engine file, frees the page cache and marks the engine stopped. When a file
// cannot be closed the engine stays started and the first error is reported.
void EngineStop();

bool EngineStarted();

// The program's termination runs the engine's exit step once: first `routine` (the layer above
// reports and closes its objects), then every engine file still open is closed. Calling this again
// moves the step ahead of the static objects constructed since.
void SetEngineExitRoutine(void (*routine)());
// True once the exit step has begun: the program is ending.
bool EngineExiting();

// ---- Entry and exit checks ----------------------------------------------------------------------

// Operations that concern no engine file pass this in place of one.
extern EngineFile* const kNoEngineFile;

enum EngineAccess : uint8_t { kReadAccess = 0, kChangeAccess = 1 };

// The checks every public operation runs before its own work: clears the error state, then
// kErrNotStarted when the engine is not started, kErrBadEngineFile for a nil or closed engine file,
// kErrReadOnly for a change to a read-only file, kErrBadKeyNr for a key number outside 1..NumKeys
// (pass keyNr < 0 when the operation takes no key number). Returns true when the operation may go
// on.
bool EngineEnter(EngineFile* f, EngineAccess access = kReadAccess, int keyNr = -1);

// The exit check: kErrIo on a read-only engine file becomes kErrIoReadOnly.
void EngineLeave(EngineFile* f);

// ---- Memory
// ---------------------------------------------------------------------------------------

// All engine memory comes from here. A failed allocation returns nullptr, never throws; the caller
// reports the error number of its situation.
void* EngineAlloc(size_t size);
void* EngineAllocZeroed(size_t size);
void EngineFree(void* p);

// Objects on engine memory: nullptr on shortage. Arrays are value-initialised.
template <typename T>
T* EngineNew() {
  void* p = EngineAlloc(sizeof(T));
  return p == nullptr ? nullptr : new (p) T();
}
template <typename T>
void EngineDelete(T* p) {
  if (p == nullptr) return;
  p->~T();
  EngineFree(p);
}
template <typename T>
T* EngineNewArray(size_t n) {
  T* p = static_cast<T*>(EngineAlloc(sizeof(T) * n));
  if (p == nullptr) return nullptr;
  for (size_t i = 0; i < n; ++i) new (p + i) T();
  return p;
}
// For trivially destructible element types only.
template <typename T>
void EngineDeleteArray(T* p) {
  static_assert(std::is_trivially_destructible_v<T>);
  EngineFree(p);
}

// Fault injection for tests: after `n` more successful allocations every allocation fails
// (n < 0 switches the limit off).
void SetEngineAllocLimit(long n);

// ---- Delay
// ----------------------------------------------------------------------------------------

void EngineDelay(uint32_t milliseconds);
