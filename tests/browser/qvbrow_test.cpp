// The browser's window over a real record file: first and last page, stepping at both ends in each
// cursor mode, positioning on keys, key ranges, refreshing after deletions, resizing, the
// scroll-bar mapping, unreadable records, the filter, and construction failures.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/enginebase.h"
#include "engine/opframe.h"
#include "tests/browser/browfixture.h"

namespace {

using Keys = std::vector<std::string>;

// Consecutive two-digit names, matching what AddNames creates; for example, Names('A', 6, 9) gives
// A06, A07, A08 and A09.
Keys Names(char letter, int from, int to) {
  Keys out;
  for (int i = from; i <= to; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "%c%02d", letter, i);
    out.emplace_back(name);
  }
  return out;
}

// With no entries, every positioning and stepping call returns 1, leaves Valid false and every row
// empty, reports no movement and builds no row.
TEST_F(BrowTest, EmptyIndexGivesEndOfIndexEverywhere) {
  auto b = NewBrowser(4);
  uint16_t moved = 7;
  EXPECT_EQ(b->GoFirst(*owner_), 1);
  EXPECT_EQ(b->GoLast(*owner_), 1);
  EXPECT_FALSE(b->Valid);
  EXPECT_EQ(Window(*b), Keys(4, ""));
  EXPECT_EQ(b->CurrentRef(), 0);
  EXPECT_EQ(b->CurrentKey().Len, 0);
  EXPECT_EQ(b->ForwardBy(*owner_, 4, 1, true, moved), 1);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(b->BackwardBy(*owner_, 4, 1, true, moved), 1);
  EXPECT_EQ(b->Refresh(*owner_), 1);
  EXPECT_EQ(owner_->rowsBuilt, 0);
}

TEST_F(BrowTest, FewerEntriesThanRowsAreShownFromTheTop) {
  Add("CC", "Z");
  Add("AA", "X");
  Add("BB", "Y");
  auto b = NewBrowser(5);
  // With only three entries, GoLast still fills from row 1 and puts the cursor on the last filled
  // row, 3, not on row 5.
  ASSERT_EQ(b->GoLast(*owner_), 0);
  EXPECT_EQ(Window(*b), (Keys{"AA", "BB", "CC", "", ""}));
  EXPECT_EQ(b->GetCurRow(), 3);
  EXPECT_EQ(std::string(b->CurrentKey().View()), "CC");
  EXPECT_EQ(Text(*b, 1), "AA;X");
  EXPECT_EQ(Text(*b, 3), "CC;Z");
  EXPECT_EQ(Text(*b, 4), "");
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  EXPECT_EQ(Window(*b), (Keys{"AA", "BB", "CC", "", ""}));
  EXPECT_EQ(b->GetCurRow(), 1);
  EXPECT_TRUE(b->Valid);
}

// One stepping case over A00..A09 in a four-row window: moved is how many entries the window
// shifted by, and curRow is where the cursor ends.
struct StepCase {
  const char* what;
  bool fromLast;
  bool forward;
  uint16_t n;
  int mode;
  Keys window;
  uint16_t moved;
  uint16_t curRow;  // the cursor starts on row 2
};

// Test listings name a case by its description, not by the bytes of the case.
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.what;
}

class StepTest : public BrowTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, WindowMovedAndCursorPlaced) {
  const StepCase& c = GetParam();
  AddNames('A', 10);
  auto b = NewBrowser(4);
  ASSERT_EQ(c.fromLast ? b->GoLast(*owner_) : b->GoFirst(*owner_), 0);
  // Row 2 is set after positioning, so each case starts from the same cursor row whether GoFirst
  // or GoLast was used.
  b->SetCurRow(2);
  // moved starts at 99, which no case expects, so the call must write it.
  uint16_t moved = 99;
  const int r = c.forward ? b->ForwardBy(*owner_, c.n, c.mode, true, moved)
                          : b->BackwardBy(*owner_, c.n, c.mode, true, moved);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(b->Valid);
  EXPECT_EQ(Window(*b), c.window);
  EXPECT_EQ(moved, c.moved);
  EXPECT_EQ(b->GetCurRow(), c.curRow);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Text(*b, i), c.window[i - 1] + ";T") << i;
}

