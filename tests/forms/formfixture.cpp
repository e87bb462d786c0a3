/*
 * Sets up the sample-list tests. SampleListTest copies the sample files in, opens and rebuilds the
 * award file, and imports the list. It then creates an AwardList that shows four rows from the
 * first name. The other helpers look up awards, type through QTest key events and let the event
 * loop run.
 */
#include "tests/forms/formfixture.h"

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"

AwardList::AwardList() {
  browser_ = std::make_unique<TKBrowser>(Awards().DiplomFile(), kKeyName, "", "", false, 4, 1);
  browser_->SetRows(4);
  browser_->GoFirst(owner_);
  panel_ = std::make_unique<BrowserListPanel>(*browser_, owner_);
}

std::string AwardList::CursorName() {
  const std::string row(browser_->Row(browser_->GetCurRow()).Line(1).View());
  // The name is the text between the first ';' at or after index 2 and the next ';'. For
  // "12;Berge;J" the search finds index 2, so from is 3 and "Berge" is returned.
  const size_t from = row.find(';', 2) + 1;
  return row.substr(from, row.find(';', from) - from);
}

void AwardList::PutCursorOn(int32_t dipNr) {
  // The award is loaded first so that BuildKey builds the name key from its record, and the lookup
  // after GotoKey loads it into the buffer again.
  Award(dipNr);
  IFDKeyStr key;
  Awards().DiplomFile()->BuildKey(kKeyName, key);
  panel_->GotoKey(key, Awards().DiplomFile()->GetCurrentRef());
  Award(dipNr);
}

AwardRecord Award(int32_t dipNr) {
  AwardRecord award;
  EXPECT_TRUE(Awards().FindAward(dipNr, award)) << dipNr;
  return award;
}

int32_t ImportedAwardWithText(bool unsetDate) {
  namespace d = diplom;
  for (Awards().DiplomFile()->FirstRec(kKeyName); IFDResult == 0;
       Awards().DiplomFile()->NextRec(kKeyName)) {
    const AwardRecord r = Awards().DiplomCurrent();
    const char worked = r.GetChar(d::Worked);
    const bool dateUnset = r.GetInt(d::Eindatum) == NoDate || r.GetInt(d::Editdatum) == NoDate ||
                           r.GetInt(d::AktDatum) == NoDate;
    // Accepts worked flag 'J' or 'N', an Eigen flag other than 'E', and a text with a non-space
    // character. When unsetDate is set, at least one date must also be unset.
    if ((worked == 'J' || worked == 'N') && r.GetChar(d::Eigen) != 'E' &&
        r.Get(d::DText).find_first_not_of(' ') != std::string::npos && (!unsetDate || dateUnset)) {
      return r.GetInt(d::DipNr);
    }
  }
  ADD_FAILURE() << "the sample list has no such award";
  return 0;
}

void CopySampleList() {
  for (const char* f : {kTableFile, kMemoFile}) {
    WriteFileBytes(f, ReadFileBytes(std::string(SAMPLES_DIR) + "/" + f));
  }
}

void SampleListTest::SetUp() {
  AppTest::SetUp();
  CopySampleList();
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Awards().RebuildDiplomFile();  // as the start does: the import first saves the own awards of it
  ASSERT_TRUE(ImportList(false));
  list_ = std::make_unique<AwardList>();
}

void SampleListTest::TearDown() {
  list_.reset();
  AppTest::TearDown();
}

void TypeText(QWidget* field, const QString& text) {
  for (const QChar c : text) {
    if (c == '\n') {
      QTest::keyClick(field, Qt::Key_Return);
    } else if (c.unicode() < 0x80) {
      QTest::keyClick(field, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

void TypeInto(QWidget* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) {
    QTest::keyClick(field, Qt::Key_Delete);
  } else {
    TypeText(field, text);
  }
}

void ExpectClosedSoon(QWidget* w) {
  // The QPointer turns null if the window is destroyed within the 3000 ms, so the check skips it.
  QTimer::singleShot(3000, [window = QPointer<QWidget>(w)] {
    if (window == nullptr || !window->isVisible()) return;
    ADD_FAILURE() << window->objectName().toStdString() << " stayed open";
    window->close();
  });
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}
