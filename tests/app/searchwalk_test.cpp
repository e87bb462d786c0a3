/*
 * Tests the stepwise award search and its helpers: an AwardSearchWalk started on the award file
 * tests one award per Step, in number order, and gives the same lines as SearchAwards.
 * RunSearchWalk drives a walk, calling back when a MessagePacer is due and ending early on a stop
 * flag. TextSnapshot loads the text files in pieces and must answer as ReadText does. Each fixture
 * adds imported awards, then opens and rebuilds the award file before any test runs;
 * GoToFoundAward is checked against a browser over the name key.
 */
#include "app/searchwalk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardlistactions.h"
#include "app/textfiles.h"
#include "engine/dbobject.h"
#include "engine/strconv.h"
#include "tests/app/appfixture.h"

namespace {

// Five awards whose numbers are not in the order of their names; every one is a hit for "DIPLOM".
class SearchWalk : public AppTest {
 protected:
  // In name order these are Anker 10, Burg 20, Dom 50, Eulen 30, Insel 40, so a walk by name would
  // give 10, 20, 50, 30, 40 instead of 10 to 50.
  void SetUp() override {
    AppTest::SetUp();
    AddImported("Eulen-Diplom", 30);
    AddImported("Anker-Diplom", 10);
    AddImported("Dom-Diplom", 50);
    AddImported("Burg-Diplom", 20);
    AddImported("Insel-Diplom", 40);
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();
  }

  // The award numbers of the result lines, in the order of the list.
  static std::vector<int32_t> Numbers(const SearchResults& results) {
    std::vector<int32_t> n;
    // A line without a readable number counts as 0, so it shows up as a wrong number in the
    // comparison.
    for (const std::string& line : results) n.push_back(ResultNumber(line).value_or(0));
    return n;
  }
  // Makes the found award the file's current record, then returns its reference for a later
  // GetRecByRef.
  static int32_t RefOf(int32_t number) {
    Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(number));
    return Awards().DiplomFile()->GetCurrentRef();
  }
};

TEST_F(SearchWalk, TestsEveryAwardOnceInNumberOrderWhateverIsReadBetweenTwoSteps) {
  SearchResults expected;
  SearchAwards("diplom", {}, expected, nullptr);
  ASSERT_EQ(expected.size(), 5u);
  // Award 50 is the last one in number order, so reading it moves the current record away from
  // where the walk waits.
  const int32_t otherRef = RefOf(50);
  const struct {
    const char* what;
    std::function<void(int step)> between;
    std::vector<int32_t> numbers;
  } cases[] = {
      {"nothing", [](int) {}, {10, 20, 30, 40, 50}},
      {"another award read",
       [&](int) { Awards().DiplomFile()->GetRecByRef(otherRef); },
       {10, 20, 30, 40, 50}},
      {"the waiting award deleted",
       [&](int step) {
         // Only after step 1, when 10 is tested and 20 is next: 20 is deleted and the current
         // record moved, so the walk must find 30 without relying on the file's position.
         if (step != 1) return;
         Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(20));
         Awards().DiplomFile()->Delete(DeleteThen::kStay);
         Awards().DiplomFile()->GetRecByRef(otherRef);
       },
       {10, 30, 40, 50}},
  };
  for (const auto& c : cases) {
    AwardSearchWalk walk("diplom", {});
    SearchResults results;
    ASSERT_TRUE(walk.Start()) << c.what;
    for (int step = 1; walk.Pending(); ++step) {
      const size_t before = results.size();
      walk.Step(results);
      // Every award matches "diplom", so each step adds exactly one line.
      ASSERT_EQ(results.size(), before + 1) << c.what;
      c.between(step);
    }
    EXPECT_EQ(walk.Tested(), static_cast<int>(c.numbers.size())) << c.what;
    EXPECT_EQ(Numbers(results), c.numbers) << c.what;
  }
}

TEST_F(SearchWalk, LinesAreTheLinesOfTheWholeSearch) {
  // The walk's lines must equal the whole search's lines in the same order; the first one starts
  // with a 64% score.
  const SearchOptions similar{true, false, false, true};
  SearchResults expected;
  SearchAwards("DIPLON", similar, expected, nullptr);
  AwardSearchWalk walk("DIPLON", similar);
  SearchResults results;
  ASSERT_TRUE(walk.Start());
  while (walk.Pending()) walk.Step(results);
  EXPECT_EQ(results, expected);
  EXPECT_EQ(results.begin()->substr(0, 7), " 64%:  ");
}