// As the cases show, mode 0 keeps the cursor on row 2. Mode 1 also keeps it after a move, but
// sends it to the edge row in the direction of travel when the window cannot move. Mode 2 puts it
// on row 1 after moving forward, on row 4 after moving backward, and on the edge row when no move
// is possible. A step longer than what remains stops at the end: 8 forward from A00..A03 moves 6,
// to A06..A09.
INSTANTIATE_TEST_SUITE_P(
    Ends, StepTest,
    ::testing::Values(StepCase{"end_mode0", true, true, 4, 0, Names('A', 6, 9), 0, 2},
                      StepCase{"end_mode1", true, true, 4, 1, Names('A', 6, 9), 0, 4},
                      StepCase{"end_mode2", true, true, 4, 2, Names('A', 6, 9), 0, 4},
                      StepCase{"start_mode0", false, false, 4, 0, Names('A', 0, 3), 0, 2},
                      StepCase{"start_mode1", false, false, 4, 1, Names('A', 0, 3), 0, 1},
                      StepCase{"start_mode2", false, false, 4, 2, Names('A', 0, 3), 0, 1},
                      StepCase{"page_down_mode1", false, true, 4, 1, Names('A', 4, 7), 4, 2},
                      StepCase{"page_down_mode2", false, true, 4, 2, Names('A', 4, 7), 4, 1},
                      StepCase{"short_of_the_end", false, true, 8, 2, Names('A', 6, 9), 6, 1},
                      StepCase{"page_up_mode2", true, false, 4, 2, Names('A', 2, 5), 4, 4},
                      StepCase{"short_of_the_start", true, false, 9, 1, Names('A', 0, 3), 6, 2},
                      StepCase{"row_up_mode0", true, false, 1, 0, Names('A', 5, 8), 1, 2}),
    [](const auto& info) { return std::string(info.param.what); });

// Only rows that enter the window are built: 10 for the first page, 1 for a one-row step, 10 for a
// full page and 3 for stepping back three. That makes 24 builds in all and leaves A08..A17.
TEST_F(BrowTest, SteppingReadsOnlyTheRowsThatComeIn) {
  AddNames('A', 30);
  auto b = NewBrowser(10);
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  EXPECT_EQ(owner_->rowsBuilt, 10);
  uint16_t moved = 0;
  ASSERT_EQ(b->ForwardBy(*owner_, 1, 1, true, moved), 0);
  EXPECT_EQ(owner_->rowsBuilt, 11);
  ASSERT_EQ(b->ForwardBy(*owner_, 10, 1, true, moved), 0);
  EXPECT_EQ(owner_->rowsBuilt, 21);
  ASSERT_EQ(b->BackwardBy(*owner_, 3, 1, true, moved), 0);
  EXPECT_EQ(owner_->rowsBuilt, 24);
  EXPECT_EQ(Window(*b), Names('A', 8, 17));
}

// A key to go to, within bounds low and high, over A00..A09 and B00..B04, with the expected
// five-row window and cursor row after asking for row 3.
struct GotoCase {
  const char* what;
  const char* low;
  const char* high;
  const char* key;
  Keys window;
  uint16_t curRow;
};

void PrintTo(const GotoCase& c, std::ostream* os) {
  *os << c.what;
}

class GotoTest : public BrowTest, public ::testing::WithParamInterface<GotoCase> {};

TEST_P(GotoTest, EntryShownAtTheCursorRow) {
  const GotoCase& c = GetParam();
  AddNames('A', 10);
  AddNames('B', 5);
  auto b = NewBrowser(5, c.low, c.high);
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  ASSERT_EQ(b->GotoKey(*owner_, kNameKey, 5, 3, 0, IFDKeyStr(c.key)), 0);
  EXPECT_EQ(Window(*b), c.window);
  EXPECT_EQ(b->GetCurRow(), c.curRow);
  EXPECT_TRUE(b->Valid);
}

