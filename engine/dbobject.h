// The database object: one record file (data file and index file) with a record buffer, keys built
// by an application routine, and a current record. Its public operations add, change and delete a
// record together with all of its keys, position by key, by reference or by bookmark, and give the
// list browser direct access to the index cursors.
//
// Every public operation runs inside the frame (opframe.h): callers test IFDResult afterwards.
// The files are opened on demand by the handle pool (handlepool.h), which may close them again at
// any time; the next operation reopens them unnoticed (only CurrentKeyNr is back to 0).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/keystr.h"
#include "engine/operations.h"

constexpr uint32_t kFileSignature = 0x11915158u;

// Codes of the database object.
enum DbObjectErrorCode : int32_t {
  kErrBookmarkNotFound = 0x303F,
  kErrNoUsedSlot = 0x3045,
  kErrNoSuchName = 0x304C,
  kErrAutoNumberOverflow = 0x6010,
  kErrNoMemKeyDescs = 0x6020,
  kErrNoMemBuffer = 0x6021,
  kErrNoMemVarBuffer = 0x6022,
  kErrKeyUndoFailed = 0x6042,
  kErrAddMarkSet = 0x7011,
  kErrUndoOutOfKeys = 0x7012,
  kErrChangeNoCurrent = 0x7013,
  kErrChangeMarkSet = 0x7014,
  kErrDeleteNoCurrent = 0x7016,
  kErrKeyNrTooHigh = 0x7025,
  kErrAutoFieldOutside = 0x7027,
  kErrMoveKeyNrTooHigh = 0x702A,
  kErrNextPrevNoCurrent = 0x702B,
  kErrBufSizeNotRecLen = 0x702E,
  kErrAutoKeyUndefined = 0x7031,
  kErrAutoKeyMismatch = 0x7036,
  kErrNoKeyProc = 0x7037,
  kErrNameInUse = 0x7038,
  kErrBookmarkOwnerDead = 0x7040,
  kErrVarReadLimitTooSmall = 0x7043,
  kErrVarWriteLenInvalid = 0x7044,
  kErrPhysicalNoCurrent = 0x7046,
  kErrDeleteNotIntact = 0x7050,
  kErrVarRecLenNotBelowBufSize = 0x7052,
  kErrNameEmpty = 0x7059,
};

class IFDFile;

// Where Delete leaves the object: in the index CurrentKeyNr, or in slot order when it is 0.
enum class DeleteThen : uint8_t {
  kStay = 0,  // no current record afterwards
  kLast = 1,
  kFirst = 2,
  kNext = 3,
  kPrevious = 4,
};

// How GotoBookmark looks for a bookmark's record when it is gone: the direction, and whether the
// other direction is tried when the first finds nothing.
enum class BookmarkMode : uint8_t {
  kExact = 0,
  kForwardThenBackward = 1,
  kForward = 2,
  kBackwardThenForward = 3,
  kBackward = 4,
};

struct IFDBookmark {
  uint16_t KeyNr = 0;
  int32_t Ref = 0;
  IFDKeyStr Key;
  IFDFile* Owner = nullptr;
};

using IFDCompareProc = bool (*)(const void* a, const void* b, uint16_t len);
// Visitor of ForEachInSlotOrder: a live record and its reference; false stops the walk.
using IFDRecordVisit = bool (*)(void* context, const uint8_t* record, int32_t ref);

// What IFDFile::Init builds, written with designated initialisers, for example
//   IFDFile::Init(nullptr, {.Name = "ADDR", .FileName = "ADDR", .CreateIfMissing = true,
//                           .RecLen = 120, .KeyCount = 2, .BufSize = 120, .KeyProc = AddrKeys,
//                           .RetryLimit = 32});
struct IFDFileOptions {
  std::string_view Name;      // the object's name (folded; at most kMaxObjectName characters)
  std::string_view FileName;  // the record file pair, without extension
  bool JournalMode = false;
  bool Shared = false;  // accepted and ignored: the engine never shares its files
  bool VarLength = false;
  bool CreateIfMissing = false;
  uint16_t RecLen = 0;
  uint16_t KeyCount = 0;
  void* Buffer = nullptr;  // the record buffer; nullptr: the object allocates and owns one
  uint16_t BufSize = 0;
  IFDKeyProc KeyProc = nullptr;
  uint16_t RetryLimit = 0;
};

class IFDFile : public IFDFileBase {
 public:
  uint32_t Signature = 0;
  IFDFile* Next = nullptr;
  bool CreateIfMissing = false;
  uint16_t CurrentKeyNr = 0;
  IFDKeyStr CurrentKey;
  int32_t CurrentKeyRef = 0;
  bool BufferOwned = false;
  IFDCompareProc CompareProc = nullptr;
  uint16_t RefCount = 0;

  // Construction: self nil allocates the object (freed again when construction fails, nil is then
  // answered). Success is told by IFDResult and IsValidFile. The files are not opened here.
  static IFDFile* Init(IFDFile* self, const IFDFileOptions& options);

  // Virtual operations.
  void Done() override;
  void DisposeKeys() override;
  using IFDFileBase::BuildKey;

