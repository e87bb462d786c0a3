#include "tests/forms/formfixture.h"

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/awardlist.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"

void CopySampleList() {
  for (const char* f : {kTableFile, kMemoFile}) {
    WriteFileBytes(f, ReadFileBytes(std::string(SAMPLES_DIR) + "/" + f));
  }
}

void SampleListTest::SetUp() {
  AppTest::SetUp();
  CopySampleList();
  ASSERT_TRUE(OpenDiplomFile());
  ASSERT_TRUE(ImportList(false));
  OpenList();
}

void SampleListTest::TearDown() {
  panel_.reset();
  browser_.reset();
  AppTest::TearDown();
}

void SampleListTest::OpenList() {
  panel_.reset();
  browser_ = std::make_unique<TKBrowser>(DiplomFile(), kKeyName, "", "", false, 4, 1);
  browser_->SetRows(4);
  browser_->GoFirst(owner_);
  panel_ = std::make_unique<BrowserListPanel>(*browser_, owner_);
}

std::string SampleListTest::CursorName() {
  const std::string row(browser_->Row(browser_->CurRow).Line(1).View());
  const size_t from = row.find(';', 2) + 1;
  return row.substr(from, row.find(';', from) - from);
}

void SampleListTest::PutCursorOn(int32_t dipNr) {
  Award(dipNr);
  IFDKeyStr key;
  DiplomFile()->BuildKey(kKeyName, key);
  panel_->GotoKey(key, DiplomFile()->GetCurrentRef());
  Award(dipNr);
}

DiplomRec SampleListTest::Award(int32_t dipNr) {
  DiplomFile()->FindRec(kKeyDipNr, LongToKey(dipNr));
  EXPECT_EQ(IFDResult, 0) << dipNr;
  return DiplomRecord();
}

int32_t SampleListTest::ImportedAwardWithText() {
  for (DiplomFile()->FirstRec(kKeyName); IFDResult == 0; DiplomFile()->NextRec(kKeyName)) {
    const DiplomRec r = DiplomRecord();
    const char worked = r.GetChar(diplom::Worked);
    if ((worked == 'J' || worked == 'N') && r.GetChar(diplom::Eigen) != 'E' &&
        r.Get(diplom::DText).find_first_not_of(' ') != std::string::npos) {
      return r.GetInt(diplom::DipNr);
    }
  }
  ADD_FAILURE() << "the sample list has no imported award with a text";
  return 0;
}

void TypeInto(QWidget* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) {
    QTest::keyClick(field, Qt::Key_Delete);
  } else {
    QTest::keyClicks(field, text);
  }
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}
