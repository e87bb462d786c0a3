#include "app/changereport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/comparedlist.h"
#include "app/dbaseimport.h"
#include "app/ownaward.h"
#include "base/userio.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/app/appfixture.h"

namespace {

// One award of a published list version; its announcement text goes into the memo file.
struct Award {
  Award(int nr, std::string name, std::string issuer = "DARC", std::string edit = "20240131",
        std::string text = "")
      : Nr(nr), Name(name), Issuer(issuer), Edit(edit), Text(text) {}
  int Nr;
  std::string Name;
  std::string Issuer;
  std::string Edit;
  std::string Text;  // empty: no announcement text
};

std::string Field(const std::string& s, size_t len, bool right = false) {
  std::string f = s.substr(0, len);
  if (right) return std::string(len - f.size(), ' ') + f;
  f.resize(len, ' ');
  return f;
}

// Writes DIPLOME.DBF and DIPLOME.DBT of a list version. Texts take memo blocks in list order, so
// a text added before an award moves that award's text to another block number.
void WriteList(const std::vector<Award>& awards) {
  std::string table(kTableHeaderCopyLen, '\0');
  table[0] = 0x83;
  for (int i = 0; i < 4; ++i) table[4 + i] = static_cast<char>(awards.size() >> (8 * i));
  table[8] = static_cast<char>(kTableHeaderCopyLen & 0xFF);
  table[9] = static_cast<char>(kTableHeaderCopyLen >> 8);
  std::string memo(kMemoBlockLen, '\0');
  for (const Award& a : awards) {
    std::string ref;
    if (!a.Text.empty()) {
      ref = std::to_string(memo.size() / kMemoBlockLen);
      std::string block = a.Text + "\x1A\x1A";
      block.resize(kMemoBlockLen, '\0');
      memo += block;
    }
    std::string row = " " + Field(a.Name, 30) + Field(a.Issuer, 10) + Field("CQ DL", 20);
    row += Field("19980305", 8) + Field(a.Edit, 8) + Field("", 8);
    row += Field("Hans", 15) + Field("M\x81ller", 20) + Field("D", 4) + Field("12345", 8);
    row += Field("Berlin", 30) + Field("Hauptstr.", 25) + Field("1a", 8) + Field("DL1ABC", 6);
    row += Field("Herr", 5) + Field("Kurzer Text", 65) + Field("DL", 4);
    row += Field(ref, 10, true) + Field(std::to_string(a.Nr), 5, true) + " " + Field("", 4) +
           Field("100", 4) + Field("", 10) + Field("", 9);
    ASSERT_EQ(row.size(), static_cast<size_t>(kTableRecordLen));
    table += row;
  }
  WriteFileBytes(kTableFile, std::vector<uint8_t>(table.begin(), table.end()));
  WriteFileBytes(kMemoFile, std::vector<uint8_t>(memo.begin(), memo.end()));
}

class ListChangesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();
  }
  static ImportSummary Import(const std::vector<Award>& list) {
    WriteList(list);
    ImportSummary s;
    EXPECT_TRUE(ImportList(false, &s));
    EXPECT_TRUE(s.TableRead);
    EXPECT_NE(access(kListCompareFile, F_OK), 0) << "the work file is removed";
    return s;
  }
  // Each change as "kind nr name: fields", own hiding as a trailing "!".
  static std::vector<std::string> Shown(const ListChanges& c) {
    std::vector<std::string> out;
    for (const AwardChange& a : c.Awards) {
      std::string line =
          std::string("NWC").substr(a.Type, 1) + " " + std::to_string(a.DipNr) + " " + a.Name + ":";
      for (const FieldChange& f : a.Fields) line += " " + f.Label + "=" + f.Old + ">" + f.New;
      out.push_back(line + (a.HiddenByOwn ? " !" : ""));
    }
    return out;
  }
};

const std::vector<Award> kFirst = {
    {10, "Alpha", "DARC", "20240131", "Unchanged text"},        {20, "Beta"},    {30, "Gamma"},
    {40, "Delta", "DARC", "20240131", "Old rules\r\nline two"}, {50, "Epsilon"}, {55, "Zeta"},
};
// Added 5, 35 and 70; withdrew 55; changed the name of 20, the issuer of 30, the text of 40, the
// edit date of 50. The text of 5 moves the unchanged text of 10 to another memo block.
const std::vector<Award> kSecond = {
    {5, "New first", "DARC", "20250101", "A new text"},
    {10, "Alpha", "DARC", "20240131", "Unchanged text"},
    {20, "Beta renamed"},
    {30, "Gamma", "RSGB"},
    {35, "New between"},
    {40, "Delta", "DARC", "20240131", "New rules\r\nline two"},
    {50, "Epsilon", "DARC", "20250615"},
    {70, "New last"},
};

