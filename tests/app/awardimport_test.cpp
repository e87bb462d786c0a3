#include "app/awardimport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/dbaseimport.h"
#include "app/importswap.h"
#include "app/ownaward.h"
#include "app/owndata.h"
#include "app/textfiles.h"
#include "base/userio.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/app/appfixture.h"

namespace awardimport_test {  // named: the suite's files are compiled together

struct Row {
  bool Deleted = false;
  std::string Name;
  std::string DipNr;  // the 5-character field as it stands
  std::string DText;  // the 10-character memo reference
  std::string Edit = "20240131";
};

std::string Field(const std::string& s, size_t len, bool right = false) {
  std::string f = s.substr(0, len);
  if (right) return std::string(len - f.size(), ' ') + f;
  f.resize(len, ' ');
  return f;
}

// A table of 318-byte rows after an 802-byte header; `countInHeader` may lie.
std::string MakeTable(const std::vector<Row>& rows, long countInHeader) {
  std::string t(kTableHeaderCopyLen, '\0');
  t[0] = 0x83;
  for (int i = 0; i < 4; ++i) t[4 + i] = static_cast<char>(countInHeader >> (8 * i));
  t[8] = static_cast<char>(kTableHeaderCopyLen & 0xFF);
  t[9] = static_cast<char>(kTableHeaderCopyLen >> 8);
  for (const Row& r : rows) {
    std::string row = r.Deleted ? "*" : " ";
    row += Field("  " + r.Name, 30) + Field("DARC", 10) + Field("Ausschreibung", 20);
    row += Field("19980305", 8) + Field(r.Edit, 8) + Field("", 8);
    row += Field("Hans", 15) + Field("M\x81ller", 20) + Field("D", 4) + Field("12345", 8);
    row += Field("Berlin", 30) + Field("Hauptstr.", 25) + Field("1a", 8) + Field("DL1ABC", 6);
    row += Field("Herr", 5) + Field("Kurzer Text", 65) + Field("DL", 4);
    row += Field(r.DText, 10, true) + Field(r.DipNr, 5, true) + "J" + Field("12", 4) +
           Field("100", 4) + Field("", 10) + Field("QRT", 9);
    EXPECT_EQ(row.size(), static_cast<size_t>(kTableRecordLen));
    t += row;
  }
  return t;
}

std::string Block(const std::string& content) {
  std::string b = content;
  b.resize(kMemoBlockLen, '\0');
  return b;
}

class Import : public AppTest {
 protected:
  // The award file as the program's start leaves it: opened and rebuilt.
  static void StartAwardFile() {
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();
  }
  std::vector<std::string> ImportedNames() {
    std::vector<std::string> out;
    EXPECT_TRUE(Awards().OpenImportFile());
    IFDFile* f = Awards().ImportFile();
    for (f->FirstRec(kImportKeyDipNr); IFDResult == 0; f->NextRec(kImportKeyDipNr)) {
      out.push_back(Awards().ImportCurrent().Get(diplom::DName) + "#" +
                    std::to_string(Awards().ImportCurrent().GetInt(diplom::DipNr)));
    }
    Awards().CloseImportFile();
    return out;
  }
};

TEST_F(Import, TableAndMemoBecomeImportCopyAndTexts) {
  Put(kTableFile, MakeTable({{false, "Alpha", "10", "1"},
                             {true, "Deleted", "11", ""},
                             {false, "Beta", "   20", "  2"},
                             {false, "Twice", "10", "0"},
                             {false, "Gamma", "30", "         "},
                             {false, "Bad", "3x", "99"}},
                            6));
  Put(kMemoFile, Block("") +
                     Block("Gr\x81\xE1"
                           "e\x1A\x1A") +
                     Block("zwei\x1A") + std::string(100, 'z'));
  StartAwardFile();
  ImportSummary s;
  ASSERT_TRUE(ImportList(false, &s));
  EXPECT_TRUE(s.TableRead);
  EXPECT_EQ(s.Rows, 6);
  EXPECT_EQ(s.Added, 3);
  EXPECT_EQ(s.Refused, 2);  // the second 10, and 3x
  EXPECT_EQ(ImportedNames(), (std::vector<std::string>{"Alpha#10", "Beta#20", "Gamma#30"}));
  // Zero bytes end a memo before 0x1A; the reference past the end adds nothing.
  EXPECT_EQ(Content(kImportTextFile),
            "00000001Gr\xFC\xDF"
            "e\x1A\x1A\r\n00000002zwei\x1A\r\n");
  EXPECT_EQ(Content(kTableHeaderFile).size(), static_cast<size_t>(kTableHeaderCopyLen));

  // The fields of a row.
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(20));
  ASSERT_EQ(IFDResult, 0);
  const AwardRecord r = Awards().DiplomCurrent();
  EXPECT_EQ(r.Get(diplom::DName), "Beta");
  EXPECT_EQ(r.Get(diplom::MNachname), "M\x81ller");  // table texts stay as they are
  EXPECT_EQ(r.Get(diplom::DText), "         2");     // copied unchanged
  EXPECT_EQ(r.GetInt(diplom::Eindatum), DayNumberOf(5, 3, 1998));
  EXPECT_EQ(r.GetInt(diplom::AktDatum), NoDate);
  EXPECT_EQ(r.GetChar(diplom::Worked), 'J');
  EXPECT_EQ(r.Get(diplom::Punktziel), "100 ");
}

