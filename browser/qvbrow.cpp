// The browser's rows, construction, locking, the filtered key steps and the building of row texts.
#include "browser/qvbrow.h"

#include "engine/strconv.h"

#include <algorithm>
#include <new>

#include "engine/enginebase.h"
#include "engine/opframe.h"

// ---- Rows ---------------------------------------------------------------------------------------

void RowRec::ClearLines() {
  for (int i = 0; i < LinesPerRow; ++i) Lines[i].Len = 0;
}

void RowRec::ClearEntry() {
  Key.Clear();
  Ref = 0;
  Status = kRowReadable;
}

void RowRec::ClearAll() {
  ClearEntry();
  ClearLines();
}

// Only the entry moves, not the text: the target row keeps its old lines until BuildRows rebuilds
// it.
void RowRec::TakeEntry(const RowRec& from) {
  Key = from.Key;
  Ref = from.Ref;
  Status = from.Status;
}

void RowRec::CopyWhole(const RowRec& from) {
  TakeEntry(from);
  const int n = std::min(LinesPerRow, from.LinesPerRow);
  for (int i = 0; i < n; ++i) Lines[i] = from.Lines[i];
  for (int i = n; i < LinesPerRow; ++i) Lines[i].Len = 0;
}

// ---- Owner hooks --------------------------------------------------------------------------------

int TKBrowserOwner::AcceptRow(RowRec& /*rr*/, bool& /*accept*/) {
  return 0;
}

int TKBrowserOwner::BeforeBuildRows() {
  return 0;
}

void TKBrowserOwner::BuildRowsFailed() {}

// BuildRowRange stops at any non-zero result, so with this default an unreadable row ends the
// building with 1 after its text is set.
int TKBrowserOwner::BuildRow(RowRec& rr) {
  if (rr.Status == kRowReadable) return 0;
  rr.Line(1).Assign(kUnreadableRowText);
  return 1;
}

// ---- Construction -------------------------------------------------------------------------------

namespace {

// Allocates the row and its lines as one unit; if the lines cannot be allocated, the row is freed
// again, so a row is either complete or null.
RowRec* NewRow(uint16_t linesPerRow) {
  RowRec* row = EngineNew<RowRec>();
  if (row == nullptr) return nullptr;
  row->Lines = EngineNewArray<ShortStr>(linesPerRow);
  if (row->Lines == nullptr) {
    EngineDelete(row);
    return nullptr;
  }
  row->LinesPerRow = linesPerRow;
  return row;
}

void DeleteRow(RowRec* row) {
  if (row == nullptr) return;
  EngineDeleteArray(row->Lines);
  EngineDelete(row);
}

}  // namespace

TKBrowser::TKBrowser(IFDFile* db, uint16_t keyNr, std::string_view lowKey, std::string_view highKey,
                     bool keepPosition, uint16_t maxRows, uint16_t linesPerRow)
    : DB(db), LowKey(lowKey), HighKey(highKey) {
  if (db == nullptr) throw EConstructorInvalid(kMsgDatabaseNotOpened);
  db->EnsureOpen();
  if (IFDResult != 0) throw EConstructorInvalid(kMsgDatabaseNotOpened);
  // A window needs at least one row of at least one line.
  MaxRows = std::max<uint16_t>(maxRows, 1);
  LinesPerRow = std::max<uint16_t>(linesPerRow, 1);
  // The destructor does not run when a constructor throws, so any rows already allocated are freed
  // here before the exception leaves.
  if (!AllocateRows()) {
    FreeRows();
    throw EConstructorInvalid(kMsgAllocationFailed);
  }
  Shared = db->IsShared();
  // Every row starts empty (Ref 0), which is how LastFilledRow and FirstFilledRow see an unfilled
  // window.
  for (int i = 1; i <= MaxRows; ++i) Row(i).ClearAll();
  KeyNr = keyNr;
  KeepPosition = keepPosition;
  SetRows(MaxRows);
  CurRow = 1;
}