TEST_F(ListChangesTest, SecondVersionReportsExactlyItsChangesInNumberOrder) {
  const ImportSummary first = Import(kFirst);
  EXPECT_FALSE(first.Changes.Compared);  // nothing to compare the first list with
  EXPECT_TRUE(first.ChangeReportFile.empty());
  // The user's own copy of 20: kept over the list's change, which it hides.
  AwardRecord mine;
  ASSERT_TRUE(Awards().FindAward(20, mine));
  mine.Set(diplom::DName, "Beta (mine)");
  MarkOwnAward(mine);
  ASSERT_TRUE(Awards().ChangeAward(Awards().DiplomFile()->GetCurrentRef(), mine));

  const ImportSummary second = Import(kSecond);
  ASSERT_TRUE(second.Changes.Compared);
  EXPECT_EQ(Shown(second.Changes), (std::vector<std::string>{
                                       "N 5 New first:",
                                       "C 20 Beta renamed: Name=Beta>Beta renamed !",
                                       "C 30 Gamma: Ausgeber=DARC>RSGB",
                                       "N 35 New between:",
                                       "C 40 Delta: Ausschreibung=>",
                                       "C 50 Epsilon: Editdatum=31.01.2024>15.06.2025",
                                       "W 55 Zeta:",
                                       "N 70 New last:",
                                   }));
  // The own copy is still what the award file shows.
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(20));
  EXPECT_EQ(Awards().DiplomCurrent().Get(diplom::DName), "Beta (mine)");

  // Kept in the program directory, under the day's name.
  ASSERT_FALSE(second.ChangeReportFile.empty());
  EXPECT_EQ(second.ChangeReportFile.rfind("Listenaenderungen-", 0), 0u);
  const std::string kept = Content(second.ChangeReportFile.c_str());
  EXPECT_NE(kept.find("neu: 3, zurückgezogen: 1, geändert: 4, davon mit eigenem Diplom gleicher "
                      "Nummer: 1\n"),
            std::string::npos);
  EXPECT_NE(kept.find("geändert 20: Beta renamed  [eigenes Diplom gleicher Nummer wird "
                      "angezeigt]\n    Name: \"Beta\" -> \"Beta renamed\"\n"),
            std::string::npos);
  EXPECT_NE(kept.find("geändert 40: Delta\n    Ausschreibung (Text geändert)\n"),
            std::string::npos);
  EXPECT_NE(kept.find("zurückgezogen 55: Zeta\n"), std::string::npos);

  // The same list again: compared, nothing changed, nothing added to the file.
  const ImportSummary again = Import(kSecond);
  EXPECT_TRUE(again.Changes.Compared);
  EXPECT_TRUE(again.Changes.Awards.empty());
  EXPECT_TRUE(again.ChangeReportFile.empty());
  EXPECT_EQ(Content(second.ChangeReportFile.c_str()), kept);
  EXPECT_EQ(ChangeReportText(again.Changes, "x"), "");
}

// A date the list gives only now was no date before, written as the award list shows no date.
TEST_F(ListChangesTest, ADateGivenOnlyNowWasNoDateAsTheListShowsIt) {
  Import({{50, "Epsilon", "DARC", ""}});
  const ImportSummary s = Import({{50, "Epsilon", "DARC", "20250615"}});
  EXPECT_EQ(Shown(s.Changes),
            std::vector<std::string>{"C 50 Epsilon: Editdatum=  .  .    >15.06.2025"});
}

// The report is headed with the local day and minute.
TEST(ReportTime, DayAndMinuteOfTheLocalTime) {
  std::tm t{};
  t.tm_year = 98;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 59;
  EXPECT_EQ(ReportTimeText(t), "05.03.1998 14:05");
  t = {};
  t.tm_year = 124;
  t.tm_mon = 11;
  t.tm_mday = 31;
  EXPECT_EQ(ReportTimeText(t), "31.12.2024 00:00");
}

