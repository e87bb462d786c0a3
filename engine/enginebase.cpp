/*
 * Keeps the engine-wide error state, the started flag and the termination step, and runs the
 * checks each public operation makes on entry and exit. EngineStart allocates the page cache and
 * registers EngineExitStep with atexit. EngineStop and that exit step both close the open engine
 * files through CloseAllEngineFiles. EngineEnter clears the error state before checking, so every
 * operation starts from EngineOK true, and EngineLeave only rewrites the error that was left.
 * Allocation goes through EngineAlloc, where a countdown set by SetEngineAllocLimit can make later
 * calls fail.
 */
#include "engine/enginebase.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/pagecache.h"
#include "engine/recfile.h"

bool EngineOK = true;
int32_t EngineError = 0;
int32_t EngineOSError = 0;
uint16_t EngineOSFunction = 0;

namespace {

bool g_started = false;
bool g_exitStepRegistered = false;
bool g_exitStepRan = false;
void (*g_exitRoutine)() = nullptr;
// -1 means no limit. A positive value counts the allocations still allowed, and 0 makes every
// allocation fail.
long g_allocLimit = -1;

// Address used only as a marker; never dereferenced.
char g_noEngineFileMarker;

// The one step of the program's termination chain that belongs to the engine: the layers above
// report and close their objects first, then every engine file still open is closed. Runs once,
// however the program ends.
void EngineExitStep() {
  // Guarded because SetEngineExitRoutine can register this step with atexit more than once.
  if (g_exitStepRan) return;
  g_exitStepRan = true;
  if (g_exitRoutine != nullptr) g_exitRoutine();
  // The exit routine runs even when the engine was never started; only the closing of files needs
  // a started engine.
  if (!g_started) return;
  CloseAllEngineFiles();
}

void RegisterExitStep() {
  // Set only when atexit accepted the step, so a failed registration is tried again by the next
  // successful EngineStart.
  if (!g_exitStepRegistered) g_exitStepRegistered = std::atexit(EngineExitStep) == 0;
}

}  // namespace

EngineFile* const kNoEngineFile = reinterpret_cast<EngineFile*>(&g_noEngineFileMarker);

void ClearEngineError() {
  EngineOK = true;
  EngineError = 0;
  EngineOSError = 0;
  EngineOSFunction = 0;
}

void SetEngineError(int32_t err) {
  EngineOK = false;
  EngineError = err;
}

// Example: EngineError 10140 (0x279C) is stored as Bytes[1..4] = 0x9C, 0x27, 0x00, 0x00. Only the
// low 16 bits of EngineOSError are kept.
SavedEngineError SaveEngineError() {
  SavedEngineError s{};
  s.Bytes[0] = EngineOK ? 1 : 0;
  const uint32_t e = static_cast<uint32_t>(EngineError);
  const uint16_t os = static_cast<uint16_t>(EngineOSError);
  for (int i = 0; i < 4; ++i) s.Bytes[1 + i] = static_cast<uint8_t>(e >> (8 * i));
  s.Bytes[5] = static_cast<uint8_t>(os);
  s.Bytes[6] = static_cast<uint8_t>(os >> 8);
  s.Bytes[7] = static_cast<uint8_t>(EngineOSFunction);
  s.Bytes[8] = static_cast<uint8_t>(EngineOSFunction >> 8);
  return s;
}

void RestoreEngineError(const SavedEngineError& s) {
  EngineOK = s.Bytes[0] != 0;
  uint32_t e = 0;
  for (int i = 0; i < 4; ++i) e |= static_cast<uint32_t>(s.Bytes[1 + i]) << (8 * i);
  EngineError = static_cast<int32_t>(e);
  // The two bytes are combined without sign extension, so the restored EngineOSError lies in
  // 0..65535.
  EngineOSError = static_cast<int32_t>(s.Bytes[5] | (s.Bytes[6] << 8));
  EngineOSFunction = static_cast<uint16_t>(s.Bytes[7] | (s.Bytes[8] << 8));
}

