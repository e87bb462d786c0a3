// The award file and the import copy built in bulk against the same files built one award at a
// time: the same bytes in the data files, the same awards in every order of the list, sound
// record files, and the same outcome of single changes made afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/ownaward.h"
#include "app/owndata.h"
#include "base/userio.h"
#include "bench/award_sample.h"
#include "engine/bulkindex.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/app/appfixture.h"
#include "tests/support/appcheck.h"
#include "tests/support/testsupport.h"

namespace {

// What a program folder holds after the import, the start-up rebuild and a few single changes.
struct Outcome {
  std::vector<std::vector<std::string>> Orders;  // the awards in the order of keys 1..7
  std::vector<std::vector<std::string>> AfterChanges;
  std::vector<uint8_t> AwardData;   // QXDIPD.DAT
  std::vector<uint8_t> ImportData;  // QXDIPDT.DAT
  std::string Faults;               // ifdtool's checks of both pairs
  std::string OwnExport;            // the own-data file written right after the rebuild
  int Added = 0;
  int Refused = 0;
};

std::vector<std::vector<std::string>> AllOrders() {
  std::vector<std::vector<std::string>> orders;
  for (uint16_t k = kKeyRunNr; k <= kKeyPrefix; ++k) {
    std::vector<std::string> list;
    EXPECT_TRUE(Awards().ForEachAward(k, [&list](const AwardRecord& rec) {
      list.emplace_back(reinterpret_cast<const char*>(rec.Bytes()), kDiplomRecLen);
      return true;
    }));
    orders.push_back(std::move(list));
  }
  return orders;
}

// Single changes through the key-by-key paths, on whatever tree the rebuild left.
void ChangeSome() {
  AwardRecord rec;
  rec.Set(diplom::DName, "Nachgetragen");
  rec.Set(diplom::DAusgeber, "DARC");
  rec.SetInt(diplom::DipNr, 77777);
  EXPECT_TRUE(Awards().AddAward(rec));
  for (const int32_t ref : {1, 3, 8}) {
    AwardRecord old;
    if (!Awards().ReadAward(ref, old)) continue;
    old.Set(diplom::DName, "Umbenannt " + std::to_string(ref));
    EXPECT_TRUE(Awards().ChangeAward(ref, old));
  }
  for (const int32_t ref : {2, 5}) {
    AwardRecord old;
    if (Awards().ReadAward(ref, old)) {
      EXPECT_TRUE(Awards().DeleteAward(ref, false));
    }
  }
}

class BulkBuild : public AppTest {
 protected:
  void TearDown() override {
    SetBulkIndexBuilding(true);
    SetUser(nullptr);
    AppTest::TearDown();
  }

  // Runs the import (when the folder has a published list) and the start-up rebuild in folder
  // `sub`, made by `prepare`, with indexes built in bulk or key by key.
  template <typename Prepare>
  Outcome Run(const std::string& sub, bool bulk, Prepare prepare) {
    const std::string dir = dir_.File(sub);
    std::filesystem::create_directories(dir);
    prepare(dir);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    SetDataDir(dir + "/");
    SetBulkIndexBuilding(bulk);
    Outcome o;
    EXPECT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();  // the start-up, then the import, then the next start-up
    if (std::filesystem::exists(dir + "/" + kTableFile)) {
      ImportSummary s;
      EXPECT_TRUE(ImportList(false, &s));
      o.Added = s.Added;
      o.Refused = s.Refused;
    }
    Awards().RebuildDiplomFile();
    EXPECT_TRUE(Awards().ExportOwnData());  // from the kept list of own awards where it is known
    o.OwnExport = Content(kOwnDataFile);
    o.Orders = AllOrders();
    ChangeSome();
    o.AfterChanges = AllOrders();
    while (Awards().DiplomFile() != nullptr) Awards().CloseDiplomFile();
    SetBulkIndexBuilding(true);
    o.AwardData = ReadFileBytes(dir + "/QXDIPD.DAT");
    o.ImportData = ReadFileBytes(dir + "/QXDIPDT.DAT");
    o.Faults = VerifyPairs(dir);
    EXPECT_EQ(chdir(dir_.Path().c_str()), 0);
    SetDataDir(dir_.Path() + "/");
    return o;
  }