// A key between entries lands on the next one, so A035 puts A04 on row 3. A key beyond the range
// keeps the window full and moves the cursor down to the last entry. A key before the range moves
// the cursor up to the first entry, since row 3 cannot have two rows above it there.
INSTANTIATE_TEST_SUITE_P(
    Keys, GotoTest,
    ::testing::Values(GotoCase{"existing", "", "", "A05", Names('A', 3, 7), 3},
                      GotoCase{"between", "", "", "A035", Names('A', 2, 6), 3},
                      GotoCase{"beyond_the_end", "", "", "Z", Names('B', 0, 4), 5},
                      GotoCase{"before_the_start", "", "", "", Names('A', 0, 4), 1},
                      GotoCase{"above_prefix_bound", "", "A", "B01", Names('A', 5, 9), 5},
                      GotoCase{"below_prefix_bound", "B", "", "A05", Names('B', 0, 4), 1}),
    [](const auto& info) { return std::string(info.param.what); });

// Bounds act as prefixes: high C keeps CA but not D, and low B drops AZ. An empty low starts at
// the index's first entry.
TEST_F(BrowTest, PrefixBoundsKeepEveryKeyBeginningWithThem) {
  for (const char* k : {"AZ", "B", "BA", "BZZ", "C", "CA", "D"}) Add(k);
  auto b = NewBrowser(6, "B", "C");
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  EXPECT_EQ(Window(*b), (Keys{"B", "BA", "BZZ", "C", "CA", ""}));
  ASSERT_EQ(b->GoLast(*owner_), 0);
  EXPECT_EQ(Window(*b), (Keys{"B", "BA", "BZZ", "C", "CA", ""}));
  EXPECT_EQ(b->GetCurRow(), 5);
  uint16_t moved = 9;
  // CA is the last entry in range, so stepping forward moves nothing and still returns 0.
  EXPECT_EQ(b->ForwardBy(*owner_, 3, 1, true, moved), 0);
  EXPECT_EQ(moved, 0);

  auto single = NewBrowser(6, "", "B");
  ASSERT_EQ(single->GoLast(*owner_), 0);
  EXPECT_EQ(Window(*single), (Keys{"AZ", "B", "BA", "BZZ", "", ""}));

  auto none = NewBrowser(6, "X", "Y");
  EXPECT_EQ(none->GoFirst(*owner_), 1);
  EXPECT_EQ(Window(*none), Keys(6, ""));
}

// After a deletion, Refresh keeps the cursor row and fills it with the next live entry, so A03
// replaces A02. When the deleted entry was the last, the entry before it takes the cursor row and
// the window takes one more entry from above.
TEST_F(BrowTest, RefreshAfterTheCursorRecordWasDeleted) {
  AddNames('A', 10);
  auto b = NewBrowser(4);
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  uint16_t moved = 0;
  // Mode 0 leaves the cursor where it is; setting row 2 then puts it on A02 within A01..A04.
  ASSERT_EQ(b->ForwardBy(*owner_, 1, 0, true, moved), 0);
  b->SetCurRow(2);
  ASSERT_EQ(b->CurrentKey(), IFDKeyStr("A02"));
  Del(b->CurrentRef());
  ASSERT_EQ(b->Refresh(*owner_), 0);
  EXPECT_EQ(Window(*b), (Keys{"A01", "A03", "A04", "A05"}));
  EXPECT_EQ(b->GetCurRow(), 2);
  EXPECT_EQ(Text(*b, 2), "A03;T");

  ASSERT_EQ(b->GoLast(*owner_), 0);
  Del(b->CurrentRef());
  ASSERT_EQ(b->Refresh(*owner_), 0);
  EXPECT_EQ(Window(*b), (Keys{"A05", "A06", "A07", "A08"}));
  EXPECT_EQ(b->GetCurRow(), 4);
}

// Shrinking below the cursor row moves the window so the cursor's entry ends on the new last row.
// With the cursor on row 7 (A06), three rows give A04..A06 with the cursor on row 3, and the
// dropped rows are cleared to reference 0.
TEST_F(BrowTest, ShrinkKeepsTheCursorRowVisible) {
  AddNames('A', 20);
  auto b = NewBrowser(10);
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  b->SetCurRow(7);
  ASSERT_EQ(b->ShrinkTo(*owner_, 3), 0);
  EXPECT_EQ(Window(*b), Names('A', 4, 6));
  EXPECT_EQ(b->GetCurRow(), 3);
  EXPECT_EQ(Text(*b, 3), "A06;T");
  for (int i = 4; i <= 10; ++i) EXPECT_EQ(b->Row(i).Ref, 0) << i;

  b->SetCurRow(1);
  ASSERT_EQ(b->ShrinkTo(*owner_, 2), 0);  // the cursor fits: the window keeps its top
  EXPECT_EQ(Window(*b), Names('A', 4, 5));
  EXPECT_EQ(b->GetCurRow(), 1);
}

