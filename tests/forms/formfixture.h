// Fixtures for the window tests: the sample award list imported into a fresh program directory as
// the user imports it, the award list over the award file in the order "Name" behind the list
// panel interface, and helpers that act in the modal windows the forms open.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/awardlistactions.h"
#include "app/diplomrec.h"
#include "tests/app/appfixture.h"
#include "tests/ui/uitestsupport.h"

// The award list as the list panel shows it: a browser engine over the award file in the order
// "Name", behind the list panel interface.
class AwardList {
 public:
  AwardList();
  AwardListPanel& Panel() { return *panel_; }
  // The name column of the cursor row.
  std::string CursorName();
  // Puts the cursor on the award with that number; its record is in the buffer afterwards.
  void PutCursorOn(int32_t dipNr);

 private:
  AwardRowOwner owner_;
  std::unique_ptr<TKBrowser> browser_;
  std::unique_ptr<BrowserListPanel> panel_;
};

// The award with that number.
AwardRecord Award(int32_t dipNr);

// The number of an imported award with a text reference and its worked flag set, so that only a
// change makes it own; with `unsetDate`, one of its dates is unset as well.
int32_t ImportedAwardWithText(bool unsetDate = false);

// Copies the sample list's table and memo file into the current directory.
void CopySampleList();

class SampleListTest : public AppTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<AwardList> list_;
};

// Fails the test and closes the window if it is still open a few seconds from now, so that a
// window that ought to have closed ends the test instead of hanging it.
void ExpectClosedSoon(QWidget* w);

// Runs `act` on the next modal window once it is the active one, as a typed widget; a window of
// another type fails the test and is closed, as is one still open after `act`.
template <class Form>
void InNextModal(std::function<void(Form*)> act) {
  OnNextModal([act](QWidget* w) {
    auto* form = qobject_cast<Form*>(w);
    EXPECT_NE(form, nullptr) << w->metaObject()->className();
    if (form != nullptr) act(form);
    ExpectClosedSoon(w);
  });
}

// Types the text key by key at the cursor, umlauts included; "\n" is the Enter key.
void TypeText(QWidget* field, const QString& text);

// Types into a field as the user does: focus, select all, type (or delete).
void TypeInto(QWidget* field, const QString& text);

// Lets posted events run (a modal result closes its form on the next turn of the loop).
void Settle();