TEST_F(Import, ListTextFileTakesPrecedenceAndOwnAwardsSurvive) {
  Put(kTableFile, MakeTable({{false, "Alpha", "10", "1"}, {false, "Beta", "20", ""}}, 2));
  Put(kMemoFile, Block("") + Block("memo\x1A"));
  Put(kListTextFile, "00000001From the list file\r\nsecond line\r\n");
  Put(kOwnDataFile, "Beta mine;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;20;J;;;;;E;\r\n");
  StartAwardFile();
  ASSERT_TRUE(ImportList(false));
  EXPECT_EQ(Content(kImportTextFile), "00000001From the list file\r\nsecond line\r\n");
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(20));
  ASSERT_EQ(IFDResult, 0);
  EXPECT_EQ(Awards().DiplomCurrent().Get(diplom::DName), "Beta mine");
}

// Own awards entered or changed since the start reach the own-data file before the award file is
// rebuilt from it, so the import keeps them; when they cannot be written nothing is imported.
// A list text file that exists but cannot be read (a read gives an I/O error) is not an empty one:
// the import changes nothing instead of emptying the imported texts.
TEST_F(Import, AnUnreadableListTextFileChangesNothing) {
  Put(kTableFile, MakeTable({{false, "Alpha", "10", "1"}}, 1));
  Put(kListTextFile, "00000001From the list file\r\n");
  StartAwardFile();
  ASSERT_TRUE(ImportList(false));
  Put(kTableFile, MakeTable({{false, "Other", "30", "1"}}, 1));
  std::remove(kListTextFile);
  std::filesystem::create_symlink("/proc/self/mem", kListTextFile);
  Told told;
  SetUser(&told);
  ImportSummary s;
  ASSERT_TRUE(ImportList(false, &s));
  SetUser(nullptr);
  EXPECT_TRUE(s.ListTextUnreadable);
  EXPECT_FALSE(s.TableRead);
  EXPECT_EQ(told.shown, std::vector<std::string>{"Die Datei DIPLOMETXT.DAT kann nicht gelesen "
                                                 "werden. Es wurde nichts ge\xE4ndert."});
  EXPECT_EQ(ImportedNames(), std::vector<std::string>{"Alpha#10"});
  EXPECT_EQ(Content(kImportTextFile), "00000001From the list file\r\n");
}

