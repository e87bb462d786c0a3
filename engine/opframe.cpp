#include "engine/opframe.h"

#include <cstdlib>
#include <cstring>

#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/engineerrors.h"
#include "engine/handlepool.h"
#include "engine/varrec.h"

int32_t IFDResult = 0;
bool HaltOnSevere = true;
bool TraceOn = false;

namespace {

IFDErrorManager g_defaultManager;

bool g_engineStarted = false;
bool g_inOperation = false;
int g_frameDepth = 0;

constexpr char kDefaultDumpFile[] = "IFDErr.Dmp";

bool AnswerNo(std::string_view /*name*/, uint8_t /*situation*/) {
  return false;
}

void NoTrace(uint8_t /*event*/, IFDFile* /*object*/) {}

// When this unit starts, the exit routine joins the program's termination chain, ahead of the
// core's own closing of its files.
bool StartUnit() {
  SetEngineExitRoutine(EngineExitRoutine);
  return true;
}

// Whether the object of an entry is checked, and with which step, by the range of the code.
int CheckStepFor(uint16_t code) {
  if (code < 0x1000) return 0;
  if (code < 0x2000) return 2;
  if (code < 0x3000) return 3;
  if (code < 0x4000) return 4;
  return 5;
}

void Enter(IFDFile* object, uint16_t code) {
  IFDErrorManager& m = *ErrorManager;
  m.SubLocation = 0;
  m.Location = code;
  m.Clear();
  IFDResult = 0;
  ClearEngineError();
  m.InitialObject = object;
  if (TraceOn) m.Trace(0, object);
}

}  // namespace

IFDErrorManager* ErrorManager = &g_defaultManager;
IFDAskProc DefaultAskProc = AnswerNo;

namespace {
const bool g_unitStarted = StartUnit();
}

// ---- Error manager ------------------------------------------------------------------------------

void IFDErrorManager::Init() {
  Clear();
  IndexSuspect = false;
  InitialObject = nullptr;
  Location = 0;
  SubLocation = 0;
  TraceProc = NoTrace;
  std::memcpy(DumpFileName, kDefaultDumpFile, sizeof kDefaultDumpFile);
}

void IFDErrorManager::Clear() {
  Count = 0;
  for (IFDErrorEntry& e : Entries) e = IFDErrorEntry{};
}

void IFDErrorManager::Trace(uint8_t event, IFDFile* object) {
  if (inTrace_) {
    RecordError(object, kErrTraceRecursion, 1);
    TraceOn = false;
    return;
  }
  inTrace_ = true;
  if (TraceProc != nullptr) TraceProc(event, object);
  inTrace_ = false;
}

void PushError(IFDFile* object, int32_t cls, int32_t code, uint16_t keyNr, int32_t ref,
               int32_t step) {
  IFDErrorManager& m = *ErrorManager;
  if (m.Count < kMaxErrorEntries) ++m.Count;
  IFDErrorEntry& e = m.Entries[m.Count - 1];
  e.Class = cls == -1 ? ErrorClassOf(code) : cls;
  e.Code = code;
  e.KeyNr = keyNr;
  e.Ref = ref;
  e.Location = m.Location;
  e.SubLocation = m.SubLocation;
  e.Step = step;
  e.Flag = 0;
  e.OSError = static_cast<uint16_t>(EngineOSError);
  e.OSFunction = EngineOSFunction;
  e.Object = object;
  if (e.Class > IFDResult) IFDResult = e.Class;
}

void RecordError(IFDFile* object, int32_t code, int32_t step, uint16_t keyNr, int32_t ref) {
  PushError(object, -1, code, keyNr, ref, step);
}

void RecordEngineError(IFDFile* object, int32_t step, uint16_t keyNr, int32_t ref) {
  PushError(object, -1, EngineError, keyNr, ref, step);
}

void SetSubLocation(uint16_t subLocation) {
  ErrorManager->SubLocation = subLocation;
}

int WorstEntry() {
  const IFDErrorManager& m = *ErrorManager;
  int worst = 0;
  for (int i = 1; i <= m.Count; ++i) {
    const int32_t cls = m.Entries[i - 1].Class;
    if (cls > 0 && (worst == 0 || cls > m.Entries[worst - 1].Class)) worst = i;
  }
  return worst;
}

void GetEntry(int index, IFDErrorEntry& entry) {
  const IFDErrorManager& m = *ErrorManager;
  entry = index >= 1 && index <= m.Count ? m.Entries[index - 1] : IFDErrorEntry{};
}

namespace {

// True when the last call of a walk failed with class 1 and error `code`.
bool EndedWith(int32_t code) {
  if (IFDResult != 1) return false;
  IFDErrorEntry entry;
  GetEntry(WorstEntry(), entry);
  return entry.Code == code;
}

}  // namespace