// The import copy holds the awards in the table's order, which need not be that of the numbers:
// the comparison still walks both lists in number order, whether the numbers lie close together
// or far apart, and takes of a number the table has twice the award the import copy holds.
TEST_F(ListChangesTest, ATableOutOfNumberOrderIsComparedInNumberOrder) {
  const std::vector<std::vector<int>> orders = {{50, 10, 40, 20, 55, 30},
                                                {99999, 7, 50000, 1, 8, 30000, 2}};
  for (const std::vector<int>& numbers : orders) {
    std::vector<Award> list;
    for (const int nr : numbers) list.push_back({nr, "Award " + std::to_string(nr)});
    // A number the table has twice: the import copy keeps the first, whatever the second says.
    list.push_back({numbers[4], "Twice, first version"});
    Import(list);
    std::vector<Award> next;
    for (Award a : list) {
      if (a.Nr == numbers[1]) continue;  // withdrawn
      if (a.Name == "Twice, first version") a.Name = "Twice, second version";
      if (a.Nr == numbers[0] || a.Nr == numbers[3]) a.Name += " (new rules)";
      next.push_back(a);
    }
    next.insert(next.begin() + 1, {numbers[2] + 1, "Added"});
    std::vector<std::string> expected = {
        "C " + std::to_string(numbers[0]) + " Award " + std::to_string(numbers[0]) +
            " (new rules): Name=Award " + std::to_string(numbers[0]) + ">Award " +
            std::to_string(numbers[0]) + " (new rules)",
        "C " + std::to_string(numbers[3]) + " Award " + std::to_string(numbers[3]) +
            " (new rules): Name=Award " + std::to_string(numbers[3]) + ">Award " +
            std::to_string(numbers[3]) + " (new rules)",
        "W " + std::to_string(numbers[1]) + " Award " + std::to_string(numbers[1]) + ":",
        "N " + std::to_string(numbers[2] + 1) + " Added:"};
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return std::stoi(a.substr(2)) < std::stoi(b.substr(2));
    });
    EXPECT_EQ(Shown(Import(next).Changes), expected) << numbers[0];
    ASSERT_EQ(std::remove(kPublishedListFile), 0);  // the next order starts afresh
  }
}

// Texts are compared as a reader of the text file finds them, whatever the file's layout: a start
// line repeated at once begins its text anew, and a later entry of a number already read is never
// read.
TEST_F(ListChangesTest, TextsAreComparedAsTheyAreRead) {
  const std::vector<Award> list = {{10, "Alpha", "DARC", "20240131", "x"},
                                   {40, "Delta", "DARC", "20240131", "y"}};
  auto importWithTexts = [&](const std::string& lines) {
    WriteList(list);
    WriteFileBytes(kListTextFile, std::vector<uint8_t>(lines.begin(), lines.end()));
    ImportSummary s;
    EXPECT_TRUE(ImportList(false, &s));
    return Shown(s.Changes);
  };
  importWithTexts("00000001Rules of 10\r\nline two\r\n00000002Rules of 40\r\n");
  EXPECT_EQ(importWithTexts("00000002begun anew below\r\n00000002Rules of 40\r\n"
                            "00000001Rules of 10\r\nline two\r\n00000002never read\r\n"),
            std::vector<std::string>{});
  EXPECT_EQ(importWithTexts("00000002Rules of 40\r\n00000001Rules of 10\r\nline two\r\n"
                            "00000002\r\n"),
            std::vector<std::string>{});
  EXPECT_EQ(importWithTexts("00000001Rules of 10\r\nline two\r\n00000001\r\n"
                            "00000002Rules of 40\r\n"),
            std::vector<std::string>{"C 10 Alpha: Ausschreibung=>"});
}

// A list whose work file is larger than one read of it: a change near the end is found, and a work
// file that was cut is not taken for a shorter list.
TEST_F(ListChangesTest, LongListsAndACutWorkFile) {
  std::vector<Award> list;
  for (int nr = 1; nr <= 8000; ++nr) list.push_back({nr, "Award number " + std::to_string(nr)});
  Import(list);
  list[7990].Name = "Renamed";
  EXPECT_EQ(Shown(Import(list).Changes),
            std::vector<std::string>{"C 7991 Renamed: "
                                     "Name=Award number 7991>Renamed"});

  ASSERT_TRUE(Awards().OpenImportFile());
  ASSERT_TRUE(SaveListForComparison(kListCompareFile));
  std::vector<uint8_t> saved = ReadFileBytes(kListCompareFile);
  ASSERT_GT(saved.size(), size_t{1} << 20);
  EXPECT_TRUE(CompareWithSavedList(kListCompareFile).Compared);
  for (const size_t cut : {size_t{1}, size_t{20}, saved.size() / 2}) {
    WriteFileBytes(kListCompareFile, {saved.begin(), saved.end() - long(cut)});
    const ListChanges c = CompareWithSavedList(kListCompareFile);
    EXPECT_FALSE(c.Compared) << cut;
    EXPECT_TRUE(c.Awards.empty()) << cut;
  }
  Awards().CloseImportFile();
}

