// Fixture for the window tests: the sample award list imported into a fresh program directory as
// the user imports it, the award list over the award file in the order "Name" behind the list
// panel interface, and helpers that act in the modal windows the forms open.
#pragma once

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "app/awardlistactions.h"
#include "app/diplomrec.h"
#include "tests/app/appfixture.h"
#include "tests/ui/uitestsupport.h"

class SampleListTest : public AppTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The list over the award file as it is now (after a rebuild or an import).
  void OpenList();
  // The name column of the list's cursor row.
  std::string CursorName();
  // Puts the list on the award with that number; its record is in the buffer afterwards.
  void PutCursorOn(int32_t dipNr);
  // Reads the award with that number into the award file's buffer.
  DiplomRec Award(int32_t dipNr);
  // The number of an imported award with a text reference and its worked flag set, so that only
  // a change makes it own.
  int32_t ImportedAwardWithText();

  AwardRowOwner owner_;
  std::unique_ptr<TKBrowser> browser_;
  std::unique_ptr<BrowserListPanel> panel_;
};

// Copies the sample list's table and memo file into the current directory.
void CopySampleList();

// Runs `act` on the next modal window once it is the active one, as a typed widget; a window of
// another type fails the test and is closed.
template <class Form>
void InNextModal(std::function<void(Form*)> act) {
  OnNextModal([act](QWidget* w) {
    auto* form = qobject_cast<Form*>(w);
    EXPECT_NE(form, nullptr) << w->metaObject()->className();
    if (form == nullptr) {
      w->close();
      return;
    }
    act(form);
  });
}

// Types into a field as the user does: focus, select all, type.
void TypeInto(QWidget* field, const QString& text);

// Lets posted events run (a modal result closes its form on the next turn of the loop).
void Settle();