TKBrowser::~TKBrowser() {
  FreeRows();
}

bool TKBrowser::AllocateRows() {
  RowBuf = EngineNewArray<RowRec*>(MaxRows);
  if (RowBuf == nullptr) return false;
  for (int i = 0; i < MaxRows; ++i) {
    RowBuf[i] = NewRow(LinesPerRow);
    if (RowBuf[i] == nullptr) return false;
  }
  Probe = NewRow(LinesPerRow);
  Scratch = NewRow(LinesPerRow);
  return Probe != nullptr && Scratch != nullptr;
}

void TKBrowser::FreeRows() {
  if (RowBuf != nullptr) {
    for (int i = 0; i < MaxRows; ++i) DeleteRow(RowBuf[i]);
    EngineDeleteArray(RowBuf);
    RowBuf = nullptr;
  }
  DeleteRow(Probe);
  DeleteRow(Scratch);
  Probe = Scratch = nullptr;
}

// ---- Simple state -------------------------------------------------------------------------------

void TKBrowser::SetRows(uint16_t n) {
  // Out-of-range counts fall back to the full buffer. For example, with MaxRows 20, n = 0 or n =
  // 25 both give Rows = 20.
  Rows = (n >= 1 && n <= MaxRows) ? n : MaxRows;
}

// For example, with Rows 10, the last filled row 4 and n = 7, the cursor lands on row 4; in an
// empty window it stays on row 1.
void TKBrowser::SetCurRow(uint16_t n) {
  if (n == 0) n = 1;
  n = std::min<uint16_t>(n, std::max<uint16_t>(LastFilledRow(), 1));
  CurRow = std::min(n, Rows);
}

uint16_t TKBrowser::LastFilledRow() {
  for (int i = Rows; i >= 1; --i) {
    if (Row(i).Ref != 0) return static_cast<uint16_t>(i);
  }
  return 0;
}

// Returns Rows + 1 for an empty window, which callers test with "> Rows".
uint16_t TKBrowser::FirstFilledRow() {
  for (int i = 1; i <= Rows; ++i) {
    if (Row(i).Ref != 0) return static_cast<uint16_t>(i);
  }
  return static_cast<uint16_t>(Rows + 1);
}

bool TKBrowser::EngineIdle() const {
  return !EngineBusy();
}

// Each bound is compared against the key cut to the bound's length, so any key that starts with
// the bound counts as inside. For example, with HighKey "AB", the key "ABZZ" compares as "AB" and
// is in range.
bool TKBrowser::InRange(const IFDKeyStr& key) const {
  const int lowLen = std::min<int>(key.Len, LowKey.Len);
  if (CompareKeyBytes(key.Chars, lowLen, LowKey.Chars, LowKey.Len) < 0) return false;
  const int highLen = std::min<int>(key.Len, HighKey.Len);
  return CompareKeyBytes(key.Chars, highLen, HighKey.Chars, HighKey.Len) <= 0;
}

IFDKeyStr TKBrowser::CurrentKey() {
  if (CurRow >= 1 && CurRow <= LastFilledRow()) return Row(CurRow).Key;
  return IFDKeyStr();
}

int32_t TKBrowser::CurrentRef() {
  if (CurRow >= 1 && CurRow <= LastFilledRow()) return Row(CurRow).Ref;
  return 0;
}

// Filling to the maximum length with 255 makes the result sort after every key that begins with
// the given key. Together with kHighSentinelRef, a backward search starts after the last entry of
// the upper bound.
IFDKeyStr HighSentinel(const IFDKeyStr& key) {
  IFDKeyStr s = key;
  while (s.Len < kKeyStrMax) s.Chars[s.Len++] = static_cast<uint8_t>(255);
  return s;
}

// ---- Locking ------------------------------------------------------------------------------------

int TKBrowser::Lock() {
  KeysSinceYield = 0;
  // When a read or file lock is already held, only the depth is counted, so the matching Unlock
  // does not release that lock.
  if (DB->ReadLockState(false) || DB->FileLockState(false)) {
    ++LockDepth;
    return 0;
  }
  DB->ReadLock();
  return IFDResult;
}