// The new import copy and its texts are put in place together: when the texts cannot be written
// the user is told, and the old list keeps its awards and its texts (no new awards under the texts
// of the list before).
TEST_F(Import, TextsThatCannotBeWrittenLeaveTheOldList) {
  Put(kTableFile, MakeTable({{false, "Alpha", "10", "1"}}, 1));
  Put(kMemoFile, Block("") + Block("Old text"));
  StartAwardFile();
  ASSERT_TRUE(ImportList(false));
  Put(kTableFile, MakeTable({{false, "Beta", "20", "1"}}, 1));
  Put(kMemoFile, Block("") + Block("New text"));
  // A folder in the place of the work text file's temporary file refuses the write.
  std::filesystem::create_directories(std::string(kImportTextWorkFile) + ".new/in");
  Told told;
  SetUser(&told);
  ImportSummary s;
  ASSERT_TRUE(ImportList(false, &s));
  SetUser(nullptr);
  EXPECT_TRUE(s.TableRead);
  EXPECT_TRUE(s.TextsUnsaved);
  EXPECT_EQ(s.Texts, 0);
  EXPECT_EQ(told.shown, std::vector<std::string>{"Die eingelesene Liste konnte nicht gespeichert "
                                                 "werden (QXDIPDT, QXDIPT.DAT). Es wurde nichts "
                                                 "ge\xE4ndert."});
  EXPECT_EQ(ImportedNames(), std::vector<std::string>{"Alpha#10"});
  EXPECT_EQ(Content(kImportTextFile), "00000001Old text\r\n");
  AwardRecord shown;
  EXPECT_TRUE(Awards().FindAward(10, shown));
  EXPECT_FALSE(Awards().FindAward(20, shown));
  for (const char* left : {"QXDIPDN.DAT", "QXDIPDN.IX", kImportTextWorkFile, kImportSwapFile}) {
    EXPECT_FALSE(std::filesystem::exists(left)) << left;
  }
}

TEST_F(Import, OwnAwardsOfTheSameRunSurvive) {
  Put(kTableFile, MakeTable({{false, "Alpha", "10", ""}, {false, "Beta", "20", ""}}, 2));
  StartAwardFile();
  ASSERT_TRUE(ImportList(false));
  AwardRecord beta;
  ASSERT_TRUE(Awards().FindAward(20, beta));
  beta.Set(diplom::DName, "Beta changed");
  MarkOwnAward(beta);
  ASSERT_TRUE(Awards().ChangeAward(Awards().DiplomFile()->GetCurrentRef(), beta));
  AwardRecord own;
  own.Set(diplom::DName, "New own");
  own.SetInt(diplom::DipNr, 10000);
  MarkOwnAward(own);
  ASSERT_TRUE(Awards().AddAward(own));

  ImportSummary s;
  ASSERT_TRUE(ImportList(false, &s));
  EXPECT_TRUE(s.OwnAwardsSaved);
  const auto names = [] {
    std::vector<std::string> out;
    for (Awards().DiplomFile()->FirstRec(kKeyDipNr); IFDResult == 0;
         Awards().DiplomFile()->NextRec(kKeyDipNr)) {
      out.push_back(Awards().DiplomCurrent().Get(diplom::DName));
    }
    return out;
  };
  const std::vector<std::string> all = {"Alpha", "Beta changed", "New own"};
  EXPECT_EQ(names(), all);

  // The own-data file cannot be written (a folder stands in its way): the import stops first.
  std::remove(kOwnDataFile);
  ASSERT_EQ(mkdir(kOwnDataFile, 0755), 0);
  Put(kTableFile, MakeTable({{false, "Other", "30", ""}}, 1));
  ASSERT_TRUE(ImportList(false, &s));
  EXPECT_FALSE(s.OwnAwardsSaved);
  EXPECT_FALSE(s.TableRead);
  EXPECT_EQ(names(), all);
  EXPECT_EQ(ImportedNames(), (std::vector<std::string>{"Alpha#10", "Beta#20"}));
}

// A memo reference is read by the same rule wherever it is used: a text that the import writes
// can be shown, searched and deleted through the award's reference, and a reference that the text
// files cannot read brings no text in.
TEST_F(Import, MemoReferencesReadByOneRule) {
  const struct {
    const char* Ref;
    const char* Text;  // "" when no text comes in
  } cases[] = {{"0000000001", "eins"},
               {"        +2", ""},
               {"        -3", ""},
               {"   0000004", "vier"},
               {"5         ", "f\xFCnf"}};
  std::vector<Row> rows;
  for (size_t i = 0; i < std::size(cases); ++i) {
    rows.push_back({false, "Award " + std::to_string(i + 1), std::to_string(i + 1), ""});
  }
  std::string table = MakeTable(rows, static_cast<long>(rows.size()));
  for (size_t i = 0; i < std::size(cases); ++i) {  // the reference exactly as given
    table.replace(kTableHeaderCopyLen + i * kTableRecordLen + 1 + 274, 10, cases[i].Ref);
  }
  Put(kTableFile, table);
  Put(kMemoFile,
      Block("") + Block("eins") + Block("zwei") + Block("drei") + Block("vier") + Block("f\xFCnf"));
  StartAwardFile();
  ASSERT_TRUE(ImportList(false));
  EXPECT_EQ(Content(kImportTextFile), "00000001eins\r\n00000004vier\r\n00000005f\xFCnf\r\n");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Ref);
    Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(static_cast<int32_t>(i + 1)));
    ASSERT_EQ(IFDResult, 0);
    const std::string ref = Awards().DiplomCurrent().Get(diplom::DText);
    std::string text;
    EXPECT_EQ(ReadText(ref, text), *cases[i].Text ? kTextImported : kTextNotFound);
    EXPECT_EQ(text, cases[i].Text);
    DeleteText(ref);
    EXPECT_EQ(ReadText(ref, text), kTextNotFound);
  }
  EXPECT_EQ(Content(kImportTextFile), "");
}

