// The frame around every public engine operation, the error manager, and starting and stopping the
// engine.
//
// A failure never comes back as a return code: it becomes an error entry in the error manager, and
// IFDResult holds the worst class recorded during the current call. Classes 1 and 2 come back to
// the caller; a class above 2 ends the program at the end of the operation (HaltOnSevere), through
// the normal exit path, where the exit routine lets the manager Report and closes the files.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/fileio.h"
#include "engine/operations.h"

class IFDFile;

// Exit code of a program ended by a severe engine failure.
constexpr int kSevereFailureExitCode = 3;

constexpr int kMaxErrorEntries = 4;

// Codes of the frame and of the engine start.
enum FrameErrorCode : int32_t {
  kErrCoreStart = 0x601C,
  kErrNoHandleRing = 0x601D,
  kErrObjectNotAlive = 0x601F,
  kErrEngineNotStarted = 0x7003,
  kErrTooFewHandleSlots = 0x701A,
  kErrObjectsAlive = 0x7034,
  kErrWrongVersion = 0x7035,
  kErrEngineStartedTwice = 0x7048,
  kErrTraceRecursion = 0x7058,
  kErrReentered = 0x7062,
};

// Operation codes of the engine-wide operations.
enum EngineOpCode : uint16_t {
  kOpInitEngine = '&',
  kOpExitEngine = '`',
  kOpCloseAllFiles = 'D',
  kOpFindFileByName = 'e',
  kOpConstruct = 39,
};

struct IFDErrorEntry {
  int32_t Class = 0;
  int32_t Code = 0;
  uint16_t KeyNr = 0;
  int32_t Ref = 0;
  uint16_t Location = 0;
  uint16_t SubLocation = 0;
  int32_t Step = 0;
  uint8_t Flag = 0;
  uint16_t OSError = 0;
  uint16_t OSFunction = 0;
  IFDFile* Object = nullptr;
};

using IFDTraceProc = void (*)(uint8_t event, IFDFile* object);

class IFDErrorManager {
 public:
  uint8_t Count = 0;
  IFDErrorEntry Entries[kMaxErrorEntries];
  bool IndexSuspect = false;
  IFDFile* InitialObject = nullptr;
  char DumpFileName[kMaxFileName + 1] = {};
  uint16_t Location = 0;
  uint16_t SubLocation = 0;
  IFDTraceProc TraceProc = nullptr;

  IFDErrorManager() { Init(); }
  IFDErrorManager(const IFDErrorManager&) = delete;
  IFDErrorManager& operator=(const IFDErrorManager&) = delete;
  virtual ~IFDErrorManager() = default;

  void Init();
  virtual void Done() {}

  virtual void Trace(uint8_t event, IFDFile* object);
  // Called once by the exit routine at the end of the program (default in enginedump.cpp).
  virtual void Report(bool toScreen, bool toFile);

  void Clear();

 private:
  bool inTrace_ = false;
};

// ---- Engine-wide state --------------------------------------------------------------------------

extern int32_t IFDResult;
extern IFDErrorManager* ErrorManager;
extern bool HaltOnSevere;
extern IFDAskProc DefaultAskProc;
// Tracing starts switched off and no operation switches it on.
extern bool TraceOn;

// ---- Engine-wide operations ---------------------------------------------------------------------

void InitEngine(uint16_t a, uint16_t pageBuffers, uint16_t handleSlots);
void ExitEngine();
// Closes every open record file (CloseAllFilesStep of the handle pool, inside the frame).
void CloseAllFiles();
void SetDefaultAskProc(IFDAskProc askProc);
bool EngineBusy();
bool EngineIsStarted();
int WorstEntry();
void GetEntry(int index, IFDErrorEntry& entry);
// True when a walk (FirstRec, then NextRec until a failure) ended at the end of the index and not
// on a failure; `firstStep` tells that the failing call was FirstRec (an empty index ends at its
// start).
bool WalkEndedNormally(bool firstStep);
void SetDumpFileName(std::string_view name);

// Records one failure: class -1 derives the class from the code.
void PushError(IFDFile* object, int32_t cls, int32_t code, uint16_t keyNr, int32_t ref,
               int32_t step);
// Shorthands: the code given, or the current EngineError; class derived from the code.
void RecordError(IFDFile* object, int32_t code, int32_t step, uint16_t keyNr = 0, int32_t ref = 0);
void RecordEngineError(IFDFile* object, int32_t step, uint16_t keyNr = 0, int32_t ref = 0);
// The internal step now running (shown in dumps).
void SetSubLocation(uint16_t subLocation);

// ---- The frame ----------------------------------------------------------------------------------

// Entry of an object operation: clears the state, guards against re-entrance, checks the object
// and, for codes from 0x2000 on, has its files opened. True when the operation proper may run.
bool FrameEnter(IFDFile* object, uint16_t code);
// Entry of an engine-wide operation.
bool FrameEnterEngine(uint16_t code);
// Exit: ends the program on a severe failure, else leaves the operation.
void FrameExit();

// The exit routine that the program's termination runs once: Report, then close every object.
void EngineExitRoutine();
