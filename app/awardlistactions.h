// The award list's actions that move or change the list: putting it back on an award after an
// action, and deleting the award under its cursor. They work on whatever shows the list through
// the small panel interface below; `BrowserListPanel` is that interface over the browser engine
// itself, for front ends without a window and for tests.
#pragma once

#include <cstdint>

#include "app/diplomrec.h"
#include "browser/qvbrow.h"
#include "engine/keystr.h"

// What the actions need of the list panel over the award file.
class AwardListPanel {
 public:
  virtual ~AwardListPanel() = default;
  // The key number of the order shown.
  virtual uint16_t GetKeyNr() = 0;
  // Shows the first entry with `key` (and `ref`, 0 = any) at the cursor row, or the next greater.
  virtual void GotoKey(const IFDKeyStr& key, int32_t ref) = 0;
  // The award file's record under the cursor; 0 when the cursor is on no award.
  virtual int32_t CurrentAwardRef() = 0;
};

// Builds the award list's row text from the record that the browser has just read.
class AwardRowOwner : public TKBrowserOwner {
 public:
  int BuildRow(RowRec& rr) override;
};

// The panel interface over a browser engine on the award file.
// Test seam: no front end of the program uses it yet; the window has its own panel
// (forms/awardlistbinding.h).
class BrowserListPanel : public AwardListPanel {
 public:
  BrowserListPanel(TKBrowser& browser, TKBrowserOwner& owner) : browser_(browser), owner_(owner) {}
  uint16_t GetKeyNr() override { return browser_.KeyNr; }
  void GotoKey(const IFDKeyStr& key, int32_t ref) override;
  int32_t CurrentAwardRef() override { return browser_.CurrentRef(); }

 private:
  TKBrowser& browser_;
  TKBrowserOwner& owner_;
};

// Puts the list on `rec`, in the order shown: the first entry with that award's key, or the next
// greater one when none is left.
void RepositionList(AwardListPanel& list, const AwardRecord& rec);
// The same on the record that the award file's last call read (after an import or a search).
void RepositionList(AwardListPanel& list);

// "Löschen": deletes the award under the cursor everywhere (own-data file rewritten when it was
// an own award), without a question, and moves the list to the award after it. When the award
// cannot be read, the user is told and nothing happens.
void DeleteCurrentAward(AwardListPanel& list);