  template <typename Prepare>
  void Compare(const std::string& name, Prepare prepare, size_t least) {
    SCOPED_TRACE(name);
    const Outcome one = Run(name + "-key", false, prepare);
    const Outcome bulk = Run(name + "-bulk", true, prepare);
    ASSERT_GE(one.Orders[0].size(), least) << one.Added << " " << one.Refused << " "
                                           << (told_.shown.empty() ? "" : told_.shown.back());
    EXPECT_EQ(bulk.Faults, "");
    EXPECT_EQ(one.Faults, "");
    EXPECT_EQ(bulk.Added, one.Added);
    EXPECT_EQ(bulk.Refused, one.Refused);
    for (size_t k = 0; k < one.Orders.size(); ++k) {
      EXPECT_TRUE(bulk.Orders[k] == one.Orders[k]) << "key " << k + 1;
      EXPECT_TRUE(bulk.AfterChanges[k] == one.AfterChanges[k]) << "key " << k + 1;
    }
    EXPECT_EQ(bulk.OwnExport, one.OwnExport);
    EXPECT_TRUE(bulk.AwardData == one.AwardData);
    EXPECT_TRUE(bulk.ImportData == one.ImportData);
  }

  Told told_;
};

TEST_F(BulkBuild, SampleListGivesTheFilesOfTheKeyByKeyWay) {
  SetUser(&told_);
  Compare(
      "sample", [](const std::string& dir) { PutSmallList(dir, 100000); }, 100);
}

TEST_F(BulkBuild, GeneratedListsWithOwnAwardsGiveTheFilesOfTheKeyByKeyWay) {
  SetUser(&told_);
  for (const int n : {4, 60, 3000}) {
    Compare(
        "generated" + std::to_string(n),
        [n](const std::string& dir) {
          SampleCounts c;
          std::string error;
          ASSERT_TRUE(WriteSampleFiles(dir, n, c, error)) << error;
        },
        static_cast<size_t>(n));
  }
}

// Empty keys, equal keys in every index, two own awards of one number and an own award that
// replaces an imported one, and an import copy whose slots do not follow the running numbers,
// without a published list: the rebuild from the import copy alone.
TEST_F(BulkBuild, EmptyAndEqualKeysAndOwnAwardsGiveTheFilesOfTheKeyByKeyWay) {
  SetUser(&told_);
  Compare(
      "handmade",
      [this](const std::string& dir) {
        ASSERT_EQ(chdir(dir.c_str()), 0);
        SetDataDir(dir + "/");
        SetBulkIndexBuilding(false);  // the same import copy for both ways
        for (int i = 0; i < 150; ++i) {
          AddImported(i % 3 == 0 ? "" : "Gleich", 1000 + i, i % 2 == 0 ? "" : "DL");
        }
        AddImported("Zwischen", 999);
        // A deleted award's slot taken by a later one: the slots no longer follow the running
        // numbers.
        ASSERT_TRUE(Awards().OpenImportFile());
        Awards().ImportFile()->FindRec(kImportKeyDipNr, LongToKey(1003));
        ASSERT_EQ(IFDResult, 0);
        Awards().ImportFile()->Delete(DeleteThen::kStay);
        Awards().CloseImportFile();
        AddImported("Nachzügler", 2000);
        // A published award with the own marker is no award an own award of its number replaces.
        ASSERT_TRUE(Awards().OpenImportFile());
        IFDFile* copy = Awards().ImportFile();
        copy->FindRec(kImportKeyDipNr, LongToKey(1010));
        ASSERT_EQ(IFDResult, 0);
        MarkOwnAward(DiplomRec(static_cast<uint8_t*>(copy->RecordBuffer())));
        copy->Change();
        ASSERT_EQ(IFDResult, 0);
        Awards().CloseImportFile();
        std::string own;
        for (const int number : {1005, 1005, 1200, 1010}) {
          AwardRecord rec;
          rec.Set(diplom::DName, "Eigen " + std::to_string(number));
          rec.SetInt(diplom::DipNr, number);
          MarkOwnAward(rec);
          own += FormatOwnLine(rec) + "\r\n";
        }
        Put(kOwnDataFile, own);
      },
      150);
}

}  // namespace