// Growing with no entries below fills the new rows from above and moves the cursor down with its
// entry: A06..A09 grown to seven rows becomes A03..A09, with A09 still current on row 7.
TEST_F(BrowTest, GrowAtTheEndTakesEntriesFromAbove) {
  AddNames('A', 10);
  auto b = NewBrowser(8);
  b->SetRows(4);
  ASSERT_EQ(b->GoLast(*owner_), 0);
  ASSERT_EQ(b->GrowTo(*owner_, 7), 0);
  EXPECT_EQ(Window(*b), Names('A', 3, 9));
  EXPECT_EQ(b->GetCurRow(), 7);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(Text(*b, i), Names('A', 3, 9)[i - 1] + ";T");

  ASSERT_EQ(b->GoFirst(*owner_), 0);
  // At the start there is room below, so the new row takes A07 and the cursor stays on row 1.
  ASSERT_EQ(b->GrowTo(*owner_, 8), 0);
  EXPECT_EQ(Window(*b), Names('A', 0, 7));
  EXPECT_EQ(b->GetCurRow(), 1);
}

// The thumb maps over the whole name index, not just the A1 range given to the browser: position 0
// is A00 and the end of the scale is A39.
TEST_F(BrowTest, ThumbEndsAreTheEndsOfTheWholeIndex) {
  AddNames('A', 40);
  auto b = NewBrowser(5, "A1", "A1");
  constexpr uint16_t kScale = 63;
  int32_t ref = 0;
  IFDKeyStr key;
  ASSERT_EQ(b->KeyForThumb(*owner_, 0, kScale, ref, key), 0);
  EXPECT_EQ(key, IFDKeyStr("A00"));
  ASSERT_EQ(b->KeyForThumb(*owner_, kScale, kScale, ref, key), 0);
  EXPECT_EQ(key, IFDKeyStr("A39"));

  // Positions grow with the key, from 0 to Scale, and a position maps to an entry near it.
  uint16_t prev = 0;
  // FindRec supplies the reference that ThumbForKey needs alongside the key.
  for (const std::string& name : Names('A', 0, 39)) {
    uint16_t pos = 999;
    f_->FindRec(kNameKey, IFDKeyStr(name));
    ASSERT_EQ(b->ThumbForKey(pos, kScale, f_->CurrentRef, IFDKeyStr(name)), 0);
    EXPECT_GE(pos, prev) << name;
    EXPECT_LE(pos, kScale);
    if (name == "A00") {
      EXPECT_EQ(pos, 0);
    }
    if (name == "A39") {
      EXPECT_EQ(pos, kScale);
    }
    prev = pos;
  }
  // A position mapped to a key and back must land within 2 of where it started.
  for (uint16_t pos : {10, 31, 50}) {
    ASSERT_EQ(b->KeyForThumb(*owner_, pos, kScale, ref, key), 0);
    uint16_t back = 0;
    ASSERT_EQ(b->ThumbForKey(back, kScale, ref, key), 0);
    EXPECT_LE(std::abs(back - pos), 2) << pos << " " << key.View();
  }
}

// An index entry left pointing at a deleted record makes that row unreadable. The window still
// shows all six keys and row 3 gets the base owner's notice. Building stops there, so row 4 stays
// empty, and the call returns 1 with Valid false.
TEST_F(BrowTest, UnreadableRecordIsMarkedAndEndsTheBuild) {
  AddNames('A', 6);
  f_->FindRec(kNameKey, IFDKeyStr("A02"));
  const int32_t gone = f_->CurrentRef;
  Del(gone);
  // The index still points at the deleted record.
  ASSERT_EQ(f_->IFDFileBase::InsertIndexKey(kNameKey, gone, IFDKeyStr("A02")), 0);
  auto b = NewBrowser(6);
  EXPECT_EQ(b->GoFirst(*owner_), 1);
  EXPECT_FALSE(b->Valid);
  EXPECT_EQ(Window(*b), Names('A', 0, 5));
  EXPECT_EQ(b->Row(3).Status, kRowUnreadable);
  EXPECT_EQ(Text(*b, 3), " ***** Datensatz nicht lesbar *****");
  EXPECT_EQ(Text(*b, 2), "A01;T");
  EXPECT_EQ(Text(*b, 4), "");  // rows after it are not built
  EXPECT_EQ(owner_->failedBuilds, 1);
}