bool WalkEndedNormally(bool firstStep) {
  return EndedWith(kErrEndOfIndex) || (firstStep && EndedWith(kErrStartOfIndex));
}

void SetDumpFileName(std::string_view name) {
  const size_t n = name.size() > kMaxFileName ? kMaxFileName : name.size();
  if (n > 0) std::memcpy(ErrorManager->DumpFileName, name.data(), n);
  ErrorManager->DumpFileName[n] = '\0';
}

// ---- Frame --------------------------------------------------------------------------------------

// A call made while another operation runs is refused without touching the running operation's
// state: its failures stay readable (for instance by the Report that runs while a severe failure
// ends the program), and the refusal is added to them.
bool FrameEnter(IFDFile* object, uint16_t code) {
  ++g_frameDepth;
  if (g_inOperation) {
    RecordError(object, kErrReentered, 1);
    return false;
  }
  Enter(object, code);
  g_inOperation = true;
  const int checkStep = CheckStepFor(code);
  if (checkStep == 0) return true;
  if (!g_engineStarted) {
    RecordError(object, kErrEngineNotStarted, 1);
  } else if (!IsValidFile(object)) {
    RecordError(object, kErrObjectNotAlive, checkStep);
  } else if (code >= 0x2000) {
    SetSubLocation(192);
    EnsureOpen(object);
    SetSubLocation(0);
  }
  return IFDResult == 0;
}

bool FrameEnterEngine(uint16_t code) {
  ++g_frameDepth;
  if (g_inOperation) {
    RecordError(nullptr, kErrReentered, 2);
    return false;
  }
  Enter(nullptr, code);
  g_inOperation = true;
  if (!g_engineStarted && code != kOpInitEngine) RecordError(nullptr, kErrEngineNotStarted, 1);
  return IFDResult == 0;
}

void FrameExit() {
  IFDErrorManager& m = *ErrorManager;
  if (TraceOn && g_frameDepth == 1) m.Trace(1, m.InitialObject);
  // A severe failure ends the program here, with the operation still marked as running: whatever
  // Report does cannot re-enter the engine. Once the program is ending, it ends only once.
  if (IFDResult > 2 && HaltOnSevere && !EngineExiting()) std::exit(kSevereFailureExitCode);
  // A call refused as re-entrant leaves the running operation marked as running.
  if (--g_frameDepth > 0) return;
  g_frameDepth = 0;
  m.InitialObject = nullptr;
  m.Location = 0;
  g_inOperation = false;
}

bool EngineBusy() {
  return g_inOperation;
}

bool EngineIsStarted() {
  return g_engineStarted;
}

void SetDefaultAskProc(IFDAskProc askProc) {
  DefaultAskProc = askProc;
}

// ---- Engine start and stop ----------------------------------------------------------------------

namespace {

void StartEngine(uint16_t a, uint16_t pageBuffers, uint16_t handleSlots) {
  if (g_engineStarted) return RecordError(nullptr, kErrEngineStartedTwice, 1);
  if (EngineVersion() != "05.53") return RecordError(nullptr, kErrWrongVersion, 2);
  if (handleSlots <= 6) return RecordError(nullptr, kErrTooFewHandleSlots, 3);
  if (EngineStart(a, pageBuffers) == 0) return RecordError(nullptr, kErrCoreStart, 6);
  if (!BuildHandleRing(handleSlots)) {
    RecordError(nullptr, kErrNoHandleRing, 7);
    EngineStop();
    return;
  }
  SetDumpFileName(kDefaultDumpFile);
  g_engineStarted = true;
  // The exit routine must run before the application's error manager, made before this start, is
  // destroyed at the end of the program.
  SetEngineExitRoutine(EngineExitRoutine);
}

}  // namespace

void InitEngine(uint16_t a, uint16_t pageBuffers, uint16_t handleSlots) {
  if (FrameEnterEngine(kOpInitEngine)) {
    SetSubLocation(191);
    StartEngine(a, pageBuffers, handleSlots);
  }
  FrameExit();
}

void ExitEngine() {
  if (FrameEnterEngine(kOpExitEngine)) {
    if (FileList != nullptr) {
      RecordError(FileList, kErrObjectsAlive, 1);
    } else {
      g_engineStarted = false;
      FreeHandleRing();
      FreeSectionBuffer();
      EngineStop();
      if (!EngineOK) RecordEngineError(nullptr, 2);
    }
  }
  FrameExit();
}

// ---- Program termination ------------------------------------------------------------------------

void EngineExitRoutine() {
  ErrorManager->Report(true, true);
  for (IFDFile* f = FileList; f != nullptr; f = f->Next) {
    if (f->OpenFile != nullptr) f->IFDFileBase::CloseFiles();
  }
}