TEST_F(Import, UnreadableTablesChangeNothing) {
  Put(kTableFile, MakeTable({{false, "Alpha", "10", ""}}, 1));
  StartAwardFile();
  ASSERT_TRUE(ImportList(false));
  const auto before = ImportedNames();
  Put(kImportTextFile, "00000001keep\r\n");

  Put(kTableFile, std::string("\x83\x01\x02", 3));  // shorter than its counts
  ImportSummary s;
  ASSERT_TRUE(ImportList(false, &s));
  EXPECT_FALSE(s.TableRead);
  EXPECT_EQ(ImportedNames(), before);
  EXPECT_EQ(Content(kImportTextFile), "00000001keep\r\n");

  std::remove(kTableFile);  // no table at all
  ASSERT_TRUE(ImportList(false, &s));
  EXPECT_FALSE(s.TableRead);
  EXPECT_EQ(ImportedNames(), before);

  // Header lengths that no readable table has: inside the fixed header part, or beyond the file.
  for (const long headerLength : {0L, 31L, 5000L}) {
    std::string table = MakeTable({{false, "Wrong", "77", ""}}, 1);
    table[8] = static_cast<char>(headerLength & 0xFF);
    table[9] = static_cast<char>(headerLength >> 8);
    Put(kTableFile, table);
    ASSERT_TRUE(ImportList(false, &s));
    EXPECT_FALSE(s.TableRead) << headerLength;
    EXPECT_EQ(ImportedNames(), before) << headerLength;
  }

  // Tables cut short (a partial download) hold fewer rows than their header states: refused with
  // the user told, and nothing changed. A row count of 2^32 - 1 is no exception.
  Told told;
  SetUser(&told);
  const struct {
    const char* What;
    long Count;
    size_t Cut;  // bytes taken off the end
  } cutShort[] = {{"in the middle of the second row", 2, 100},
                  {"after the first row", 2, kTableRecordLen},
                  {"with a count of 2^32 - 1", -1, 0},
                  {"with more rows in the header than in the file", 500, 0}};
  for (const auto& c : cutShort) {
    SCOPED_TRACE(c.What);
    std::string table = MakeTable({{false, "One", "1", "5"}, {false, "Two", "2", ""}}, c.Count);
    table.resize(table.size() - c.Cut);
    Put(kTableFile, table);
    ASSERT_TRUE(ImportList(false, &s));
    EXPECT_FALSE(s.TableRead);
    EXPECT_TRUE(s.TableCut);
    EXPECT_EQ(ImportedNames(), before);
    EXPECT_EQ(Content(kImportTextFile), "00000001keep\r\n");
  }
  SetUser(nullptr);
  ASSERT_EQ(told.shown.size(), std::size(cutShort));
  EXPECT_EQ(
      told.shown.back(),
      "Die Datei DIPLOME.DBF ist unvollst\xE4ndig: sie enth\xE4lt 2 der 500 Datens\xE4tze, die "
      "ihr Kopf angibt. Es wurde nichts ge\xE4ndert.");

  // More rows than the header states, and a trailing end-of-file byte: all rows count.
  std::string longer = MakeTable({{false, "One", "1", ""}, {false, "Two", "2", ""}}, 1) + "\x1A";
  Put(kTableFile, longer);
  ASSERT_TRUE(ImportList(false, &s));
  EXPECT_TRUE(s.TableRead);
  EXPECT_EQ(ImportedNames(), (std::vector<std::string>{"One#1", "Two#2"}));
}

}  // namespace awardimport_test