int TKBrowser::Unlock() {
  if (LockDepth > 0) {
    --LockDepth;
    return 0;
  }
  DB->Unlock();
  return IFDResult;
}

// ---- Filtered key steps -------------------------------------------------------------------------

// Long filtered walks on a shared file let other users in every 64 keys.
int TKBrowser::FilterRow(TKBrowserOwner& owner, RowRec& rr, bool& accept) {
  accept = true;
  const int r = owner.AcceptRow(rr, accept);
  if (r != 0) return r;
  // The counter runs across all filtered keys since the last Lock, whether they were accepted or
  // not.
  if (++KeysSinceYield < 64) return 0;
  KeysSinceYield = 0;
  // It only yields when a lock is actually held; releasing a lock that is not held is avoided.
  if (!Shared || !(DB->ReadLockState(false) || DB->FileLockState(false))) return 0;
  DB->Unlock();
  if (IFDResult != 0) return IFDResult;
  EngineDelay(50);
  DB->ReadLock();
  return IFDResult;
}

// rr serves as the index cursor: each step starts from its key and reference. The loop repeats
// until the owner accepts an entry, returns non-zero, or the index walk reports an end or an
// error.
int TKBrowser::StepValid(TKBrowserOwner& owner, RowRec& rr, bool forward) {
  for (;;) {
    rr.ClearLines();
    if (forward) {
      DB->NextIndexKey(KeyNr, rr.Ref, rr.Key);
    } else {
      DB->PrevIndexKey(KeyNr, rr.Ref, rr.Key);
    }
    if (IFDResult != 0) return IFDResult;
    bool accept = true;
    const int r = FilterRow(owner, rr, accept);
    if (r != 0 || accept) return r;
  }
}

int TKBrowser::NextValidKey(TKBrowserOwner& owner, RowRec& rr) {
  return StepValid(owner, rr, true);
}

int TKBrowser::PrevValidKey(TKBrowserOwner& owner, RowRec& rr) {
  return StepValid(owner, rr, false);
}

int TKBrowser::FindValidKey(TKBrowserOwner& owner, RowRec& rr, int direction) {
  rr.ClearLines();
  DB->FindIndexPair(KeyNr, rr.Ref, rr.Key, direction);
  if (IFDResult != 0) return IFDResult;
  bool accept = true;
  const int r = FilterRow(owner, rr, accept);
  if (r != 0 || accept) return r;
  // An exact search (direction 0) whose entry is rejected counts as "entry not there".
  if (direction == 0) return 1;
  return StepValid(owner, rr, direction > 0);
}

// ---- Reading and building rows ------------------------------------------------------------------

namespace {
IFDAskProc g_askBefore = nullptr;
}

bool BrowserAskProc(std::string_view fileName, uint8_t situation) {
  if (situation >= 1 && situation <= 3) return false;
  if (g_askBefore == nullptr) return false;
  // With no earlier routine installed, the answer is "no". The file name is cut to kMaxObjectName
  // before it is passed on.
  return g_askBefore(fileName.substr(0, kMaxObjectName), situation);
}

