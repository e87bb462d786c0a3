/*
 * Tests the award list's text forms and its search. A diplom record is rendered as a grid row and
 * a header, column titles map to sort keys, and typed text becomes quick-search keys. The Search
 * fixture imports three awards and one text before each test, then opens and rebuilds the award
 * file. Its Find runs SearchAwards and returns the result lines in grid order. ResultNumber reads
 * an award number back from such a line, and DeleteFoundAwards removes awards by number.
 */
#include "app/awardlist.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/awardfiles.h"
#include "app/awardsearch.h"
#include "app/owndata.h"
#include "app/textfiles.h"
#include "base/convert.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/app/appfixture.h"

namespace {

// Row fields are joined by ';' and the number column is five characters wide: 123 is padded to "
// 123", while 123456 does not fit and shows as "*****". NoDate shows as an empty dotted date.
TEST(AwardList, RowTextHeaderAndKeys) {
  uint8_t bytes[kDiplomRecLen] = {};
  const DiplomRec r(bytes);
  r.SetInt(diplom::DipNr, 123);
  r.Set(diplom::DName, "Burgen-Diplom");
  r.Set(diplom::DPrefix, "DL");
  r.SetInt(diplom::Editdatum, NoDate);
  r.Set(diplom::DAusgeber, "DARC");
  r.Set(diplom::DAusschreibung, "Burgen 1");
  EXPECT_EQ(AwardRowText(r), " ;  123;Burgen-Diplom;DL;  .  .    ;DARC;Burgen 1");
  r.SetInt(diplom::DipNr, 123456);
  r.SetInt(diplom::Editdatum, DayNumberOf(2, 2, 2016));
  EXPECT_EQ(AwardRowText(r).substr(0, 8), " ;*****;");
  EXPECT_NE(AwardRowText(r).find(";02.02.2016;"), std::string::npos);

  // The header is padded to 255 characters with fixed column widths; for example, the name column
  // is "Name" plus 25 spaces and ';' at offsets 9 to 38.
  const std::string h = AwardHeaderText();
  EXPECT_EQ(h.size(), 255u);
  EXPECT_EQ(h.substr(0, 9), "  ;Nr.  ;");
  EXPECT_EQ(h.substr(9, 30), "Name" + std::string(25, ' ') + ";");
  EXPECT_EQ(h.substr(39, 27), "Prefix;Editdatum;Ausgeber ;");
  // The first eight entries give the sort key behind each grid column. SortOrderKey accepts the
  // lowercase title "name" and returns 0 for it.
  const auto keys = AwardColumnKeys();
  EXPECT_EQ((std::vector<int>(keys.begin(), keys.begin() + 8)),
            (std::vector<int>{0, 5, 6, 7, 4, 2, 3, 0}));
  EXPECT_EQ(SortOrderKey("Ausgeber"), 2);
  EXPECT_EQ(SortOrderKey("Prefix"), 7);
  EXPECT_EQ(SortOrderKey("name"), 0);
}

// A cleared record's date (day 0) shows as no date, like -1, in the row and in the own-data line.
TEST(AwardList, ClearedDatesShowAsNoDate) {
  uint8_t bytes[kDiplomRecLen] = {};
  const DiplomRec r(bytes);
  for (const int32_t date : {0, NoDate}) {
    r.SetInt(diplom::Eindatum, date);
    r.SetInt(diplom::Editdatum, date);
    r.SetInt(diplom::AktDatum, date);
    EXPECT_EQ(AwardRowText(r), " ;    0;;;  .  .    ;;") << date;
    EXPECT_EQ(FormatOwnLine(r).substr(0, 36), ";;;  .  .    ;  .  .    ;  .  .    ;") << date;
  }
}

// For kKeyDipNr the text is converted to a long key, and non-numeric text such as "12a" throws
// EConvertError. For kKeyName the text is uppercased and not padded.
TEST(AwardList, QuickSearchKeys) {
  EXPECT_EQ(QuickSearchKey("123", kKeyDipNr), LongToKey(123));
  EXPECT_EQ(std::string(QuickSearchKey("m\xFCller stra\xDF"
                                       "e",
                                       kKeyName)
                            .View()),
            "M\xDCLLER STRA\xDF"
            "E");  // not padded; ß unchanged
  try {
    QuickSearchKey("12a", kKeyDipNr);
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "'12a' ist kein g\xFCltiger Integerwert");
  }
}

