// The list browser's data side: a window of rows over one index of a database object, moved
// through that index in key order. Only the keys around the window and the records of the rows
// that come into view are read, so paging costs the same on a hundred entries as on a million.
//
// The browser knows nothing about grids or windows. Its owner (the list panel) is passed to every
// operation that can build rows and turns a row's record into the row's text.
//
// Results follow IFDResult: 0 success, 1 end of index / entry not there, above 1 a real error
// class. Every window operation sets Valid to (result = 0); a window that is not Valid is refreshed
// before the next scroll.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/dbobject.h"
#include "engine/keystr.h"
#include "engine/shortstr.h"

// Raised when the browser (or the panel around it) cannot be built.
class EConstructorInvalid : public std::runtime_error {
 public:
  explicit EConstructorInvalid(const std::string& message) : std::runtime_error(message) {}
};

constexpr char kMsgDatabaseNotOpened[] =
    "Datenbank kann nicht ge\xF6"
    "ffnet werden!";
constexpr char kMsgAllocationFailed[] = "Speicherallocierung fehlgeschlagen!";
// Told when the record under the cursor cannot be read for an action on it.
constexpr char kMsgRecordNotRead[] = "Datensatz konnte nicht gelesen werden";
constexpr char kUnreadableRowText[] = " ***** Datensatz nicht lesbar *****";

// Status values of a row.
constexpr int32_t kRowReadable = 0;
constexpr int32_t kRowUnreadable = -1;
constexpr int32_t kRowDoNotRead = -10;  // this value or below: the record is never read

// One row of the window. Lines has LinesPerRow entries; Line(1) holds the columns, ";"-separated.
struct RowRec {
  IFDKeyStr Key;
  int32_t Ref = 0;  // 0 = empty row
  int32_t Status = kRowReadable;
  uint16_t LinesPerRow = 0;
  ShortStr* Lines = nullptr;

  ShortStr& Line(int i) { return Lines[i - 1]; }
  void ClearLines();
  void ClearEntry();  // key, reference and status
  void ClearAll();    // entry and text
  void TakeEntry(const RowRec& from);
  void CopyWhole(const RowRec& from);
};

// The row hooks that the owner of a browser provides.
class TKBrowserOwner {
 public:
  virtual ~TKBrowserOwner() = default;
  // Row filter: an entry with Accept turned False is skipped. A non-zero result ends the walk.
  virtual int AcceptRow(RowRec& rr, bool& accept);
  // Called before rows are built; a non-zero result skips the building.
  virtual int BeforeBuildRows();
  // Called when building rows ended with a non-zero result.
  virtual void BuildRowsFailed();
  // Writes the row's text. The default marks a row whose record could not be read and answers 1
  // for it; a readable row is left as it is.
  virtual int BuildRow(RowRec& rr);
};

// The question routine installed while row records are read: access conflicts (situations 1 to 3)
// are answered "no" at once, everything else goes to the routine that was installed before.
bool BrowserAskProc(std::string_view fileName, uint8_t situation);

class TKBrowser {
 public:
  // Create: raises EConstructorInvalid when the files cannot be opened or memory runs out.
  TKBrowser(IFDFile* db, uint16_t keyNr, std::string_view lowKey, std::string_view highKey,
            bool keepPosition, uint16_t maxRows, uint16_t linesPerRow);
  virtual ~TKBrowser();  // Destroy
  TKBrowser(const TKBrowser&) = delete;
  TKBrowser& operator=(const TKBrowser&) = delete;

  IFDFile* DB = nullptr;
  uint16_t KeyNr = 0;
  IFDKeyStr LowKey;   // empty = no lower bound; otherwise a prefix bound
  IFDKeyStr HighKey;  // empty = no upper bound; otherwise a prefix bound
  uint16_t MaxRows = 0;
  uint16_t LinesPerRow = 0;
  bool KeepPosition = false;
  IFDBookmark SavedPos;
  bool Shared = false;
  uint16_t VarReadLimit = kNoVarReadLimit;
  uint16_t RetryWait = 6;
  uint16_t AskRetries = 6;
  bool Valid = false;
  bool Refreshed = false;

  // Row i of the buffer, 1 .. MaxRows; rows 1 .. Rows form the window.
  RowRec& Row(int i) { return *RowBuf[i - 1]; }

  // Paging. CursorMode 0 keeps the cursor's row index, 1 puts it on the last (first) filled row
  // when nothing moved, 2 also puts it on the first row that came in.
  int GoFirst(TKBrowserOwner& owner);
  int GoLast(TKBrowserOwner& owner);
  int ForwardBy(TKBrowserOwner& owner, uint16_t n, int cursorMode, bool buildAfter,
                uint16_t& moved);
  int BackwardBy(TKBrowserOwner& owner, uint16_t n, int cursorMode, bool buildAfter,
                 uint16_t& moved);
  int Refresh(TKBrowserOwner& owner);
  int GotoKey(TKBrowserOwner& owner, uint16_t keyNr, uint16_t rows, uint16_t curRow, int32_t ref,
              const IFDKeyStr& key);
  int GrowTo(TKBrowserOwner& owner, uint16_t n);
  int ShrinkTo(TKBrowserOwner& owner, uint16_t n);