TEST_F(SearchWalk, AStopRequestEndsTheWalkBeforeTheNextAwardAndIsCleared) {
  AwardSearchWalk walk("diplom", {});
  SearchResults results;
  // With a zero interval the pacer is due at every turn; the third callback sets stop, and by then
  // awards 10 and 20 have been tested.
  MessagePacer everyTime(MessagePacer::Clock::duration::zero());
  bool stop = false;
  int turns = 0;
  ASSERT_TRUE(walk.Start());
  const int tested = RunSearchWalk(
      walk, results, everyTime, [&] { stop = ++turns == 3; }, stop);
  EXPECT_EQ(tested, 2);
  EXPECT_EQ(Numbers(results), (std::vector<int32_t>{10, 20}));
  EXPECT_FALSE(stop);
  EXPECT_TRUE(walk.Pending());  // the walk can go on from where it stopped
  EXPECT_EQ(RunSearchWalk(
                walk, results, everyTime, [] {}, stop),
            3);
  EXPECT_EQ(results.size(), 5u);
}

TEST_F(SearchWalk, NothingToWalkWithoutAwardFile) {
  // Without an open award file, Start fails and nothing is pending.
  Awards().CloseDiplomFile();
  AwardSearchWalk walk("diplom", {});
  EXPECT_FALSE(walk.Start());
  EXPECT_FALSE(walk.Pending());
}

// The text files loaded in pieces answer as the files read at once do: every kind of line end, a
// last line without one, an entry number twice, a missing file.
TEST_F(SearchWalk, TextsLoadedInPiecesAnswerAsReadText) {
  // Line ends CRLF, LF and CR, a blank line, entry 1 twice and a last line without an end; the
  // refs add an unknown number, an empty ref and a padded one.
  Put(kImportTextFile,
      "00000001Erste Zeile\r\nzweite Zeile\r\n00000002nur LF\nnoch eine\n00000003nur CR\r"
      "x\r\n\r\n00000001doppelt\r\n00000004ohne Ende");
  Put(kOwnTextFile, "00200001Notiz\r\n");
  const char* refs[] = {"1", "2", "3", "4", "200001", "5", "", "  00000002"};
  // Even with 1 MiB pieces, LoadSome must return false at least once before it reports the load
  // done.
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{1} << 20}) {
    TextSnapshot texts;
    int calls = 0;
    while (!texts.LoadSome(piece)) ++calls;
    EXPECT_GT(calls, 0);
    for (const char* ref : refs) {
      std::string expected;
      std::string got;
      EXPECT_EQ(texts.Read(ref, got), ReadText(ref, expected)) << ref << " piece " << piece;
      EXPECT_EQ(got, expected) << ref << " piece " << piece;
    }
  }
  // With the own text file gone, own entries are not found, while imported ones still read, the
  // unended last line included.
  std::remove(kOwnTextFile);
  TextSnapshot missing;
  while (!missing.LoadSome(3)) {
  }
  std::string text;
  EXPECT_EQ(missing.Read("200001", text), kTextNotFound);
  EXPECT_EQ(missing.Read("4", text), kTextImported);
  EXPECT_EQ(text, "ohne Ende");
}

TEST_F(SearchWalk, TextFilesAreLoadedInStepsBeforeTheFirstAward) {
  // 4000 lines of 8 digits, 200 x and CRLF come to 4000 × 210 = 840000 bytes.
  std::string big;
  for (int i = 1; i <= 4000; ++i)
    big += "0000" + std::to_string(1000 + i) + std::string(200, 'x') + "\r\n";
  Put(kImportTextFile, big);
  AwardSearchWalk walk("diplom", {true, true, false, false});
  SearchResults results;
  ASSERT_TRUE(walk.Start());
  int steps = 0;
  while (walk.Pending()) {
    walk.Step(results);
    ++steps;
  }
  EXPECT_EQ(walk.Tested(), 5);
  EXPECT_GT(steps, 5 + 3);  // 800 KB read and split in pieces of 256 KB
}