// A table that is refused changes nothing, and leaves no work file behind; the next import still
// compares with the list imported before.
TEST_F(ListChangesTest, RefusedImportKeepsTheComparisonBase) {
  Import(kFirst);
  WriteList(kSecond);
  std::vector<uint8_t> cut = ReadFileBytes(kTableFile);
  cut.resize(cut.size() - kTableRecordLen);
  WriteFileBytes(kTableFile, cut);
  ImportSummary refused;
  ASSERT_TRUE(ImportList(false, &refused));
  EXPECT_TRUE(refused.TableCut);
  EXPECT_FALSE(refused.Changes.Compared);
  EXPECT_NE(access(kListCompareFile, F_OK), 0);

  const ImportSummary s = Import({kFirst.begin(), kFirst.end() - 1});
  EXPECT_EQ(Shown(s.Changes), std::vector<std::string>{"W 55 Zeta:"});
}

// The report compares with the list as the publisher gave it last time, not with what the user kept
// of it: awards the user deleted are not new when the publisher still lists them, and a change the
// publisher made to one of them is reported as a change.
TEST_F(ListChangesTest, AwardsTheUserDeletedAreComparedAsPublished) {
  const auto deleteAwards = [](std::initializer_list<int32_t> numbers) {
    for (const int32_t nr : numbers) {
      AwardRecord award;
      ASSERT_TRUE(Awards().FindAward(nr, award)) << nr;
      ASSERT_TRUE(Awards().DeleteAward(Awards().DiplomFile()->GetCurrentRef(), true)) << nr;
    }
  };
  Import(kFirst);
  deleteAwards({30, 55});
  EXPECT_EQ(Shown(Import(kFirst).Changes), std::vector<std::string>{});
  deleteAwards({30, 40});
  EXPECT_EQ(Shown(Import(kSecond).Changes), (std::vector<std::string>{
                                                "N 5 New first:",
                                                "C 20 Beta renamed: Name=Beta>Beta renamed",
                                                "C 30 Gamma: Ausgeber=DARC>RSGB",
                                                "N 35 New between:",
                                                "C 40 Delta: Ausschreibung=>",
                                                "C 50 Epsilon: Editdatum=31.01.2024>15.06.2025",
                                                "W 55 Zeta:",
                                                "N 70 New last:",
                                            }));
}

// A text with a line that begins with eight digits (a date), or that ends in a line break, is
// compared as the text file gives it back, whether the list is compared with the published list of
// the last import or (the first import after an update) with the import copy: the same list again
// reports nothing.
TEST_F(ListChangesTest, TextsWithADateLineAreComparedLikeWithLike) {
  const std::vector<Award> list = {
      {10, "Alpha", "DARC", "20240131",
       "Regeln\r\n19990101 \xC4nderung der Regeln: neu\r\nweitere Zeile"},
      {20, "Beta", "DARC", "20240131", "19990101 gleich am Anfang"},
      // Memo texts cut at a zero byte right after a line break.
      {30, "Gamma", "DARC", "20240131", std::string("endet mit Zeilenende\r\n\0", 23)},
      {40, "Delta", "DARC", "20240131",
       std::string("endet mit Wagenr\xFC"
                   "cklauf\r\0",
                   26)}};
  for (const bool published : {true, false}) {
    SCOPED_TRACE(published ? "with the published list" : "with the import copy");
    Import(list);
    if (!published) {
      ASSERT_EQ(std::remove(kPublishedListFile), 0);
    }
    EXPECT_EQ(Shown(Import(list).Changes), std::vector<std::string>{});
  }
}

// A comparison that cannot be made is told as failed, never taken for a first import: neither a
// work file that cannot be written nor a published list that cannot be read. The import itself
// is done.
TEST_F(ListChangesTest, AFailedComparisonIsToldAsSuch) {
  for (const char* folder : {kListCompareFile, kPublishedListFile}) {
    SCOPED_TRACE(folder);
    Import(kFirst);
    std::remove(kPublishedListFile);  // the first import after an update has none
    ASSERT_EQ(mkdir(folder, 0755), 0);
    WriteList(kSecond);
    Told told;
    SetUser(&told);
    ImportSummary s;
    ASSERT_TRUE(ImportList(false, &s));
    SetUser(nullptr);
    ASSERT_EQ(rmdir(folder), 0);
    EXPECT_TRUE(s.TableRead);
    EXPECT_FALSE(s.Changes.Compared);
    EXPECT_TRUE(s.Changes.Failed);
    EXPECT_EQ(told.shown, std::vector<std::string>{ListComparisonFailedText()});
    EXPECT_FALSE(ListComparisonFailedText().empty());
    AwardRecord award;
    ASSERT_TRUE(Awards().FindAward(70, award));
  }
}

}  // namespace