  // Scroll-bar mapping on 0 .. scale.
  int KeyForThumb(TKBrowserOwner& owner, uint16_t pos, uint16_t scale, int32_t& ref,
                  IFDKeyStr& key);
  int ThumbForKey(uint16_t& pos, uint16_t scale, int32_t ref, const IFDKeyStr& key);

  IFDKeyStr CurrentKey();
  int32_t CurrentRef();
  // Reads row rr's record completely into the database object's buffer and builds its text in a
  // scratch copy (rr itself is not changed).
  int ReadCurrentRow(TKBrowserOwner& owner, RowRec& rr);

  // The window's row count and the cursor's row in it; the setters keep them within their bounds.
  uint16_t GetRows() const { return Rows; }
  uint16_t GetCurRow() const { return CurRow; }
  void SetRows(uint16_t n);
  void SetCurRow(uint16_t n);
  uint16_t LastFilledRow();
  uint16_t FirstFilledRow();
  bool EngineIdle() const;
  bool InRange(const IFDKeyStr& key) const;

  // Reads and builds the rows from .. to.
  int BuildRows(TKBrowserOwner& owner, uint16_t from, uint16_t to);

 private:
  uint16_t Rows = 0;    // 1 .. MaxRows
  uint16_t CurRow = 1;  // 1 .. Rows, and at most the last filled row
  RowRec** RowBuf = nullptr;
  RowRec* Probe = nullptr;    // scratch row of the index walks
  RowRec* Scratch = nullptr;  // scratch copy of ReadCurrentRow
  uint16_t LockDepth = 0;
  uint16_t KeysSinceYield = 0;

  bool AllocateRows();
  void FreeRows();

  // Locking around index walks.
  int Lock();
  int Unlock();
  template <typename Body>
  int Locked(bool lock, Body body);

  // Key stepping through the owner's filter.
  int FilterRow(TKBrowserOwner& owner, RowRec& rr, bool& accept);
  int NextValidKey(TKBrowserOwner& owner, RowRec& rr);
  int PrevValidKey(TKBrowserOwner& owner, RowRec& rr);
  int StepValid(TKBrowserOwner& owner, RowRec& rr, bool forward);
  int FindValidKey(TKBrowserOwner& owner, RowRec& rr, int direction);

  // Reading and building rows.
  int ReadRowRecord(RowRec& rr, bool keepAsk, bool fullRead);
  int BuildRowText(TKBrowserOwner& owner, RowRec& rr);
  int BuildRowRange(TKBrowserOwner& owner, uint16_t from, uint16_t to);

  // Placing entries.
  void AppendRow(const RowRec& rr);
  void PrependRow(const RowRec& rr);
  void ClearEntries();
  void ClearRowsAfter(uint16_t last);
  void Compact();
  void StartProbe(const IFDKeyStr& key, int32_t ref);

  // The walks behind the public operations.
  int FillFirst(TKBrowserOwner& owner);
  int FillLast(TKBrowserOwner& owner);
  int StepForward(TKBrowserOwner& owner, uint16_t n, int cursorMode, bool buildAfter,
                  uint16_t& moved);
  int StepBackward(TKBrowserOwner& owner, uint16_t n, int cursorMode, bool buildAfter,
                   uint16_t& moved);
  int MoveBy(TKBrowserOwner& owner, uint16_t n, int cursorMode, bool buildAfter, uint16_t& moved,
             bool forward);
  int TakeEntries(TKBrowserOwner& owner, uint16_t n, bool forward, int r, uint16_t& moved);
  int WalkForward(TKBrowserOwner& owner, uint16_t n, uint16_t& moved);
  int WalkBackward(TKBrowserOwner& owner, uint16_t n, uint16_t& moved);
  int Reposition(TKBrowserOwner& owner);
  int FindNearCursor(TKBrowserOwner& owner);
  int FillAroundCursor(TKBrowserOwner& owner, uint16_t c);
  void ClampToRange(IFDKeyStr& key, int32_t& ref) const;
  int ThumbPosition(uint16_t& pos, uint16_t scale, int32_t ref, const IFDKeyStr& key);
  int BisectThumb(uint16_t pos, uint16_t scale, int32_t& ref, IFDKeyStr& key);
};

// High sentinel of a key: padded with character 255 to 50 characters (paired with 2147483647).
IFDKeyStr HighSentinel(const IFDKeyStr& key);
constexpr int32_t kHighSentinelRef = 2147483647;

// DOS (code page 850) umlauts and sharp s of a line become their Windows characters.
void DosToAnsi(ShortStr& line);

// Runs body between Lock and Unlock when `lock` is set. A failing Lock ends with its result; when
// the body fails, Unlock still runs and the body's result is returned.
template <typename Body>
int TKBrowser::Locked(bool lock, Body body) {
  if (!lock) return body();
  const int l = Lock();
  if (l != 0) return l;
  const int r = body();
  const int u = Unlock();
  return r != 0 ? r : u;
}