// Imports awards numbered 17, 5 and 123, plus one import text under reference 00000005.
class Search : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    AddImported("Diplom Berlin", 17, "", "5");
    AddImported("Award of Berlin", 5);
    AddImported("Kassel", 123);
    Put(kImportTextFile, "00000005Ausschreibung mit Leuchtturm\r\n");
    // The award file must be open before the rebuild runs.
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();
  }
  // Passes null as SearchAwards' last argument; the results are returned in the order the grid
  // shows them.
  std::vector<std::string> Find(const std::string& term, SearchOptions o) {
    SearchResults results;
    SearchAwards(term, o, results, nullptr);
    return GridOrder(results);
  }
};

TEST_F(Search, ExactHitsAndTheirLines) {
  SearchOptions o;
  auto lines = Find("berlin", o);
  ASSERT_EQ(lines.size(), 2u);  // highest award number first
  EXPECT_EQ(lines[0],
            "             17 " + std::string("Diplom Berlin") + std::string(37, ' ') + "   ");
  EXPECT_EQ(ResultNumber(lines[1]), std::optional<int32_t>(5));
  EXPECT_EQ(Find("123", o).size(), 1u);  // the award number, though no field holds it
  // With Fields off and Text on, names and texts still match, but the award number 123 no longer
  // does.
  o.Fields = false;
  o.Text = true;  // the name is searched whatever is checked
  EXPECT_EQ(Find("KASSEL", o).size(), 1u);
  EXPECT_EQ(Find("leuchtturm", o).size(), 1u);
  EXPECT_EQ(Find("123", o).size(), 0u);
}

// With Similar on, "BERLIN AWARD" finds "Award of Berlin" at 85% and ranks it first. An exact hit
// shows "100%", and a term with no likeness gives no lines.
TEST_F(Search, SimilarityRanksBelowExactHits) {
  SearchOptions o;
  o.Similar = true;
  const auto lines = Find("BERLIN AWARD", o);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 7), " 85%:  ");
  EXPECT_EQ(ResultNumber(lines[0]), std::optional<int32_t>(5));
  const auto exact = Find("Kassel", o);
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_EQ(exact[0].substr(0, 7), "100%:  ");
  EXPECT_TRUE(Find("BREMEN", o).empty());
}

// The grid's number column holds 8 characters: a number that does not fit reads back as no
// number at all (never as award 0), and every number that fits reads back as itself.
TEST(AwardList, ResultNumbersReadBackOrAreRefused) {
  uint8_t bytes[kDiplomRecLen] = {};
  const DiplomRec r(bytes);
  // 99999999 fills all eight places and -9999999 uses the sign as the eighth, so both fit;
  // 100000000 and -10000000 need nine.
  const struct {
    int32_t Number;
    bool Fits;
  } cases[] = {{0, true},          {17, true},         {99999999, true},   {-9999999, true},
               {100000000, false}, {-10000000, false}, {INT32_MAX, false}, {INT32_MIN, false}};
  for (const auto& c : cases) {
    r.SetInt(diplom::DipNr, c.Number);
    // The line is a seven-character rank prefix followed by the eight-character number column,
    // which ResultNumber parses.
    const std::optional<int32_t> back = ResultNumber(ResultLine(r, true, " 85%"));
    EXPECT_EQ(back, c.Fits ? std::optional<int32_t>(c.Number) : std::nullopt) << c.Number;
  }
  // A line shorter than the columns, or a blank number column, gives no number.
  EXPECT_EQ(ResultNumber("too short"), std::nullopt);
  EXPECT_EQ(ResultNumber(std::string(7, ' ') + std::string(8, ' ') + " blank number"),
            std::nullopt);
}

TEST_F(Search, DeletingFoundAwardsRemovesThemEverywhere) {
  // 999 matches no award and is passed over; award 17 loses its text under reference 5, its key,
  // and the own-data lines.
  DeleteFoundAwards({17, 999});
  std::string text;
  EXPECT_EQ(ReadText("5", text), kTextNotFound);
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(17));
  EXPECT_NE(IFDResult, 0);
  EXPECT_EQ(Content(kOwnDataFile), "");
}

}  // namespace
