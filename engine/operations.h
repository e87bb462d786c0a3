// Operations layer: the lower half of the database object. IFDFileBase describes one record file
// (logical name, file name, record length, keys, buffers) and keeps its current-record state. Each
// operation wraps one core call in a retry loop and answers an error class; a few combine core
// calls (read into the work buffer and take it as the current record, add / write back / delete the
// current record, open and check the files against the description, create and rebuild them).
//
// The layer never talks to the user: a conflict that may go away is retried through the virtual
// Retry, which waits a short random time and, once the budget is spent, asks AskProc.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/keystr.h"
#include "engine/recfile.h"

constexpr char kEngineVersion[] = "05.53";
constexpr int kMaxObjectName = 40;
constexpr uint16_t kRetryForever = 65535;  // RetryLimit: never count, never ask
constexpr uint16_t kNoVarReadLimit = 65520;

// Codes of the object layer: the top hexadecimal digit minus 2 is the class.
enum ObjectErrorCode : int32_t {
  kErrRecordDeleted = 0x3001,
  kErrNoKeyPrefix = 0x3004,
  kErrFilesMismatchNotClosed = 0x600E,
  kErrRecLenMismatch = 0x600F,
  kErrKeysMismatch = 0x604D,
  kErrNoFileName = 0x7005,
  kErrNoKeyDescs = 0x7006,
  kErrNoBuffer = 0x7007,
  kErrNoWorkBuffer = 0x7008,
  kErrNoSavedCopy = 0x7009,
  kErrRecLenTooShort = 0x700A,
  kErrKeyCountTooHigh = 0x700B,
  kErrKeyLenTooHigh = 0x700D,
  kErrKeyNotDefined = 0x7026,
  kErrKeyLenZero = 0x702D,
  kErrNoVarWriteLen = 0x7047,
};

// Application routines.
using IFDKeyProc = IFDKeyStr (*)(const void* record, uint16_t keyNr);
using IFDAskProc = bool (*)(std::string_view name, uint8_t situation);
// Phase 0 start, 1 progress, 2 end. During the rebuild A is the key number (0 while the data file
// is compacted), B the records read, C the records written or keys added, D the record length.
using IFDProgressProc = void (*)(std::string_view name, uint8_t phase, uint16_t a, int32_t b,
                                 int32_t c, int32_t d, uint16_t e);

struct IFDKeyDesc {
  bool Defined = false;
  uint8_t KeyLen = 0;
  bool AllowDuplicates = false;
  int32_t* AutoNumberField = nullptr;  // inside Buffer, for a serial-number key
  int32_t AutoStart = 1;
  int32_t AutoStep = 1;
};

// A short string of at most 40 characters (the object's logical name).
struct IFDName {
  uint8_t Len = 0;
  char Chars[kMaxObjectName] = {};
  std::string_view View() const { return {Chars, Len}; }
  void Assign(std::string_view s);
};

// ---- Layer-wide state ---------------------------------------------------------------------------

extern uint16_t RetryCount;
extern int32_t RetryDelayBase;  // milliseconds

// The wait and the random source of the retry loop. Real by default; tests replace them so that a
// retry costs no time (nullptr restores the default).
using RetrySleepProc = void (*)(uint32_t milliseconds);
using RetryRandomProc = uint32_t (*)(uint32_t n);  // uniform on 0 .. n - 1
void SetRetrySleep(RetrySleepProc proc);
void SetRetryRandom(RetryRandomProc proc);

// Sleeps a random time; the shorter range once more than half of the budget is spent (Percent < 0).
void RetryDelay(int32_t percent);

std::string_view EngineVersion();

// Class of the current EngineError, of a given code, and the code as shown to the user.
int ErrorClass();
int ErrorClassOf(int32_t code);
int32_t ErrorNumber(int32_t code);

// ---- The record file object, lower half ---------------------------------------------------------

