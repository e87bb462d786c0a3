// Moving the browser's window through the index: first and last page, stepping forward and
// backward, repositioning around the cursor row, and changing the window size.
//
// Class 1 results of the index walks (end of index, entry gone, key out of range) are normal and
// only end a walk; the window keeps what was placed. Anything above 1 ends the operation at once.
#include <algorithm>

#include "browser/qvbrow.h"
#include "engine/opframe.h"

// ---- Placing entries ----------------------------------------------------------------------------

void TKBrowser::StartProbe(const IFDKeyStr& key, int32_t ref) {
  Probe->Key = key;
  Probe->Ref = ref;
  Probe->Status = kRowReadable;
  Probe->ClearLines();
}

// A full window scrolls up by one: the top row's block becomes the new bottom row.
void TKBrowser::AppendRow(const RowRec& rr) {
  const uint16_t last = LastFilledRow();
  if (last < Rows) {
    Row(last + 1).TakeEntry(rr);
    return;
  }
  std::rotate(RowBuf, RowBuf + 1, RowBuf + Rows);
  Row(Rows).CopyWhole(rr);
}

// A window filled from the top scrolls down by one: the bottom row's block becomes the new top.
void TKBrowser::PrependRow(const RowRec& rr) {
  const uint16_t first = FirstFilledRow();
  if (first >= 2) {
    Row(first - 1).TakeEntry(rr);
    return;
  }
  std::rotate(RowBuf, RowBuf + Rows - 1, RowBuf + Rows);
  Row(1).CopyWhole(rr);
}

void TKBrowser::ClearEntries() {
  for (int i = 1; i <= Rows; ++i) Row(i).ClearEntry();
}

void TKBrowser::ClearRowsAfter(uint16_t last) {
  for (int i = last + 1; i <= MaxRows; ++i) Row(i).ClearAll();
}

// Moves the filled rows to the top, so that fewer entries than rows are shown from row 1.
void TKBrowser::Compact() {
  const uint16_t first = FirstFilledRow();
  if (first <= 1 || first > Rows) return;
  std::rotate(RowBuf, RowBuf + first - 1, RowBuf + Rows);  // the empty rows go to the end
}

// ---- First and last page ------------------------------------------------------------------------

int TKBrowser::FillFirst(TKBrowserOwner& owner) {
  ClearEntries();
  CurRow = 1;
  StartProbe(LowKey, 0);
  const int r = FindValidKey(owner, *Probe, 1);
  if (r > 1) return r;
  if (r == 1 || !InRange(Probe->Key)) {
    ClearRowsAfter(0);  // nothing in range: no row may keep an old text
    return 1;
  }
  for (int i = 1; i <= Rows; ++i) {
    Row(i).TakeEntry(*Probe);
    if (i == Rows) break;
    const int s = NextValidKey(owner, *Probe);
    if (s > 1) return s;
    if (s != 0 || !InRange(Probe->Key)) break;
  }
  ClearRowsAfter(LastFilledRow());
  return 0;
}

int TKBrowser::GoFirst(TKBrowserOwner& owner) {
  int r = Locked(Shared, [&] { return FillFirst(owner); });
  if (r == 0) r = BuildRows(owner, 1, Rows);
  Valid = r == 0;
  return r;
}

// The last entry goes where the last filled row was, the entries before it above; a short range
// is then moved to the top.
int TKBrowser::FillLast(TKBrowserOwner& owner) {
  const uint16_t t = std::max<uint16_t>(LastFilledRow(), 1);
  ClearEntries();
  StartProbe(HighSentinel(HighKey), kHighSentinelRef);
  const int r = FindValidKey(owner, *Probe, -1);
  if (r > 1) return r;
  if (r == 1 || !InRange(Probe->Key)) {
    ClearRowsAfter(0);
    return 1;
  }
  Row(t).TakeEntry(*Probe);
  for (int k = 1; k < Rows; ++k) {
    const int s = PrevValidKey(owner, *Probe);
    if (s > 1) return s;
    if (s != 0 || !InRange(Probe->Key)) break;
    PrependRow(*Probe);
  }
  Compact();
  SetCurRow(LastFilledRow());
  return 0;
}

int TKBrowser::GoLast(TKBrowserOwner& owner) {
  int r = Locked(Shared, [&] { return FillLast(owner); });
  if (r == 0) r = BuildRows(owner, 1, Rows);
  Valid = r == 0;
  return r;
}

// ---- Stepping -----------------------------------------------------------------------------------

