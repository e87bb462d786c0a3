#include "app/awardfiles.h"
#include "app/ownaward.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/awardsearch.h"
#include "app/owndata.h"
#include "app/textfiles.h"
#include "base/userio.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/app/appfixture.h"

namespace {

// A record is marked own, and filled from a line or a table row, only where someone keeps it: a
// const record or a temporary (such as the copy DiplomCurrent answers) does not compile, as the
// award record's own setters do not; a view on a buffer does.
template <typename R>
concept Markable = requires(R&& r) {
  MarkOwnAward(std::forward<R>(r));
};
template <typename R>
concept Fillable = requires(R&& r) {
  ParseOwnLine("", std::forward<R>(r));
};
static_assert(Markable<AwardRecord&> && Markable<DiplomRec&> && Markable<const DiplomRec&>);
static_assert(!Markable<const AwardRecord&>);
static_assert(!Markable<AwardRecord>);  // a temporary
static_assert(Fillable<AwardRecord&> && !Fillable<const AwardRecord&> && !Fillable<AwardRecord>);

class AwardFiles : public AppTest {
 protected:
  // (name, award number, own) of every award in the order of key k.
  std::vector<std::string> Listed(uint16_t k) {
    std::vector<std::string> out;
    IFDFile* f = Awards().DiplomFile();
    for (f->FirstRec(k); IFDResult == 0; f->NextRec(k)) {
      const AwardRecord r = Awards().DiplomCurrent();
      out.push_back(r.Get(diplom::DName) + "#" + std::to_string(r.GetInt(diplom::DipNr)) +
                    (r.GetChar(diplom::Eigen) == 'E' ? "E" : ""));
    }
    return out;
  }
  std::vector<int32_t> RunNrs() {
    std::vector<int32_t> out;
    IFDFile* f = Awards().DiplomFile();
    for (f->FirstRec(kKeyRunNr); IFDResult == 0; f->NextRec(kKeyRunNr)) {
      out.push_back(Awards().DiplomCurrent().GetInt(diplom::RunNr));
    }
    return out;
  }
};

TEST_F(AwardFiles, RebuildCopiesTheImportWithNewRunningNumbers) {
  AddImported("Alpha", 10);
  AddImported("Beta", 20);
  AddImported("Gamma", 30);
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Awards().RebuildDiplomFile();
  const auto withoutOwn = Listed(kKeyRunNr);
  EXPECT_EQ(withoutOwn, (std::vector<std::string>{"Alpha#10", "Beta#20", "Gamma#30"}));
  EXPECT_EQ(RunNrs(), (std::vector<int32_t>{1, 2, 3}));
  Put(kOwnDataFile, "");  // an empty own-data file is the same as none
  Awards().RebuildDiplomFile();
  EXPECT_EQ(Listed(kKeyRunNr), withoutOwn);
}

TEST_F(AwardFiles, OwnAwardsReplaceImportedOnesOfTheSameNumber) {
  AddImported("Alpha", 10);
  AddImported("Beta", 20);
  Put(kOwnDataFile,
      "Beta mine;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;20;J;;;;;E;\r\n"
      "Beta again;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;20;J;;;;;E;\r\n"
      "New one;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;99;N;;;;;E;kurz\r\n");
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Awards().RebuildDiplomFile();
  // The second own award of number 20 is another award of the user: it is kept beside the first.
  EXPECT_EQ(Listed(kKeyDipNr), (std::vector<std::string>{"Alpha#10", "Beta mine#20E",
                                                         "Beta again#20E", "New one#99E"}));
  // The replaced award keeps its running number.
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(20));
  ASSERT_EQ(IFDResult, 0);
  EXPECT_EQ(Awards().DiplomCurrent().GetInt(diplom::RunNr), 2);

  // Written back at shutdown: exactly the own awards, and the next start gives the same list.
  Awards().ExportOwnData();
  const std::string own = Content(kOwnDataFile);
  EXPECT_NE(own.find("Beta again;"), std::string::npos);
  EXPECT_NE(own.find("New one;"), std::string::npos);
  EXPECT_EQ(own.find("Alpha"), std::string::npos);
  const auto before = Listed(kKeyName);
  Awards().RebuildDiplomFile();
  EXPECT_EQ(Listed(kKeyName), before);
}