int EngineErrorClassOf(int32_t err) {
  if (err == 0) return 0;
  // The tests run in order: search misses, then the class-2 list, then the undone range. So 10250
  // gives 1, 10065 gives 2, 10003 gives 3, and 10140 falls through to 4.
  if (err == kErrFileNotFound || (err >= kErrSearchMissFirst && err <= kErrSearchMissLast) ||
      err == kErrReorgNoSaved) {
    return 1;
  }
  switch (err) {
    case kErrPathNotFound:
    case kErrReadOnly:
    case kErrForeign10110:
    case kErrForeign10306:
    case kErrForeign10330:
    case kErrForeign10332:
    case kErrForeign10335:
    case kErrForeign10355:
    case kErrForeign10360:
    case kErrForeign10390:
    case kErrIoReadOnly:
    case kErrReorgRename:
      return 2;
    default:
      break;
  }
  if (err >= kErrUndoneFirst && err <= kErrUndoneLast) return 3;
  return 4;
}

int EngineErrorClass() {
  return EngineErrorClassOf(EngineError);
}

int EngineStart(int32_t /*ignored*/, int pageBuffers) {
  if (g_started) {
    SetEngineError(kErrAlreadyStarted);
    return 0;
  }
  ClearEngineError();
  if (pageBuffers < kMinPageBuffers) {
    SetEngineError(kErrTooFewBuffers);
    return 0;
  }
  // The open-file list is emptied before the cache is allocated, so a start after EngineStop
  // begins with no files listed.
  ResetOpenEngineFiles();
  const int got = PageCacheAllocate(pageBuffers);
  if (got < kMinPageBuffers) {
    // A partial allocation is freed again: the engine starts with at least kMinPageBuffers buffers
    // or not at all.
    PageCacheFree();
    SetEngineError(kErrNoPageBuffers);
    return 0;
  }
  g_started = true;
  RegisterExitStep();
  return got;
}

void EngineStop() {
  if (!EngineEnter(kNoEngineFile)) return;
  const int32_t firstError = CloseAllEngineFiles();
  // On a close failure the engine stays started with its page cache. Only the first close error
  // remains, and the OS fields are cleared.
  if (firstError != 0) {
    ClearEngineError();
    SetEngineError(firstError);
    return;
  }
  PageCacheFree();
  g_started = false;
  ClearEngineError();
}

bool EngineStarted() {
  return g_started;
}

// Every call adds the step to the termination chain once more (it still runs only once): the latest
// registration runs first, before the static objects made until then are destroyed, such as an
// error manager that the exit routine reports through.
void SetEngineExitRoutine(void (*routine)()) {
  g_exitRoutine = routine;
  g_exitStepRegistered = std::atexit(EngineExitStep) == 0 || g_exitStepRegistered;
}

bool EngineExiting() {
  return g_exitStepRan;
}

bool EngineEnter(EngineFile* f, EngineAccess access, int keyNr) {
  ClearEngineError();
  if (!g_started) {
    SetEngineError(kErrNotStarted);
    return false;
  }
  if (f == kNoEngineFile) return true;
  // FreeEngineFile zeroes the signature, which lets this check tell a freed engine file from an
  // open one.
  if (f == nullptr || f->Signature != kEngineFileSignature) {
    SetEngineError(kErrBadEngineFile);
    return false;
  }
  if (access == kChangeAccess && f->ReadOnly) {
    SetEngineError(kErrReadOnly);
    return false;
  }
  // A negative keyNr skips this test. 0 is rejected like any number above NumKeys.
  if (keyNr >= 0 && (keyNr < 1 || keyNr > f->NumKeys)) {
    SetEngineError(kErrBadKeyNr);
    return false;
  }
  return true;
}

void EngineLeave(EngineFile* f) {
  if (f == nullptr || f == kNoEngineFile) return;
  // Only the plain I/O error is remapped, so failures on read-only files are reported apart from
  // read-write ones.
  if (EngineError == kErrIo && f->ReadOnly) EngineError = kErrIoReadOnly;
}

void* EngineAlloc(size_t size) {
  if (g_allocLimit == 0) return nullptr;
  // Example: with a limit of 2, two calls succeed and the third and every later call return
  // nullptr.
  if (g_allocLimit > 0) --g_allocLimit;
  // A zero-size request still asks malloc for one byte.
  return std::malloc(size == 0 ? 1 : size);
}

void* EngineAllocZeroed(size_t size) {
  void* p = EngineAlloc(size);
  if (p != nullptr) std::memset(p, 0, size == 0 ? 1 : size);
  return p;
}

void EngineFree(void* p) {
  std::free(p);
}

void SetEngineAllocLimit(long n) {
  g_allocLimit = n;
}

void EngineDelay(uint32_t milliseconds) {
  timespec ts{static_cast<time_t>(milliseconds / 1000),
              static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the time still remaining back into ts, so after a signal the wait resumes
  // with what is left. Any other failure ends the wait.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