// Takes the probe's entry and up to n - 1 after it (forward: appended below the window; backward:
// put in above it) while they lie in range. `r` is the result of positioning the probe.
int TKBrowser::TakeEntries(TKBrowserOwner& owner, uint16_t n, bool forward, int r,
                           uint16_t& moved) {
  for (int i = 1; i <= n && r == 0 && InRange(Probe->Key); ++i) {
    if (forward) {
      AppendRow(*Probe);
    } else {
      PrependRow(*Probe);
    }
    ++moved;
    if (i < n) r = StepValid(owner, *Probe, forward);
    if (r > 1) return r;
  }
  return 0;
}

// From the last filled row's entry (or, if it has gone, from where it stood) n entries onward.
int TKBrowser::WalkForward(TKBrowserOwner& owner, uint16_t n, uint16_t& moved) {
  if (n == 0) return 0;
  const RowRec& last = Row(LastFilledRow());
  StartProbe(last.Key, last.Ref);
  int r = FindValidKey(owner, *Probe, 0);
  if (r > 1) return r;
  r = NextValidKey(owner, *Probe);
  if (r > 1) return r;
  return TakeEntries(owner, n, true, r, moved);
}

int TKBrowser::StepForward(TKBrowserOwner& owner, uint16_t n, int cursorMode, bool buildAfter,
                           uint16_t& moved) {
  moved = 0;
  if (LastFilledRow() == 0) return 1;
  const int r = Locked(Shared, [&] { return WalkForward(owner, n, moved); });
  if (r > 1) return r;
  const uint16_t last = LastFilledRow();
  if (cursorMode >= 1 && moved == 0) SetCurRow(last);
  // All rows may have come in (moved > Rows): the cursor then goes to the top.
  if (cursorMode >= 2 && moved > 0) SetCurRow(static_cast<uint16_t>(std::max(last + 1 - moved, 1)));
  ClearRowsAfter(last);
  if (!buildAfter) return 0;
  return BuildRows(owner, static_cast<uint16_t>(std::max(last + 1 - moved, 1)), Rows);
}

// From the first filled row's entry (or, if it has gone, from the entry before it) n entries back.
int TKBrowser::WalkBackward(TKBrowserOwner& owner, uint16_t n, uint16_t& moved) {
  if (n == 0) return 0;
  const RowRec& first = Row(FirstFilledRow());
  StartProbe(first.Key, first.Ref);
  int r = FindValidKey(owner, *Probe, -1);
  if (r == 0 && Probe->Ref == first.Ref && Probe->Key == first.Key) {
    r = PrevValidKey(owner, *Probe);
  }
  if (r > 1) return r;
  return TakeEntries(owner, n, false, r, moved);
}

int TKBrowser::StepBackward(TKBrowserOwner& owner, uint16_t n, int cursorMode, bool buildAfter,
                            uint16_t& moved) {
  moved = 0;
  if (FirstFilledRow() > Rows) return 1;
  const int r = Locked(Shared, [&] { return WalkBackward(owner, n, moved); });
  if (r > 1) return r;
  if (cursorMode >= 1 && moved == 0) SetCurRow(1);
  if (cursorMode >= 2 && moved > 0) SetCurRow(moved);
  if (!buildAfter || moved == 0) return 0;
  return BuildRows(owner, 1, moved);
}

int TKBrowser::ForwardBy(TKBrowserOwner& owner, uint16_t n, int cursorMode, bool buildAfter,
                         uint16_t& moved) {
  return MoveBy(owner, n, cursorMode, buildAfter, moved, true);
}

int TKBrowser::BackwardBy(TKBrowserOwner& owner, uint16_t n, int cursorMode, bool buildAfter,
                          uint16_t& moved) {
  return MoveBy(owner, n, cursorMode, buildAfter, moved, false);
}

// A window that is not valid is refreshed instead of moved.
int TKBrowser::MoveBy(TKBrowserOwner& owner, uint16_t n, int cursorMode, bool buildAfter,
                      uint16_t& moved, bool forward) {
  moved = 0;
  int r = 0;
  Refreshed = !Valid;
  if (!Valid) r = Refresh(owner);
  if (Valid) {
    r = forward ? StepForward(owner, n, cursorMode, buildAfter, moved)
                : StepBackward(owner, n, cursorMode, buildAfter, moved);
    Valid = r == 0;
  }
  return r;
}

// ---- Repositioning ------------------------------------------------------------------------------

// The probe's entry, or if it has gone the next greater one, else the next smaller one.
int TKBrowser::FindNearCursor(TKBrowserOwner& owner) {
  const IFDKeyStr key = Probe->Key;
  const int32_t ref = Probe->Ref;
  int r = FindValidKey(owner, *Probe, 0);
  if (r != 1) return r;
  r = NextValidKey(owner, *Probe);
  if (r > 1) return r;
  if (r == 0 && InRange(Probe->Key)) return 0;
  StartProbe(key, ref);
  r = PrevValidKey(owner, *Probe);
  if (r > 1) return r;
  return (r == 0 && InRange(Probe->Key)) ? 0 : 1;
}