// Own awards whose number field is not a number (edited by hand) each get a free number from
// 10000 up, as a new award does: none replaces another award, and none is lost at the next export.
TEST_F(AwardFiles, OwnAwardsWithoutAValidNumberGetFreeNumbers) {
  AddImported("Zero", 0);
  AddImported("Alpha", 10);
  const std::string fields = ";;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;";
  Put(kOwnDataFile, "Letters" + fields + "12a;J;;;;;E;\r\n" +  //
                        "Prefixed" + fields + "X7;J;;;;;E;\r\n" + "Blank" + fields +
                        ";J;;;;;E;\r\n" + "Too big" + fields + "4294967296;J;;;;;E;\r\n" + "Valid" +
                        fields + "10;J;;;;;E;\r\n");
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Told told;
  SetUser(&told);
  Awards().RebuildDiplomFile();
  SetUser(nullptr);
  EXPECT_EQ(told.shown, std::vector<std::string>{"QXDIPEIG.DAT: eigene Diplome ohne g\xFCltige "
                                                 "Diplomnummer erhielten die Nummern 10000, "
                                                 "10001, 10002, 10003."});
  const std::vector<std::string> expected = {"Zero#0",          "Valid#10E",    "Letters#10000E",
                                             "Prefixed#10001E", "Blank#10002E", "Too big#10003E"};
  EXPECT_EQ(Listed(kKeyDipNr), expected);
  ASSERT_TRUE(Awards().ExportOwnData());
  Awards().RebuildDiplomFile();
  EXPECT_EQ(Listed(kKeyDipNr), expected);
}

// An own-data file that exists but cannot be read (here: a read gives an I/O error) is not an
// empty one: the user is told, and the export leaves the file alone instead of emptying it.
TEST_F(AwardFiles, AnUnreadableOwnDataFileIsNeverOverwritten) {
  AddImported("Alpha", 10);
  std::filesystem::create_symlink("/proc/self/mem", kOwnDataFile);
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Told told;
  SetUser(&told);
  Awards().RebuildDiplomFile();
  SetUser(nullptr);
  EXPECT_EQ(told.shown, std::vector<std::string>{"Die Datei QXDIPEIG.DAT kann nicht gelesen "
                                                 "werden. Eigene Diplome werden nicht "
                                                 "gespeichert, bis sie wieder lesbar ist."});
  EXPECT_EQ(Listed(kKeyDipNr), std::vector<std::string>{"Alpha#10"});
  AwardRecord alpha;
  ASSERT_TRUE(Awards().FindAward(10, alpha));
  MarkOwnAward(alpha);
  ASSERT_TRUE(Awards().ChangeAward(Awards().DiplomFile()->GetCurrentRef(), alpha));
  EXPECT_FALSE(Awards().ExportOwnData());
  EXPECT_TRUE(std::filesystem::is_symlink(kOwnDataFile));

  // Readable again: the next rebuild reads it and the export writes it.
  std::filesystem::remove(kOwnDataFile);
  Awards().RebuildDiplomFile();
  EXPECT_TRUE(Awards().ExportOwnData());
  EXPECT_EQ(Content(kOwnDataFile), "");
}

// With the largest number taken there is no number above it: the first free one from 10000 up.
TEST_F(AwardFiles, AFreeNumberWhenTheLargestIsTaken) {
  AddImported("Largest", INT32_MAX);
  AddImported("Taken", 10000);
  Put(kOwnDataFile, "Mine;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;x;J;;;;;E;\r\n");
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Awards().RebuildDiplomFile();
  EXPECT_EQ(Listed(kKeyDipNr),
            (std::vector<std::string>{"Taken#10000", "Mine#10001E", "Largest#2147483647"}));
}

// An award file opened but not yet rebuilt lacks the own awards: it never writes the file.
TEST_F(AwardFiles, OnlyARebuiltAwardFileWritesTheOwnDataFile) {
  const std::string own = "Mine;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;10;J;;;;;E;\r\n";
  Put(kOwnDataFile, own);
  ASSERT_TRUE(Awards().OpenDiplomFile());
  EXPECT_FALSE(Awards().ExportOwnData());
  EXPECT_EQ(Content(kOwnDataFile), own);
  Awards().RebuildDiplomFile();
  EXPECT_TRUE(Awards().ExportOwnData());
  EXPECT_EQ(Content(kOwnDataFile), own);
}