class IFDFileBase {
 public:
  EngineFile* OpenFile = nullptr;
  char FileName[kMaxFileName + 1] = {};
  IFDName Name;
  bool JournalMode = false;
  bool Shared = false;
  bool ReadOnly = false;
  bool ForceReadOnly = false;
  bool VarLength = false;
  uint16_t RecLen = 0;
  uint16_t KeyCount = 0;
  IFDKeyDesc* Keys = nullptr;  // KeyCount entries; key k is Keys[k - 1] (see Key())
  uint8_t* Buffer = nullptr;
  uint8_t* WorkBuffer = nullptr;
  uint8_t* SavedCopy = nullptr;
  uint16_t BufSize = 0;
  int32_t CurrentRef = -1;
  int32_t ReadRef = -1;
  int32_t SavedRef = -1;
  uint16_t VarReadLimit = kNoVarReadLimit;
  uint16_t VarWriteLen = 0;
  uint16_t VarLenBuffer = 0;
  uint16_t VarLenRead = 0;
  uint16_t VarLenSaved = 0;
  IFDAskProc AskProc = nullptr;
  IFDKeyProc KeyProc = nullptr;
  IFDProgressProc ProgressProc = nullptr;
  uint16_t RetryLimit = 32;

  IFDFileBase() = default;
  IFDFileBase(const IFDFileBase&) = delete;
  IFDFileBase& operator=(const IFDFileBase&) = delete;
  virtual ~IFDFileBase() = default;

  // Virtual operations, in the order of the object's table.
  virtual void Done() {}
  virtual bool Retry();
  virtual void BuildKey(const void* rec, uint16_t keyNr, IFDKeyStr& key);
  virtual void RebuildIndex();
  virtual void DisposeKeys() {}

  IFDKeyDesc& Key(uint16_t keyNr) { return Keys[keyNr - 1]; }

  // Wrapped core operations; each answers the error class.
  int SlotCount(int32_t& n);
  int LiveRecordCount(int32_t& n);
  int IndexKeyCount(int32_t& n, uint16_t keyNr);
  int FindIndexKey(uint16_t keyNr, int32_t& ref, const IFDKeyStr& key);
  int SeekIndexKey(uint16_t keyNr, int32_t& ref, IFDKeyStr& key);
  int FindIndexPair(uint16_t keyNr, int32_t& ref, IFDKeyStr& key, int direction);
  int SeekIndexPair(uint16_t keyNr, int32_t& ref, IFDKeyStr& key);
  int NextIndexKey(uint16_t keyNr, int32_t& ref, IFDKeyStr& key);
  int PrevIndexKey(uint16_t keyNr, int32_t& ref, IFDKeyStr& key);
  int ResetCursor(uint16_t keyNr);
  int InsertIndexKey(uint16_t keyNr, int32_t ref, const IFDKeyStr& key);
  int RemoveIndexKey(uint16_t keyNr, int32_t ref, const IFDKeyStr& key);
  int IndexPairExists(uint16_t keyNr, int32_t ref, const IFDKeyStr& key, bool& found);
  int IndexKeyPosition(uint16_t keyNr, uint16_t& pos, uint16_t scale, const IFDKeyStr& key,
                       int32_t ref);
  int IndexKeyAtPosition(uint16_t keyNr, uint16_t pos, uint16_t scale, IFDKeyStr& key,
                         int32_t& ref);
  int Flush();
  int CloseFiles();
  int EraseFiles();

  // Lock family: the engine runs unshared, so these only check the engine file.
  int LockFile();
  int UnlockFile();
  int ReadLockFile();
  int LockRec(int32_t ref);
  int UnlockRec(int32_t ref);
  bool FileLockState(bool test);
  bool ReadLockState(bool test);

  // Composite operations.
  int ReadRecord(int32_t ref);
  int GetRecord(int32_t ref);
  int AddRecord();
  int PutRecord();
  int DeleteRecord();
  int DeleteCurrentRec();
  int AddKeyOfCurrent(uint16_t keyNr);
  int DeleteKeyOfCurrent(uint16_t keyNr);
  int KeyPrefixExists(uint16_t keyNr, const IFDKeyStr& key, bool& found);
  int32_t ReadRecordMark(int32_t ref, int32_t& mark);
  bool SlotInUse(int32_t ref);
  bool NextUsedSlot(int32_t& ref);
  bool PrevUsedSlot(int32_t& ref);
  void TakeReadRecord();
  void TakeWrittenRecord();
  void ResetVarLengths();
  // Variable-length files: the length of the record in Buffer that the next AddRecord or PutRecord
  // writes. Reset to 0 (not set) after every write.
  void SetVarWriteLen(uint16_t length) { VarWriteLen = length; }
  int32_t CheckDescription();
  int OpenFiles();
  int CreateFiles();

 private:
  template <typename Fixed, typename Var>
  int StoreRecord(Fixed fixed, Var var);
  void KeyPairs(KeyDescription* out);
  int OpenFilesChecked();
};
