#include "app/stationdata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/awardsheet.h"
#include "app/datetext.h"
#include "engine/dateconv.h"
#include "tests/app/appfixture.h"

namespace {

class StationTest : public AppTest {};

// What is typed comes back normalized; the file is the documented one, byte for byte.
TEST_F(StationTest, SavedDataReadBackAsTheFileDocumentsIt) {
  StationData d;
  d.Call = " dl9zzz/p ";
  d.Name = "J\xF6rg M\xFCller";
  d.Address = "\nMusterweg 1\n\n12345 K\xF6ln\n\n";
  d.Dok = "a01";
  d.Locator = "jo62QM";
  ASSERT_TRUE(SaveStation(d).Ok());
  EXPECT_EQ(Content(kStationFile),
            "# Eigene Stationsdaten f\xFCr den Diplomantrag, eine Angabe je Zeile (NAME=Wert):\r\n"
            "# Rufzeichen, Name, Anschrift (eine Zeile je Zeile der Anschrift), DOK, Locator\r\n"
            "Rufzeichen=DL9ZZZ/P\r\nName=J\xF6rg M\xFCller\r\nAnschrift=Musterweg 1\r\n"
            "Anschrift=\r\nAnschrift=12345 K\xF6ln\r\nDOK=A01\r\nLocator=JO62qm\r\n");
  StationData back;
  ASSERT_TRUE(LoadStation(back).Ok());
  EXPECT_EQ(back.Call, "DL9ZZZ/P");
  EXPECT_EQ(back.Address, "Musterweg 1\n\n12345 K\xF6ln");
  EXPECT_EQ(back.Locator, "JO62qm");
  // No file is no data; a file written by hand with LF ends and comments reads as well.
  ASSERT_EQ(remove(kStationFile), 0);
  ASSERT_TRUE(LoadStation(back).Ok());
  EXPECT_EQ(back, StationData());
  Put(kStationFile, "# eigene\nLocator=JO62\n\nRufzeichen=DL1ABC\n");
  ASSERT_TRUE(LoadStation(back).Ok());
  EXPECT_EQ(back.Call, "DL1ABC");
  EXPECT_EQ(back.Locator, "JO62");
}

// A field that cannot be kept is refused, naming the value; nothing is written.
TEST_F(StationTest, RefusesFieldsThatCannotBeKept) {
  const struct {
    StationData d;
    StationError error;
    const char* value;
  } cases[] = {
      {{"DL1ABC-1", "", "", "", ""}, StationError::kBadCall, "DL1ABC-1"},
      {{"DL1ABCDEFGHIJKLMNOPQRS", "", "", "", ""},
       StationError::kBadCall,
       "DL1ABCDEFGHIJKLMNOPQRS"},
      {{"", "Hans\tMuster", "", "", ""}, StationError::kControlChar, "Hans\tMuster"},
      {{"", "", "Weg 1\r2", "", ""}, StationError::kControlChar, "Weg 1\r2"},
      {{"", "", "", "A-01", ""}, StationError::kBadDok, "A-01"},
      {{"", "", "", "", "JO6"}, StationError::kBadLocator, "JO6"},
      {{"", "", "", "", "SO62"}, StationError::kBadLocator, "SO62"},
      {{"", "", "", "", "JO62qz"}, StationError::kBadLocator, "JO62qz"},
  };
  for (const auto& c : cases) {
    const StationResult r = SaveStation(c.d);
    EXPECT_EQ(r.Error, c.error) << c.value;
    EXPECT_EQ(r.Value, c.value);
  }
  struct stat st {};
  EXPECT_NE(stat(kStationFile, &st), 0);
  EXPECT_EQ(StationMessage(SaveStation({"", "", "", "", "JO6"}), false),
            "\"JO6\" is no locator (such as JO62 or JO62qm)");
  EXPECT_EQ(StationMessage(SaveStation({"", "", "", "", "JO6"}), true),
            "\"JO6\" ist kein Locator (etwa JO62 oder JO62qm).");
}

// A file that breaks the form or cannot be read is reported with its line and never written
// over, neither by a save nor by the sheet (which refuses rather than print blank lines).
TEST_F(StationTest, BrokenOrUnreadableFileIsNeverOverwritten) {
  const struct {
    const char* file;
    StationError error;
    int line;
    const char* value;
  } cases[] = {
      {"Rufzeichen=DL1ABC\r\nRufzeichen=DL2ABC\r\n", StationError::kTwice, 2, "Rufzeichen"},
      {"# x\r\nStrasse=Weg 1\r\n", StationError::kUnknownName, 2, "Strasse"},
      {"DL1ABC\r\n", StationError::kBadLine, 1, "DL1ABC"},
      {"Locator=XX99\r\n", StationError::kBadLocator, 0, "XX99"},
  };
  uint8_t bytes[kDiplomRecLen] = {};
  const DiplomRec award(bytes);
  for (const auto& c : cases) {
    Put(kStationFile, c.file);
    StationData d;
    d.Call = "kept";
    const StationResult r = LoadStation(d);
    EXPECT_EQ(r.Error, c.error) << c.file;
    EXPECT_EQ(r.Line, c.line) << c.file;
    EXPECT_EQ(r.Value, c.value) << c.file;
    EXPECT_EQ(d, StationData());
    EXPECT_EQ(SaveStation({"DL9ZZZ", "", "", "", ""}).Error, c.error);
    EXPECT_EQ(Content(kStationFile), c.file);
    std::string html;
    const char* unreadable = nullptr;
    EXPECT_FALSE(AwardSheetHtmlWithTexts(award, {}, html, unreadable));
    EXPECT_STREQ(unreadable, kStationFile);
  }
  EXPECT_EQ(StationMessage({StationError::kTwice, 2, "Rufzeichen"}, true),
            "Stationsdaten.txt, Zeile 2: \"Rufzeichen\" steht zweimal da.");
  ASSERT_EQ(remove(kStationFile), 0);
  ASSERT_EQ(mkdir(kStationFile, 0755), 0);
  StationData d;
  EXPECT_EQ(LoadStation(d).Error, StationError::kUnreadable);
  EXPECT_EQ(SaveStation({"DL9ZZZ", "", "", "", ""}).Error, StationError::kUnreadable);
  struct stat st {};
  ASSERT_EQ(stat(kStationFile, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// The sheet made from the files carries the station file's applicant and today's date.
TEST_F(StationTest, SheetFromTheFilesNamesTheApplicantAndToday) {
  ASSERT_TRUE(SaveStation({"DL9ZZZ", "", "", "", "JO62qm"}).Ok());
  uint8_t bytes[kDiplomRecLen] = {};
  const DiplomRec award(bytes);
  std::string html;
  const char* unreadable = nullptr;
  ASSERT_TRUE(AwardSheetHtmlWithTexts(award, {}, html, unreadable));
  EXPECT_NE(html.find("<tr><td><b>Rufzeichen</b></td><td>DL9ZZZ</td></tr>"), std::string::npos)
      << html;
  EXPECT_NE(html.find("<td>" + DayText(CurrentDayNumber()) + "</td>"), std::string::npos);
}

}  // namespace
