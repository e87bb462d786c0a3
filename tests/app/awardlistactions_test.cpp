#include "app/awardlistactions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardlist.h"
#include "app/ownaward.h"
#include "app/owndata.h"
#include "base/userio.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/app/appfixture.h"

namespace {

// The award list in a window of four rows over the award file, in the order "Name".
class ListActions : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    AddImported("Anton", 10);
    AddImported("Berta", 20);
    AddImported("Caesar", 30);
    AddImported("Dora", 40);
    AddImported("Emil", 50);
    Put(kOwnDataFile, "Zeppelin;;;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;60;N;;;;;E;\r\n");
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();
    browser_ = std::make_unique<TKBrowser>(Awards().DiplomFile(), kKeyName, "", "", false, 4, 1);
    browser_->SetRows(4);
    ASSERT_EQ(browser_->GoFirst(owner_), 0);
    panel_ = std::make_unique<BrowserListPanel>(*browser_, owner_);
    SetUser(&told_);
  }
  void TearDown() override {
    SetUser(nullptr);
    panel_.reset();
    browser_.reset();
    AppTest::TearDown();
  }
  // The name column of the cursor row.
  std::string CursorName() {
    const std::string row(browser_->Row(browser_->GetCurRow()).Line(1).View());
    const size_t from = row.find(';', 2) + 1;
    return row.substr(from, row.find(';', from) - from);
  }
  void PutCursorOn(const char* name) {
    panel_->GotoKey(QuickSearchKey(name, kKeyName), 0);
    ASSERT_EQ(CursorName(), name);
  }

  AwardRowOwner owner_;
  std::unique_ptr<TKBrowser> browser_;
  std::unique_ptr<BrowserListPanel> panel_;
  Told told_;
};

TEST_F(ListActions, DeletingMovesToTheNextAwardOrThePreviousAtTheEnd) {
  PutCursorOn("Berta");
  DeleteCurrentAward(*panel_);
  EXPECT_EQ(CursorName(), "Caesar");
  Awards().OpenImportFile();  // gone from the import copy as well, so it stays gone after a restart
  Awards().ImportFile()->FindRec(kImportKeyDipNr, LongToKey(20));
  EXPECT_NE(IFDResult, 0);
  Awards().CloseImportFile();

  PutCursorOn("Zeppelin");  // the last award, an own one
  DeleteCurrentAward(*panel_);
  EXPECT_EQ(CursorName(), "Emil");
  EXPECT_EQ(Content(kOwnDataFile), "");  // rewritten at once, not only at shutdown
  EXPECT_TRUE(told_.shown.empty());
}

// Deleting an own award rewrites the own-data file, whose walk reads other awards into the buffer:
// the list still moves to the award after the deleted one.
TEST_F(ListActions, DeletingAnOwnAwardMovesToTheNextAward) {
  PutCursorOn("Berta");
  AwardRecord berta;
  ASSERT_TRUE(Awards().ReadAward(panel_->CurrentAwardRef(), berta));
  MarkOwnAward(berta);
  ASSERT_TRUE(Awards().ChangeAward(panel_->CurrentAwardRef(), berta));
  DeleteCurrentAward(*panel_);
  EXPECT_EQ(CursorName(), "Caesar");
  EXPECT_EQ(Content(kOwnDataFile).find("Berta"), std::string::npos);
}

TEST_F(ListActions, RepositionShowsTheAwardInTheBufferInTheOrderShown) {
  // An award changed by an action is found again under its new name.
  PutCursorOn("Anton");
  AwardRecord anton;
  ASSERT_TRUE(Awards().ReadAward(panel_->CurrentAwardRef(), anton));
  anton.Set(diplom::DName, "Xaver");
  ASSERT_TRUE(Awards().ChangeAward(panel_->CurrentAwardRef(), anton));
  RepositionList(*panel_, anton);
  EXPECT_EQ(CursorName(), "Xaver");

  // In the order of award numbers the number key is used.
  browser_->KeyNr = kKeyDipNr;
  Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(40));
  ASSERT_EQ(IFDResult, 0);
  RepositionList(*panel_);
  EXPECT_EQ(CursorName(), "Dora");
}

TEST_F(ListActions, AnEmptyListDeletesNothing) {
  PutCursorOn("Anton");
  for (int i = 0; i < 6; ++i) DeleteCurrentAward(*panel_);
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), 0);
  EXPECT_TRUE(told_.shown.empty());
  DeleteCurrentAward(*panel_);  // nothing under the cursor: the user is told, nothing happens
  EXPECT_EQ(told_.shown, std::vector<std::string>{"Datensatz konnte nicht gelesen werden"});
}

}  // namespace