TEST_F(BrowTest, FilterSkipsEntriesInEveryDirection) {
  AddNames('A', 12);
  // Accepts keys whose last digit is even, as the expected windows show.
  owner_->filter = [](const RowRec& rr) { return (rr.Key.Chars[2] - '0') % 2 == 0; };
  auto b = NewBrowser(3);
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  EXPECT_EQ(Window(*b), (Keys{"A00", "A02", "A04"}));
  uint16_t moved = 0;
  // The step counts accepted entries only: two forward from A00, A02, A04 gives A04, A06, A08.
  ASSERT_EQ(b->ForwardBy(*owner_, 2, 1, true, moved), 0);
  EXPECT_EQ(Window(*b), (Keys{"A04", "A06", "A08"}));
  ASSERT_EQ(b->GoLast(*owner_), 0);
  EXPECT_EQ(Window(*b), (Keys{"A06", "A08", "A10"}));
  // A05 is filtered out, so row 2 takes the next accepted entry, A06.
  ASSERT_EQ(b->GotoKey(*owner_, kNameKey, 3, 2, 0, IFDKeyStr("A05")), 0);
  EXPECT_EQ(Window(*b), (Keys{"A04", "A06", "A08"}));
}

// The name and town go in as stored bytes and must come out of the built row text as the expected
// bytes; plain letters pass through unchanged.
TEST_F(BrowTest, RowTextShowsWindowsCharacters) {
  Add("M\x81LLER", "\x84\x94\xE1\xFB");
  auto b = NewBrowser(2);
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  EXPECT_EQ(Text(*b, 1), "M\xFCLLER;\xE4\xF6\xDFY");
}

// With keep set, the browser puts the file back on the record that was current before. Without it,
// the file stays on the last row read, row 3.
TEST_F(BrowTest, KeepPositionRestoresTheCurrentRecord) {
  AddNames('A', 8);
  f_->FindRec(kNameKey, IFDKeyStr("A05"));
  const int32_t current = f_->CurrentRef;
  auto keep = NewBrowser(3, "", "", true);
  ASSERT_EQ(keep->GoFirst(*owner_), 0);
  EXPECT_EQ(f_->CurrentRef, current);
  auto plain = NewBrowser(3);
  ASSERT_EQ(plain->GoFirst(*owner_), 0);
  EXPECT_EQ(f_->CurrentRef, plain->Row(3).Ref);  // the last row read
}

// ReadCurrentRow loads the row's record into the file buffer but does not rebuild the row's text.
TEST_F(BrowTest, ReadCurrentRowLoadsTheRecordAndLeavesTheRow) {
  AddNames('A', 5);
  auto b = NewBrowser(4);
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  b->SetCurRow(2);
  b->Row(2).Line(1).Assign("shown");
  ASSERT_EQ(b->ReadCurrentRow(*owner_, b->Row(2)), 0);
  EXPECT_EQ(f_->CurrentRef, b->Row(2).Ref);
  EXPECT_EQ(Rec(f_).Name, std::string("A01"));
  EXPECT_EQ(Text(*b, 2), "shown");
}

// SetCurRow clamps to 1 and to the last filled row, 3 here. SetRows ignores 0 and any size beyond
// the five-row buffer, so the window stays at 5 rows.
TEST_F(BrowTest, CursorAndWindowSizeStayWithinBounds) {
  AddNames('A', 3);
  auto b = NewBrowser(5);
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  b->SetCurRow(0);
  EXPECT_EQ(b->GetCurRow(), 1);
  b->SetCurRow(9);
  EXPECT_EQ(b->GetCurRow(), 3);
  b->SetRows(0);
  EXPECT_EQ(b->GetRows(), 5);
  b->SetRows(6);
  EXPECT_EQ(b->GetRows(), 5);
  EXPECT_TRUE(b->EngineIdle());
  // A window larger than the buffer is refused without a change.
  EXPECT_EQ(b->GotoKey(*owner_, kNameKey, 6, 1, 0, IFDKeyStr("A02")), 0);
  EXPECT_EQ(Window(*b), (Keys{"A00", "A01", "A02", "", ""}));
}