TEST_F(AwardFiles, DeleteAwardRemovesItEverywhere) {
  AddImported("Alpha", 10, "", "       5");
  AddImported("Beta", 20);
  Put(kImportTextFile, "00000005Text of alpha\r\n00000007Other\r\n");
  Put(kOwnDataFile,
      "Alpha own;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;       5;10;J;;;;;E;\r\n");
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Awards().RebuildDiplomFile();
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(10));
  ASSERT_EQ(IFDResult, 0);
  Awards().DeleteAward(Awards().DiplomFile()->GetCurrentRef(), true);
  EXPECT_EQ(Listed(kKeyDipNr), (std::vector<std::string>{"Beta#20"}));
  EXPECT_EQ(Content(kImportTextFile), "00000007Other\r\n");
  EXPECT_EQ(Content(kOwnDataFile), "");
  Awards().RebuildDiplomFile();  // gone from every source of the next start
  EXPECT_EQ(Listed(kKeyDipNr), (std::vector<std::string>{"Beta#20"}));
}

// Deleting the last own award leaves an award file that is empty or has no own award: either way
// the own-data file is written empty, so that the award does not come back at the next start.
TEST_F(AwardFiles, DeletingTheLastOwnAwardEmptiesTheOwnDataFile) {
  const std::string ownLine = "Mine;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;10;J;;;;;E;\r\n";
  for (const bool withImported : {false, true}) {
    SCOPED_TRACE(withImported);
    if (withImported) AddImported("Imported", 20);
    Put(kOwnDataFile, ownLine);
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();
    Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(10));
    ASSERT_EQ(IFDResult, 0);
    Awards().DeleteAward(Awards().DiplomFile()->GetCurrentRef(), true);
    EXPECT_EQ(Content(kOwnDataFile), "");
    Awards().RebuildDiplomFile();
    EXPECT_EQ(Listed(kKeyDipNr),
              withImported ? std::vector<std::string>{"Imported#20"} : std::vector<std::string>{});
    Awards().CloseDiplomFile();
  }
}