// Row c holds the entry; the rows below and above are filled around it. When there are too few
// entries on one side the window is filled from the other, and the cursor follows its entry.
int TKBrowser::FillAroundCursor(TKBrowserOwner& owner, uint16_t c) {
  uint16_t f = 0;
  int r = StepForward(owner, static_cast<uint16_t>(Rows - c), 0, false, f);
  if (r > 1) return r;
  const bool isShort = f != Rows - c;
  if (c != 1 || isShort) {
    uint16_t b = 0;
    r = StepBackward(owner, static_cast<uint16_t>(Rows - f - 1), 0, false, b);
    if (r > 1) return r;
    SetCurRow(static_cast<uint16_t>(b + 1));
  }
  if (!isShort && CurRow != c) {
    uint16_t more = 0;
    r = StepForward(owner, static_cast<uint16_t>(FirstFilledRow() - 1), 0, false, more);
    if (r > 1) return r;
  }
  return 0;
}

int TKBrowser::Reposition(TKBrowserOwner& owner) {
  const uint16_t c = std::clamp<uint16_t>(CurRow, 1, Rows);
  StartProbe(Row(c).Key, Row(c).Ref);
  ClearEntries();
  int r = FindNearCursor(owner);
  if (r == 1) {
    ClearRowsAfter(0);
    SetCurRow(1);
  }
  if (r != 0) return r;
  Row(c).CopyWhole(*Probe);
  r = FillAroundCursor(owner, c);
  if (r > 1) return r;
  Compact();
  return BuildRows(owner, 1, Rows);
}

int TKBrowser::Refresh(TKBrowserOwner& owner) {
  if (!Valid && (CurRow == 0 || CurRow > LastFilledRow())) return GoFirst(owner);
  const int r = Reposition(owner);
  Valid = r == 0;
  return r;
}

void TKBrowser::ClampToRange(IFDKeyStr& key, int32_t& ref) const {
  if (InRange(key)) return;
  const int lowLen = std::min<int>(key.Len, LowKey.Len);
  if (CompareKeyBytes(key.Chars, lowLen, LowKey.Chars, LowKey.Len) < 0) {
    key = LowKey;
    ref = 0;
  } else {
    key = HighSentinel(HighKey);
    ref = kHighSentinelRef;
  }
}

int TKBrowser::GotoKey(TKBrowserOwner& owner, uint16_t keyNr, uint16_t rows, uint16_t curRow,
                       int32_t ref, const IFDKeyStr& key) {
  if (rows > MaxRows) {
    Valid = true;
    return 0;
  }
  SetRows(rows);
  SetCurRow(std::min<uint16_t>(std::max<uint16_t>(curRow, 1), Rows));
  KeyNr = keyNr;
  IFDKeyStr k = key;
  ClampToRange(k, ref);
  Row(CurRow).Key = k;
  Row(CurRow).Ref = ref;
  const int r = Reposition(owner);
  Valid = r == 0;
  return r;
}

// ---- Window size --------------------------------------------------------------------------------

// New rows come from below; at the end of the index the window takes entries from above instead.
int TKBrowser::GrowTo(TKBrowserOwner& owner, uint16_t n) {
  if (n > MaxRows) return Valid ? 0 : 1;
  // Growing to fewer rows is shrinking, which must keep the cursor row inside the window.
  if (n >= 1 && n < Rows) return ShrinkTo(owner, n);
  SetRows(n);
  if (!Valid) return Refresh(owner);
  const uint16_t d = static_cast<uint16_t>(Rows - LastFilledRow());
  uint16_t moved = 0;
  int r = StepForward(owner, d, 0, true, moved);
  if (r == 0 && moved < d) {
    uint16_t back = 0;
    r = StepBackward(owner, static_cast<uint16_t>(d - moved), 0, true, back);
    if (r == 0) CurRow = static_cast<uint16_t>(CurRow + back);
  }
  Valid = r == 0;
  return r;
}

// The cursor row stays visible: when it would fall off, the rows above it are dropped instead.
int TKBrowser::ShrinkTo(TKBrowserOwner& owner, uint16_t n) {
  if (n == 0) return Valid ? 0 : 1;
  if (!Valid) {
    SetRows(n);
    return Refresh(owner);
  }
  const uint16_t k = CurRow > n ? static_cast<uint16_t>(CurRow - n) : 0;
  SetRows(n);
  if (k > 0) {
    CurRow = static_cast<uint16_t>(CurRow - k);
    for (int i = 0; i < Rows; ++i) std::swap(RowBuf[i], RowBuf[k + i]);
  }
  ClearRowsAfter(Rows);
  return 0;
}