// Reading rows changes neither the retry delay nor the file's ask handler, which must still be the
// fixture's recorder with limit 32.
TEST_F(BrowTest, RowReadsPutTheRetrySettingsBack) {
  AddNames('A', 5);
  const int32_t delayBefore = RetryDelayBase;
  auto b = NewBrowser(3);
  ASSERT_EQ(b->GoFirst(*owner_), 0);
  EXPECT_EQ(RetryDelayBase, delayBefore);
  uint16_t limit = 0;
  IFDAskProc ask = nullptr;
  f_->GetAskHandler(limit, ask);
  EXPECT_EQ(limit, 32);
  EXPECT_EQ(ask, &DbTest::AskRecorder);
}

// Shared is set on the file before construction, so the browser takes it over, then walks, steps
// and maps the thumb with the same results as an unshared file.
TEST_F(BrowTest, SharedFileWalksUnderTheReadLock) {
  AddNames('A', 12);
  f_->Shared = true;
  auto b = NewBrowser(4);
  ASSERT_TRUE(b->Shared);
  ASSERT_EQ(b->GoLast(*owner_), 0);
  uint16_t moved = 0;
  ASSERT_EQ(b->BackwardBy(*owner_, 4, 1, true, moved), 0);
  EXPECT_EQ(Window(*b), Names('A', 4, 7));
  ASSERT_EQ(b->ForwardBy(*owner_, 2, 1, true, moved), 0);
  EXPECT_EQ(Window(*b), Names('A', 6, 9));
  int32_t ref = 0;
  IFDKeyStr key;
  EXPECT_EQ(b->KeyForThumb(*owner_, 30, 63, ref, key), 0);
  EXPECT_GT(ref, 0);
  f_->Shared = false;
}

TEST_F(BrowTest, AskProcRefusesAccessConflictsOnly) {
  for (uint8_t s : {1, 2, 3, 5, 6}) EXPECT_FALSE(BrowserAskProc("BROW", s)) << int(s);
}

// The allocation limit is raised one step at a time from 0 until construction succeeds. Every
// failed try must throw EConstructorInvalid with the memory message, and the limit is set back to
// -1 after each try.
TEST_F(BrowTest, MemoryShortageRaisesWithItsMessage) {
  f_->EnsureOpen();
  bool built = false;
  for (long n = 0; n < 100 && !built; ++n) {
    SetEngineAllocLimit(n);
    try {
      TKBrowser b(f_, kNameKey, "", "", false, 10, 2);
      built = true;
    } catch (const EConstructorInvalid& e) {
      EXPECT_STREQ(e.what(), "Speicherallocierung fehlgeschlagen!") << n;
    }
    SetEngineAllocLimit(-1);
  }
  EXPECT_TRUE(built);
}

TEST_F(BrowTest, UnopenableFileRaisesWithItsMessage) {
  // With the fixture's ask answer set to false, a file whose folder does not exist cannot be
  // opened, and construction must throw with the open-failure message.
  askAnswer_ = false;
  IFDFile* missing = IFDFile::Init(nullptr, {.Name = "GONE",
                                             .FileName = dir_.File("no/such/GONE"),
                                             .RecLen = kTestRecLen,
                                             .KeyCount = 3,
                                             .BufSize = kTestRecLen,
                                             .KeyProc = TestKeys,
                                             .RetryLimit = 2});
  ASSERT_NE(missing, nullptr);
  missing->DefineKey(1, 5, false);
  missing->DefineKey(2, 10, false);
  missing->DefineKey(3, 10, true);
  try {
    TKBrowser b(missing, kNameKey, "", "", false, 10, 1);
    ADD_FAILURE() << "no exception";
  } catch (const EConstructorInvalid& e) {
    EXPECT_STREQ(e.what(),
                 "Datenbank kann nicht ge\xF6"
                 "ffnet werden!");
  }
  // Both are global, so they are reset for the tests that follow.
  IFDResult = 0;
  ErrorManager->Init();
}

}  // namespace