TEST_F(AwardFiles, KeysOfTheAwardFile) {
  uint8_t bytes[kDiplomRecLen] = {};
  const DiplomRec r(bytes);
  r.Set(diplom::DName,
        "\xE4rger Stra\xDF"
        "e");
  r.Set(diplom::DPrefix, "dl");
  r.Set(diplom::DAusgeber, "A very long issuer name");
  r.SetInt(diplom::Editdatum, -1);
  EXPECT_EQ(std::string(DiplomKeys(bytes, kKeyName).View()),
            "\xC4RGER STRA\xDF"
            "E" +
                std::string(18, ' '));  // ä as Ä, ß unchanged, padded
  EXPECT_EQ(std::string(DiplomKeys(bytes, kKeyPrefix).View()), "dl  ");  // not upper-cased
  EXPECT_EQ(std::string(DiplomKeys(bytes, kKeyAusgeber).View()), "A VERY LON");
  EXPECT_EQ(std::string(DiplomKeys(bytes, kKeyEditdatum).View()), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(DiplomKeys(bytes, 8).Len, 0);
  r.SetInt(diplom::DipNr, 5);
  EXPECT_EQ(ImportKeys(bytes, kImportKeyDipNr), LongToKey(5));
}

TEST_F(AwardFiles, OpeningTwiceCountsUses) {
  ASSERT_TRUE(Awards().OpenDiplomFile());
  IFDFile* first = Awards().DiplomFile();
  ASSERT_TRUE(Awards().OpenDiplomFile());
  EXPECT_EQ(Awards().DiplomFile(), first);
  Awards().CloseDiplomFile();
  EXPECT_EQ(Awards().DiplomFile(), first);
  Awards().CloseDiplomFile();
  EXPECT_EQ(Awards().DiplomFile(), nullptr);
}

// Deletions whose own-data file or text file cannot be written tell the user at once (a kill
// before the shutdown would bring the deleted own award back, a text would stay behind), once for
// all found awards deleted together.
TEST_F(AwardFiles, DeletionsTellWhenAFileCannotBeWritten) {
  const struct {
    const char* Name;
    const char* Blocked;  // its ".new" work file is made a folder
    bool Found;           // deleted as found awards (else one by one, rewriting the own data)
    std::vector<int32_t> Numbers;
  } cases[] = {
      {"own award", kOwnDataFile, false, {30}},
      {"found own awards", kOwnDataFile, true, {30, 40}},
      {"found awards with texts", kImportTextFile, true, {10, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(Awards().OpenImportFile());
    Awards().ImportFile()->EraseFiles();
    Awards().CloseImportFile();
    AddImported("Alpha", 10, "", "       5");
    AddImported("Beta", 20, "", "       7");
    Put(kImportTextFile, "00000005Text of alpha\r\n00000007Text of beta\r\n");
    Put(kOwnDataFile,
        "Mine;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;30;J;;;;;E;\r\n"
        "Also mine;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;40;J;;;;;E;\r\n");
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();
    const std::string work = std::string(c.Blocked) + ".new";
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    Told told;
    SetUser(&told);
    if (c.Found) {
      DeleteFoundAwards(c.Numbers);
    } else {
      AwardRecord award;
      ASSERT_TRUE(Awards().FindAward(c.Numbers[0], award));
      EXPECT_TRUE(Awards().DeleteAward(Awards().DiplomFile()->GetCurrentRef(), true));
    }
    SetUser(nullptr);
    ASSERT_EQ(rmdir(work.c_str()), 0);
    const std::string told1 =
        c.Blocked == kOwnDataFile ? OwnDataNotSavedText() : TextNotDeletedText(c.Blocked);
    EXPECT_EQ(told.shown, std::vector<std::string>{told1});
    Awards().CloseDiplomFile();
  }
}

// After each save the own-data file is written from a kept list of the own awards instead of a
// walk of the whole award file: through any sequence of saves (new, own made published, published
// made own), deletions and rebuilds it must come out as the whole walk writes it.
TEST_F(AwardFiles, TheKeptOwnAwardsExportAsTheWholeWalk) {
  for (int i = 0; i < 12; ++i) AddImported("Published " + std::to_string(i), 100 + i);
  Put(kOwnDataFile, "Mine;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;103;J;;;;;E;\r\n");
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Awards().RebuildDiplomFile();
  auto wholeWalk = [] {
    TextLines lines;
    EXPECT_TRUE(Awards().ForEachAward(kKeyRunNr, [&lines](const AwardRecord& rec) {
      if (IsOwnAward(rec)) lines.push_back(FormatOwnLine(rec));
      return true;
    }));
    return lines;
  };
  auto anyRef = [](uint32_t pick) {
    std::vector<int32_t> refs;
    IFDFile* f = Awards().DiplomFile();
    for (f->FirstRec(kKeyRunNr); IFDResult == 0; f->NextRec(kKeyRunNr)) {
      refs.push_back(f->GetCurrentRef());
    }
    return refs.empty() ? 0 : refs[pick % refs.size()];
  };
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const uint32_t op = next() % 6;
    const int32_t ref = anyRef(next());
    AwardRecord rec;
    if (op <= 1 || ref == 0) {  // a new award, own or published
      rec.Set(diplom::DName, "New " + std::to_string(step));
      rec.SetInt(diplom::DipNr, 200 + step);
      if (op == 0) MarkOwnAward(rec);
      Awards().SaveAward(0, rec);
    } else if (op <= 3) {  // an award changed, turning own or published
      ASSERT_TRUE(Awards().ReadAward(ref, rec));
      rec.Set(diplom::DName, rec.Get(diplom::DName) + "+");
      rec.SetChar(diplom::Eigen, op == 2 ? kOwnMarker : ' ');
      Awards().SaveAward(ref, rec);
    } else if (op == 4) {
      Awards().DeleteAward(ref, true);
    } else {
      Awards().ExportOwnData();
      Awards().RebuildDiplomFile();
    }
    ASSERT_TRUE(Awards().ExportOwnData());
    TextLines written;
    ASSERT_TRUE(LoadLines(kOwnDataFile, written));
    ASSERT_EQ(written, wholeWalk());
  }
}

}  // namespace