// Row records are read with short retry waits and without asking the user about conflicts, so a
// busy file shows unreadable rows instead of holding up the list.
int TKBrowser::ReadRowRecord(RowRec& rr, bool keepAsk, bool fullRead) {
  if (DB->VarLength) {
    DB->SetVarReadLimit(fullRead ? kNoVarReadLimit : VarReadLimit);
    if (IFDResult != 0) return IFDResult;
  }
  // The current question routine and retry settings stay in force, so the user may be asked about
  // conflicts.
  if (keepAsk) {
    DB->GetRecByRef(rr.Ref);
    return IFDResult;
  }
  uint16_t retryLimit = 0;
  IFDAskProc askProc = nullptr;
  DB->GetAskHandler(retryLimit, askProc);
  if (IFDResult != 0) return IFDResult;
  const int32_t delayBefore = RetryDelayBase;
  // BrowserAskProc is a plain function with no browser context, so the earlier routine is passed
  // to it through g_askBefore. The previous value is saved so that an enclosing read gets its own
  // routine back.
  const IFDAskProc outerBefore = g_askBefore;
  g_askBefore = askProc;
  RetryDelayBase = RetryWait;
  DB->SetAskHandler(AskRetries, BrowserAskProc);
  int r = IFDResult;
  if (r == 0) {
    DB->GetRecByRef(rr.Ref);
    r = IFDResult;
  }
  // Put back whatever was changed, also when installing the question routine failed.
  RetryDelayBase = delayBefore;
  DB->SetAskHandler(retryLimit, askProc);
  g_askBefore = outerBefore;
  // An error from installing the handler or from reading wins; otherwise the result of restoring
  // the old handler is returned.
  return r != 0 ? r : IFDResult;
}

int TKBrowser::BuildRowText(TKBrowserOwner& owner, RowRec& rr) {
  const int r = owner.BuildRow(rr);
  for (int i = 1; i <= rr.LinesPerRow; ++i) {
    // The conversion runs after the owner's hook and whatever its result, so unreadable-row text
    // is converted too.
    if (rr.Line(i).Len > 0) DosToAnsi(rr.Line(i));
  }
  return r;
}

int TKBrowser::ReadCurrentRow(TKBrowserOwner& owner, RowRec& rr) {
  const int r = ReadRowRecord(rr, true, true);
  if (r != 0) return r;
  Scratch->CopyWhole(rr);
  return BuildRowText(owner, *Scratch);
}

int TKBrowser::BuildRowRange(TKBrowserOwner& owner, uint16_t from, uint16_t to) {
  for (int i = from; i <= to; ++i) {
    RowRec& row = Row(i);
    // A Ref of 0 or below means no entry, so the row's text is cleared instead of read.
    if (row.Ref <= 0) {
      row.ClearAll();
      continue;
    }
    // Both readable (0) and unreadable (-1) rows are read again; only statuses at or below
    // kRowDoNotRead skip the read.
    if (row.Status > kRowDoNotRead) {
      const int r = ReadRowRecord(row, false, false);
      // Results 1 and 2 only mark the row unreadable so that the building goes on; anything higher
      // stops the whole range.
      if (r > 2) return r;
      if (r != 0) row.Status = kRowUnreadable;
    }
    const int r = BuildRowText(owner, row);
    if (r != 0) return r;
  }
  return 0;
}

int TKBrowser::BuildRows(TKBrowserOwner& owner, uint16_t from, uint16_t to) {
  to = std::min(to, MaxRows);
  // For example, from 0 becomes 1, and to 30 with MaxRows 20 becomes 20.
  from = std::max<uint16_t>(std::min(from, MaxRows), 1);
  int r = owner.BeforeBuildRows();
  // A refusal here returns at once without calling BuildRowsFailed.
  if (r != 0) return r;
  if (KeepPosition) {
    // Reading records moves the database object's position, so the position on the key is saved
    // first and restored after building.
    DB->GetBookmark(KeyNr, SavedPos);
    r = IFDResult;
  }
  if (r == 0) r = Locked(Shared, [&] { return BuildRowRange(owner, from, to); });
  if (KeepPosition) {
    // The saved record may have been deleted meanwhile; only a real error counts.
    DB->GotoBookmark(SavedPos, BookmarkMode::kExact);
    if (r == 0 && IFDResult > 1) r = IFDResult;
  }
  if (r != 0) owner.BuildRowsFailed();
  return r;
}

// ---- Characters ---------------------------------------------------------------------------------

void DosToAnsi(ShortStr& line) {
  // Each character is converted in place over the line's current length.
  for (int i = 0; i < line.Len; ++i) line.Chars[i] = DosCharToAnsi(line.Chars[i]);
}