TEST(MessagePacer, LetsMessagesThroughAtTheFirstTurnThenOncePerInterval) {
  MessagePacer pacer(std::chrono::hours(1));
  // The first call is due at once; a second call within the hour is not.
  EXPECT_TRUE(pacer.Due());
  EXPECT_FALSE(pacer.Due());
  MessagePacer always(MessagePacer::Clock::duration::zero());
  EXPECT_TRUE(always.Due());
  EXPECT_TRUE(always.Due());
}

TEST(ResultGrid, ColumnsCountTextAndNumberCell) {
  // 7-character score, 8-character number, a space, the name padded to 50, three spaces, the short
  // text.
  const std::string line = std::string(" 64%:  ") + "   12345" + " " +
                           std::string("Leuchtturm-Diplom").append(33, ' ') + "   " + "Kurz";
  const auto cols = ResultColumns(line);
  EXPECT_EQ(cols[0], " 64%:  ");
  EXPECT_EQ(cols[1], "   12345");
  EXPECT_EQ(cols[2], std::string("Leuchtturm-Diplom").append(33, ' '));
  EXPECT_EQ(cols[3], "Kurz");
  EXPECT_EQ(ResultColumns("").at(2), "");
  // The first 20 characters end 4 characters into the name, so there is no fourth cell text.
  EXPECT_EQ(ResultColumns(line.substr(0, 20)).at(3), "");

  // One entry has no padding; more are right-aligned to six places, with a Latin-1 umlaut.
  EXPECT_EQ(ResultCountText(1), "1 Eintrag");
  EXPECT_EQ(ResultCountText(2), "     2 Eintr\xE4ge");
  EXPECT_EQ(ResultCountText(123456), "123456 Eintr\xE4ge");

  const struct {
    const char* cell;
    bool ok;
    int32_t number;
  } cells[] = {{"   12345", true, 12345},
               {"7", true, 7},
               {"", false, 0},
               {"   ", false, 0},
               {"12a", false, 0}};
  // The number is only compared when the cell is accepted.
  for (const auto& c : cells) {
    int32_t n = -1;
    EXPECT_EQ(ResultCellNumber(c.cell, n), c.ok) << c.cell;
    if (c.ok) {
      EXPECT_EQ(n, c.number) << c.cell;
    }
  }
}

// Two awards share a name: taking the second one over must show that one, not the first award
// with its name.
class GoToAward : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    AddImported("Anton", 10);
    AddImported("Berta", 20);
    AddImported("Berta", 21);
    AddImported("Caesar", 30);
    AddImported("Dora", 40);
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();
    // The browser is ordered by name and shows three rows, so the two Berta awards stand next to
    // each other.
    browser_ = std::make_unique<TKBrowser>(Awards().DiplomFile(), kKeyName, "", "", false, 3, 1);
    browser_->SetRows(3);
    panel_ = std::make_unique<BrowserListPanel>(*browser_, owner_);
  }
  void TearDown() override {
    panel_.reset();
    browser_.reset();
    AppTest::TearDown();
  }
  std::string CursorNumber() {
    // The award number sits at columns 2 to 6 of the cursor row's first line.
    const std::string row(browser_->Row(browser_->GetCurRow()).Line(1).View());
    return row.substr(2, 5);
  }
  AwardRowOwner owner_;
  std::unique_ptr<TKBrowser> browser_;
  std::unique_ptr<BrowserListPanel> panel_;
};

TEST_F(GoToAward, TheChosenAwardBecomesTheCursorRowWhateverRowWasCurrent) {
  // Every number is looked up from each of the three rows, after going back to the first page.
  for (const int32_t number : {21, 20, 40, 10}) {
    for (uint16_t row = 1; row <= 3; ++row) {
      ASSERT_EQ(browser_->GoFirst(owner_), 0);
      browser_->SetCurRow(row);
      EXPECT_TRUE(GoToFoundAward(*panel_, number));
      EXPECT_EQ(CursorNumber(), FormatNumberPicture("#####", number).View())
          << number << " from row " << row;
    }
  }
  browser_->SetCurRow(2);
  const std::string before = CursorNumber();
  // An unknown number returns false and leaves the cursor where it was.
  EXPECT_FALSE(GoToFoundAward(*panel_, 99));
  EXPECT_EQ(CursorNumber(), before);
}

}  // namespace