  // Description and buffer.
  void DefineKey(uint16_t keyNr, uint16_t keyLen, bool allowDuplicates);
  void DefineAutoNumber(uint16_t keyNr, int32_t* field);
  void ClearRecord();
  int32_t GetCurrentRef();
  void BuildKey(uint16_t keyNr, IFDKeyStr& key);
  void* RecordBuffer();
  void SetAskHandler(uint16_t retryLimit, IFDAskProc askProc);
  void GetAskHandler(uint16_t& retryLimit, IFDAskProc& askProc);
  void SetProgressHandler(IFDProgressProc progressProc);
  void SetVarReadLimit(uint16_t maxLen);
  // Variable-length objects: the length of the record in Buffer for the next Add or Change
  // (4 to BufSize).
  void SetVarWriteLength(uint16_t length);
  void EraseFiles();
  bool IsShared() const { return Shared; }

  // Files and index access.
  void ReadLock();
  void Unlock();
  void EnsureOpen();
  void NextIndexKey(uint16_t keyNr, int32_t& ref, IFDKeyStr& key);
  void PrevIndexKey(uint16_t keyNr, int32_t& ref, IFDKeyStr& key);
  void FindIndexPair(uint16_t keyNr, int32_t& ref, IFDKeyStr& key, int direction);
  int32_t LiveRecordCount();
  void IndexKeyPosition(uint16_t keyNr, uint16_t& pos, uint16_t scale, const IFDKeyStr& key,
                        int32_t ref);
  void IndexKeyAtPosition(uint16_t keyNr, uint16_t pos, uint16_t scale, IFDKeyStr& key,
                          int32_t& ref);
  int32_t IndexKeyCount(uint16_t keyNr);

  // Writing.
  void Add();
  // Adds `count` records (RecLen bytes each, one after another in `records`) as Add would add
  // each in turn: auto numbers are assigned (written into `records`), and a record that Add would
  // refuse (deleted mark set, a key too long, or a key that an index without duplicates already
  // holds) is left out and counted in `refused`. Into a file without records (new, or after
  // EraseFiles) outside journal mode the records are written in large blocks and every index is
  // built from its sorted keys at the end; otherwise Add runs for each record. Fixed-length
  // objects only. No record is current afterwards. IFDResult tells of a failure that stopped the
  // adding; a bulk add that failed leaves the file marked for an index rebuild.
  void AddAll(uint8_t* records, int32_t count, int32_t& refused);
  void Change();
  void Delete(DeleteThen then);

  // Positioning.
  // Hands every live record to `visit` in slot order, reading the data file in large blocks,
  // until `visit` answers false. Fixed-length objects only; `visit` must not call the engine. No
  // record is current afterwards. IFDResult tells of a read failure.
  void ForEachInSlotOrder(IFDRecordVisit visit, void* context);
  void GetRecByRef(int32_t ref);
  void NextRec(uint16_t keyNr);
  void PrevRec(uint16_t keyNr);
  void SearchRec(uint16_t keyNr, const IFDKeyStr& key);
  void FindRec(uint16_t keyNr, const IFDKeyStr& key);
  void FirstRec(uint16_t keyNr);
  void LastRec(uint16_t keyNr);
  void GetBookmark(uint16_t keyNr, IFDBookmark& bookmark);
  void GotoBookmark(IFDBookmark& bookmark, BookmarkMode mode);

 private:
  // Internal steps shared by the operations (they run inside a frame).
  bool SameAsSaved() const;
  void ReadFoundRecord(uint16_t keyNr, int32_t ref, const IFDKeyStr& key);
  bool AssignAutoNumbers();
  bool AddKeysOfNew();
  bool BulkAddPossible();
  void AddEach(uint8_t* records, int32_t count, int32_t& refused);
  void AddAllStep(uint8_t* records, int32_t count, int32_t& refused);
  bool UpdateChangedKeys();
  bool UndoKeyChanges(uint16_t upTo);
  bool DeleteKeysOfCurrent();
  void MoveAfterDelete(DeleteThen then);
  void FirstRecStep(uint16_t keyNr);
  void LastRecStep(uint16_t keyNr);
  void NextPrevRecStep(uint16_t keyNr, bool forward);
  void PhysicalFirst();
  void PhysicalLast();
  void PhysicalNext();
  void PhysicalPrev();
  void GotoKeyedBookmark(const IFDBookmark& bookmark, BookmarkMode mode);
  void GotoPhysicalBookmark(IFDBookmark& bookmark, BookmarkMode mode);
};

// ---- Engine-wide --------------------------------------------------------------------------------

extern IFDFile* FileList;
// Directory put in front of relative file names by Init, with its trailing separator.
extern char DataDir[kMaxFileName + 1];
void SetDataDir(std::string_view dir);

bool IsValidFile(const IFDFile* f);
IFDFile* FindFileByName(std::string_view name);

// Names compare after folding: a..z upper-cased, the code-page-850 umlauts ü ä ö (129, 132, 148)
// become Ü Ä Ö (154, 142, 153).
void FoldName(std::string_view name, IFDName& out);

// Order-preserving five-character key of a 32-bit number, and its inverse.
IFDKeyStr LongToKey(int32_t value);
int32_t KeyToLong(const IFDKeyStr& key);
