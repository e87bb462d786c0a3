/*
 * Tests the award entry form: numbering of new own awards, loading a record into the form's texts
 * and storing them back, and the actions that create and change awards through a scripted dialog.
 * The structure tests run over a record buffer of their own; the action tests use the engine
 * fixture, a list sorted by name, and check what survives rebuilding the award file from its
 * files. An award counts as own when its Eigen flag is 'E'; the tests check that an unchanged form
 * does not set it.
 */
#include "app/awardentry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/awardlist.h"
#include "app/awardlistactions.h"
#include "app/awardtext.h"
#include "app/ownaward.h"
#include "app/owndata.h"
#include "app/textfiles.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/app/appfixture.h"

namespace d = diplom;
using F = EntryField;

namespace {

// The entry form as a script: what it was shown, and what the "user" does with it.
class ScriptedEntry : public AwardEntryDialog {
 public:
  // Keeps a copy of each entry before the script edits it, so `shown` holds what the form
  // displayed; the script's result stands for OK or Cancel.
  explicit ScriptedEntry(std::function<bool(AwardEntry&)> user) : user_(std::move(user)) {}
  bool Execute(AwardEntry& entry) override {
    shown.push_back(entry);
    return user_(entry);
  }
  std::vector<AwardEntry> shown;

 private:
  std::function<bool(AwardEntry&)> user_;
};

// The text dialog that replaces whatever it is shown by `text`.
class TypedText : public TextDialog {
 public:
  explicit TypedText(std::string text) : text_(std::move(text)) {}
  // Always confirms, whatever text it was given.
  bool Execute(std::string& text) override {
    text = text_;
    return true;
  }

 private:
  std::string text_;
};

// Confirms the form without touching a field.
bool Unchanged(AwardEntry&) {
  return true;
}

// A record with a distinct value in every field the form shows.
void FillAward(const DiplomRec& r) {
  // Clear first, so any field not set here has its cleared state; Editdatum is set unset on
  // purpose to cover that case.
  r.Clear();
  r.Set(d::DName, "Burgen-Diplom K\xF6ln");
  r.Set(d::DAusgeber, "DARC");
  r.Set(d::DAusschreibung, "Burgen 3");
  r.SetInt(d::Eindatum, DayNumberOf(5, 3, 1998));
  r.SetInt(d::Editdatum, NoDate);
  r.SetInt(d::AktDatum, DayNumberOf(31, 12, 2024));
  r.Set(d::MVorname, "J\xFCrgen");
  r.Set(d::MNachname, "M\xFCller");
  r.Set(d::MLandKZ, "D");
  r.Set(d::MPLZ, "50667");
  r.Set(d::MOrt, "K\xF6ln");
  r.Set(d::MStrasse,
        "Hauptstra\xDF"
        "e");
  r.Set(d::MHausnr, "12a");
  r.Set(d::MCall, "DL1ABC");
  r.Set(d::MAnrede, "Herr");
  r.Set(d::Kurztext, "Burgen in und um K\xF6ln");
  r.Set(d::DPrefix, "dl");
  r.Set(d::DText, "       513");
  r.SetInt(d::DipNr, 4711);
  r.SetChar(d::Worked, 'J');
  r.Set(d::Punkte, "12");
  r.Set(d::Punktziel, "50");
  r.Set(d::EText, "");
  r.Set(d::QRT, "QRT");
}

}  // namespace

TEST(EntryNumbers, NewNumbersStartAt10000AndFollowTheHighest) {
  // Numbers from 10000 to 10002 are taken in the last cases: above the largest number there is no
  // "highest + 1", so the first free number from 10000 up is given, never a taken one.
  const auto taken = [](int32_t n) { return n >= 10000 && n <= 10002; };
  struct Case {
    std::optional<int32_t> highest;
    int32_t expected;
  };
  // Traced: no highest, 1 or 9999 give 10000; 10002 gives 10003; 99999 gives 100000 with no cap at
  // five digits; INT32_MAX-1 gives INT32_MAX; INT32_MAX skips the taken 10000..10002 and gives
  // 10003.
  for (const Case c :
       {Case{std::nullopt, 10000}, Case{1, 10000}, Case{9999, 10000}, Case{10002, 10003},
        Case{99999, 100000}, Case{INT32_MAX - 1, INT32_MAX}, Case{INT32_MAX, 10003}}) {
    EXPECT_EQ(FreeOwnNumber(c.highest, taken), c.expected) << c.highest.value_or(-1);
  }
}

// The rules on the structure alone, over a record buffer of the test's own.
class EntryRules : public ::testing::Test {
 protected:
  void SetUp() override { FillAward(rec_); }
  uint8_t bytes_[kDiplomRecLen] = {};
  // rec_ reads and writes bytes_, so a memcmp over bytes_ sees every byte StoreEntry writes.
  DiplomRec rec_{bytes_};
};

TEST_F(EntryRules, LoadShowsEveryFieldAndStoringItUnchangedKeepsTheAwardImported) {
  const AwardEntry e = EntryFromRecord(rec_, false);
  EXPECT_EQ(e.Caption, "Diplomausschreibung  (Varnok-Datenbank)");
  EXPECT_EQ(e[F::eDipNr], "4711");
  // Dates are shown in the picture dd.mm.yyyy.
  EXPECT_EQ(e[F::eEindatum], "05.03.1998");
  EXPECT_EQ(e[F::eEditdatum], "");  // unset
  EXPECT_EQ(e[F::eAktDatum], "31.12.2024");
  EXPECT_EQ(e[F::eworked], "J");
  EXPECT_EQ(e[F::eDPrefix], "dl");  // shown as stored: only typing is upper-cased
  EXPECT_EQ(e[F::eDText], "       513");
  EXPECT_EQ(e[F::eMStrasse],
            "Hauptstra\xDF"
            "e");

  uint8_t before[kDiplomRecLen];
  std::memcpy(before, bytes_, kDiplomRecLen);
  // StoreEntry's result says whether the award became own; storing the unchanged form leaves every
  // byte of the record as it was.
  EXPECT_FALSE(StoreEntry(e, rec_));
  EXPECT_EQ(std::memcmp(before, bytes_, kDiplomRecLen), 0);
}

TEST_F(EntryRules, EachFieldChangedAloneMarksTheAwardOwnAndReachesItsRecordField) {
  struct Case {
    F field;
    std::string typed;
    StrField str;
  };
  const std::vector<Case> cases = {
      {F::eDName, "Neuer Name", d::DName},
      {F::eQRT, "ja", d::QRT},
      {F::eKurztext, "kurz", d::Kurztext},
      {F::eDAusgeber, "USKA", d::DAusgeber},
      {F::eDAusschreibung, "Burgen 4", d::DAusschreibung},
      {F::eDPrefix, "DL", d::DPrefix},
      {F::eMAnrede, "Frau", d::MAnrede},
      {F::eMVorname, "Ute", d::MVorname},
      {F::eMNachname, "Weber", d::MNachname},
      {F::eMCall, "DK2XY", d::MCall},
      {F::eMStrasse, "Am Markt", d::MStrasse},
      {F::eMHausnr, "7", d::MHausnr},
      {F::eMLandKZ, "A", d::MLandKZ},
      {F::eMPLZ, "1010", d::MPLZ},
      {F::eMOrt, "Wien", d::MOrt},
      {F::ePunkte, "13", d::Punkte},
      {F::ePunktziel, "100", d::Punktziel},
      {F::eDText, "00200001", d::DText},
      {F::eEText, "00200002", d::EText},
  };
  // Each case starts from a fresh record, so exactly one field differs and must alone set Eigen to
  // 'E' and land in its record field.
  for (const Case& c : cases) {
    FillAward(rec_);
    AwardEntry e = EntryFromRecord(rec_, false);
    e[c.field] = c.typed;
    EXPECT_TRUE(StoreEntry(e, rec_)) << c.typed;
    EXPECT_EQ(rec_.GetChar(d::Eigen), 'E') << c.typed;
    EXPECT_EQ(rec_.Get(c.str), c.typed);
  }

  struct DateCase {
    F field;
    int offset;
  };
  // Dates are typed as text and must arrive as the day number of that date.
  for (const DateCase c :
       {DateCase{F::eEindatum, d::Eindatum}, DateCase{F::eEditdatum, d::Editdatum},
        DateCase{F::eAktDatum, d::AktDatum}}) {
    FillAward(rec_);
    AwardEntry e = EntryFromRecord(rec_, false);
    e[c.field] = "24.12.2001";
    EXPECT_TRUE(StoreEntry(e, rec_));
    EXPECT_EQ(rec_.GetInt(c.offset), DayNumberOf(24, 12, 2001));
  }

  FillAward(rec_);
  AwardEntry e = EntryFromRecord(rec_, false);
  e[F::eworked] = "N";
  EXPECT_TRUE(StoreEntry(e, rec_));
  EXPECT_EQ(rec_.GetChar(d::Worked), 'N');
}

TEST_F(EntryRules, StringsAreCutToTheirRecordFields) {
  AwardEntry e = EntryFromRecord(rec_, false);
  // The prefix field takes four characters, so HB9XX loses its last one; the 120-character name is
  // cut to 100.
  e[F::eDPrefix] = "HB9XX";
  e[F::eDName] = std::string(120, 'x');
  EXPECT_TRUE(StoreEntry(e, rec_));
  EXPECT_EQ(rec_.Get(d::DPrefix), "HB9X");
  EXPECT_EQ(rec_.Get(d::DName), std::string(100, 'x'));
}

TEST_F(EntryRules, ABlankWorkedFlagConfirmedUnchangedStaysBlankAndImported) {
  rec_.SetChar(d::Worked, ' ');
  const AwardEntry e = EntryFromRecord(rec_, false);
  EXPECT_EQ(e[F::eworked], " ");
  EXPECT_FALSE(StoreEntry(e, rec_));
  EXPECT_EQ(rec_.GetChar(d::Worked), ' ');
  // Emptied by the user it still equals the stored blank.
  AwardEntry emptied = EntryFromRecord(rec_, false);
  emptied[F::eworked] = "";
  EXPECT_FALSE(StoreEntry(emptied, rec_));
  EXPECT_EQ(rec_.GetChar(d::Worked), ' ');

  // A cleared flag shows empty and stays as it is.
  FillAward(rec_);
  rec_.SetChar(d::Worked, '\0');
  EXPECT_FALSE(StoreEntry(EntryFromRecord(rec_, false), rec_));
  // What the user types is trimmed to its first character.
  AwardEntry typed = EntryFromRecord(rec_, false);
  // Only the first character after trimming is kept, in the case typed: 'j' stays lower case.
  typed[F::eworked] = " j ";
  EXPECT_TRUE(StoreEntry(typed, rec_));
  EXPECT_EQ(rec_.GetChar(d::Worked), 'j');
}

TEST_F(EntryRules, DatesCountAsChangedByTheirTextAndInvalidOnesAreStoredUnset) {
  struct Case {
    int32_t stored;
    std::string typed;
    bool own;
    int32_t expected;
  };
  const int32_t march5 = DayNumberOf(5, 3, 1998);
  // Change is judged by the text: 05.03.1998 as shown is none, and a stored 0 shows empty, so
  // empty typed over it is none, yet NoDate is written. 31.02.2020 is no date and 5.3.1998 misses
  // the picture; both make the award own and are stored as NoDate.
  for (const Case& c : {
           Case{march5, "05.03.1998", false, march5},
           Case{NoDate, "", false, NoDate},
           Case{0, "", false, NoDate},  // a cleared date shows empty, as an unset one
           Case{march5, "31.02.2020", true, NoDate},
           Case{march5, "", true, NoDate},
           Case{march5, "5.3.1998", true, NoDate},  // not in the picture "dd.mm.yyyy"
           Case{NoDate, "29.02.2000", true, DayNumberOf(29, 2, 2000)},
       }) {
    FillAward(rec_);
    rec_.SetInt(d::Eindatum, c.stored);
    AwardEntry e = EntryFromRecord(rec_, false);
    e[F::eEindatum] = c.typed;
    EXPECT_EQ(StoreEntry(e, rec_), c.own) << c.typed;
    EXPECT_EQ(rec_.GetInt(d::Eindatum), c.expected) << c.typed;
  }
}

TEST_F(EntryRules, TheAwardNumberIsStoredWithoutComparisonAndNeverLost) {
  // The number is written back even though it never counts as a change: 4712 is stored and false
  // returned.
  AwardEntry e = EntryFromRecord(rec_, false);
  e[F::eDipNr] = "4712";
  EXPECT_FALSE(StoreEntry(e, rec_));
  EXPECT_EQ(rec_.GetInt(d::DipNr), 4712);

  rec_.SetInt(d::DipNr, 123456);  // too wide for "#####"
  e = EntryFromRecord(rec_, false);
  // 123456 does not fit five digits and shows as asterisks; as the number is not read back from
  // the text, the stored 123456 remains.
  EXPECT_EQ(e[F::eDipNr], "*****");
  EXPECT_FALSE(StoreEntry(e, rec_));
  EXPECT_EQ(rec_.GetInt(d::DipNr), 123456);
}

TEST(EntryChecks, TheNameMustHoldMoreThanBlanks) {
  AwardEntry e;
  // An empty name and one of blanks only both count as no name.
  for (const char* name : {"", "   "}) {
    e[F::eDName] = name;
    EXPECT_FALSE(AwardNameGiven(e)) << name;
  }
  e[F::eDName] = "  x";
  EXPECT_TRUE(AwardNameGiven(e));
}

TEST(EntryChecks, UpperCaseFieldsTakeTheCapitalsOfTheCodePage) {
  EXPECT_EQ(UpperCaseEntryText("dl1abc"), "DL1ABC");
  // Bytes above 127 are upper-cased by the code page's own table as well.
  EXPECT_EQ(UpperCaseEntryText("\xE4\xF6\xFC\xE9\x9A\x9C\x9E\xFF"),
            "\xC4\xD6\xDC\xC9\x8A\x8C\x8E\x9F");
  EXPECT_EQ(UpperCaseEntryText("\xDF\xF7\xB5 1.-"), "\xDF\xF7\xB5 1.-");  // ß ÷ µ stay
}

TEST(EntryTable, UpperCaseFieldsAreThePrefixAndTheCall) {
  std::vector<std::string> upper;
  // Exactly the prefix and the call are marked to upper-case what is typed.
  for (const EntryFieldDef& def : kEntryFields) {
    if (def.UpperCase) upper.push_back(def.Name);
  }
  EXPECT_EQ(upper, (std::vector<std::string>{"eDPrefix", "eMCall"}));
}

// The actions over the award file, with the list in the order "Name".
class EntryActions : public AppTest {
 protected:
  // The file is rebuilt before browsing, so it holds what the import copy gained; the browser
  // lists it by kKeyName, four rows shown, and the panel works over it.
  void OpenList() {
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();
    browser_ = std::make_unique<TKBrowser>(Awards().DiplomFile(), kKeyName, "", "", false, 4, 1);
    browser_->SetRows(4);
    browser_->GoFirst(owner_);
    panel_ = std::make_unique<BrowserListPanel>(*browser_, owner_);
  }
  // Panel and browser go first, before AppTest::TearDown closes the award file the browser was
  // opened on.
  void TearDown() override {
    panel_.reset();
    browser_.reset();
    AppTest::TearDown();
  }
  void PutCursorOn(const char* name) { panel_->GotoKey(QuickSearchKey(name, kKeyName), 0); }
  // Returns the text between the first ';' found from index 2 on and the next ';': for
  // "ab;Anton;…" it gives "Anton".
  std::string CursorName() {
    const std::string row(browser_->Row(browser_->GetCurRow()).Line(1).View());
    const size_t from = row.find(';', 2) + 1;
    return row.substr(from, row.find(';', from) - from);
  }
  // The award with that number.
  AwardRecord Award(int32_t dipNr) {
    AwardRecord award;
    EXPECT_TRUE(Awards().FindAward(dipNr, award)) << dipNr;
    return award;
  }

  AwardRowOwner owner_;
  std::unique_ptr<TKBrowser> browser_;
  std::unique_ptr<BrowserListPanel> panel_;
};

// Numbers 10 and 9999 lie below 10000, so the first own award gets 10000 and the next follows it
// with 10001; four records in all.
TEST_F(EntryActions, TheFirstOwnAwardGets10000AndTheNext10001) {
  AddImported("Anton", 10);
  AddImported("Berta", 9999);
  OpenList();
  int typed = 0;
  ScriptedEntry form([&typed](AwardEntry& e) {
    e[F::eDName] = "Neu " + std::to_string(++typed);
    return true;
  });
  NewAward(form, panel_.get());
  EXPECT_EQ(CursorName(), "Neu 1");
  NewAward(form, panel_.get());
  EXPECT_EQ(CursorName(), "Neu 2");

  ASSERT_EQ(form.shown.size(), 2u);
  const AwardEntry& first = form.shown[0];
  EXPECT_TRUE(first.New);
  EXPECT_EQ(first.Caption, "neue Diplomausschreibung");
  EXPECT_EQ(first[F::eDipNr], "10000");
  for (const EntryFieldDef& def : kEntryFields) {
    if (def.Field != F::eDipNr) {
      EXPECT_EQ(first[def.Field], "") << def.Name;
    }
  }
  EXPECT_EQ(form.shown[1][F::eDipNr], "10001");
  EXPECT_EQ(Award(10000).Get(d::DName), "Neu 1");
  EXPECT_EQ(Awards().DiplomCurrent().GetChar(d::Eigen), 'E');
  // The new award's entry date stays unset, as the form left it empty.
  EXPECT_EQ(Awards().DiplomCurrent().GetInt(d::Eindatum), NoDate);
  EXPECT_EQ(Award(10001).Get(d::DName), "Neu 2");
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), 4);
}

TEST_F(EntryActions, NewAwardsInAnEmptyFileAndCancelledOnes) {
  ASSERT_TRUE(Awards().OpenDiplomFile());
  ScriptedEntry cancel([](AwardEntry& e) {
    e[F::eDName] = "verworfen";
    return false;
  });
  // Without a panel nothing is moved; the cancelled form adds no record and does not use up 10000,
  // which the confirmed one then gets.
  NewAward(cancel, nullptr);
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), 0);
  ScriptedEntry confirm([](AwardEntry& e) {
    e[F::eDName] = "Erstes";
    return true;
  });
  NewAward(confirm, nullptr);
  EXPECT_EQ(cancel.shown.at(0)[F::eDipNr], "10000");
  EXPECT_EQ(confirm.shown.at(0)[F::eDipNr], "10000");
  EXPECT_EQ(Award(10000).Get(d::DName), "Erstes");
}

// 99999 is the highest, so the next is 100000: too wide for the picture and shown as asterisks,
// yet stored with its real number.
TEST_F(EntryActions, ANumberTooWideForThePictureIsStoredAsGiven) {
  AddImported("Hoch", 99999);
  OpenList();
  ScriptedEntry form([](AwardEntry& e) {
    e[F::eDName] = "Danach";
    return true;
  });
  NewAward(form, panel_.get());
  EXPECT_EQ(form.shown.at(0)[F::eDipNr], "*****");
  EXPECT_EQ(Award(100000).Get(d::DName), "Danach");
}

TEST_F(EntryActions, ChangingOnlyThePointsMakesTheAwardOwnAcrossARestart) {
  AddImported("Anton", 10);
  AddImported("Berta", 20);
  OpenList();
  PutCursorOn("Berta");
  ScriptedEntry form([](AwardEntry& e) {
    e[F::ePunkte] = "42";
    return true;
  });
  ChangeAward(form, *panel_, panel_->CurrentAwardRef());
  EXPECT_EQ(form.shown.at(0).Caption, "Diplomausschreibung  (Varnok-Datenbank)");
  EXPECT_EQ(CursorName(), "Berta");
  EXPECT_EQ(Award(20).GetChar(d::Eigen), 'E');

  // Shutdown writes it to the own-data file; the next start puts it over the imported one.
  Awards().ExportOwnData();
  Awards().RebuildDiplomFile();
  // Still two records: the changed award replaces the imported one of the same number instead of
  // being added.
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), 2);
  EXPECT_EQ(Award(20).Get(d::Punkte), "42");
  EXPECT_EQ(Awards().DiplomCurrent().GetChar(d::Eigen), 'E');

  // Now an own award, it opens as such.
  PutCursorOn("Berta");
  ScriptedEntry again(Unchanged);
  ChangeAward(again, *panel_, panel_->CurrentAwardRef());
  // Now own, the award opens with the caption for changing an own award.
  EXPECT_EQ(again.shown.at(0).Caption, "Diplomausschreibung \xE4ndern");
}

TEST_F(EntryActions, SavedAwardsSurviveAnEndWithoutShutdown) {
  AddImported("Anton", 10);
  AddImported("Berta", 20);
  OpenList();
  ScriptedEntry add([](AwardEntry& e) {
    e[F::eDName] = "Neu";
    return true;
  });
  NewAward(add, panel_.get());
  EXPECT_EQ(CursorName(), "Neu");  // the list is put on the award saved
  PutCursorOn("Berta");
  ScriptedEntry change([](AwardEntry& e) {
    e[F::eMOrt] = "Kassel";
    return true;
  });
  ChangeAward(change, *panel_, panel_->CurrentAwardRef());
  EXPECT_EQ(CursorName(), "Berta");

  // The program is killed: no shutdown writes the own awards; the next start rebuilds the award
  // file from the files.
  Awards().RebuildDiplomFile();
  // Three records: the new award and the changed one were written to the own-data file when saved,
  // and the award numbered 10 is still imported.
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), 3);
  EXPECT_EQ(Award(10000).Get(d::DName), "Neu");
  EXPECT_EQ(Award(20).Get(d::MOrt), "Kassel");
  EXPECT_EQ(Awards().DiplomCurrent().GetChar(d::Eigen), 'E');
  EXPECT_NE(Award(10).GetChar(d::Eigen), 'E');
}

// An own award that cannot reach the own-data file would be lost by a kill before the shutdown:
// the save tells the user at once, and its result says so.
TEST_F(EntryActions, AnOwnAwardTheOwnDataFileCannotTakeIsToldAtSaveTime) {
  AddImported("Anton", 10);
  OpenList();
  Told told;
  SetUser(&told);
  // A directory named kOwnDataFile + ".new" makes writing the own-data file fail while the award
  // itself is saved.
  ASSERT_TRUE(std::filesystem::create_directory(std::string(kOwnDataFile) + ".new"));
  ScriptedEntry add([](AwardEntry& e) {
    e[F::eDName] = "Neu";
    return true;
  });
  const AwardSaveResult result = NewAward(add, panel_.get());
  EXPECT_TRUE(result.Saved);
  EXPECT_FALSE(result.OwnDataWritten);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(told.shown, std::vector<std::string>{OwnDataNotSavedText()});

  // An imported award confirmed unchanged stays imported: nothing to write, nothing to tell.
  told.shown.clear();
  PutCursorOn("Anton");
  ScriptedEntry confirm([](AwardEntry&) { return true; });
  // Complete, because an unchanged imported award needs no own-data write.
  EXPECT_TRUE(ChangeAward(confirm, *panel_, panel_->CurrentAwardRef()).Complete());
  EXPECT_TRUE(told.shown.empty());
  // Resets the hook so nothing later writes to this local Told after it is gone.
  SetUser(nullptr);
}

TEST_F(EntryActions, CancelOrAnUnreadableRowChangesNothing) {
  AddImported("Anton", 10);
  OpenList();
  PutCursorOn("Anton");
  ScriptedEntry cancel([](AwardEntry& e) {
    e[F::eDName] = "Zeppelin";
    return false;
  });
  ChangeAward(cancel, *panel_, panel_->CurrentAwardRef());
  EXPECT_EQ(Award(10).Get(d::DName), "Anton");
  EXPECT_NE(Awards().DiplomCurrent().GetChar(d::Eigen), 'E');

  // Deleting the only record empties the list, so the current row cannot be read and ChangeAward
  // returns without opening the form.
  Awards().DiplomFile()->Delete(DeleteThen::kStay);
  browser_->GoFirst(owner_);  // an empty list: no row to read
  ScriptedEntry never(Unchanged);
  ChangeAward(never, *panel_, panel_->CurrentAwardRef());
  EXPECT_TRUE(never.shown.empty());
}

TEST_F(EntryActions, TheChangeGoesToTheAwardOpenedWhateverUsedTheBufferMeanwhile) {
  AddImported("Anton", 10);
  AddImported("Berta", 20);
  OpenList();
  PutCursorOn("Anton");
  ScriptedEntry form([](AwardEntry& e) {
    // Moves the file's current record to number 20 while the form is open; the change must still
    // reach number 10, which was opened.
    Awards().DiplomFile()->FindRec(kKeyDipNr, LongToKey(20));  // the list repaints under the dialog
    e[F::eMOrt] = "Kassel";
    return true;
  });
  ChangeAward(form, *panel_, panel_->CurrentAwardRef());
  EXPECT_EQ(Award(10).Get(d::MOrt), "Kassel");
  EXPECT_EQ(Awards().DiplomCurrent().Get(d::DName), "Anton");
  EXPECT_EQ(Award(20).Get(d::MOrt), "");
  // Award(20) has made number 20 current; it stayed imported.
  EXPECT_NE(Awards().DiplomCurrent().GetChar(d::Eigen), 'E');
}

TEST_F(EntryActions, AnEditedImportedTextMarksTheAwardOwnWhenTheFormIsConfirmed) {
  Put(kImportTextFile, "00000513Ausschreibung\r\n");
  AddImported("Anton", 10, "DL", "       513");
  OpenList();
  PutCursorOn("Anton");
  TypedText edited("Ausschreibung, ge\xE4ndert");
  bool confirm = false;
  ScriptedEntry form([&](AwardEntry& e) {
    // EditText stores the typed text at once, before the form is confirmed; cancelling afterwards
    // leaves the award and its DText as they were.
    EditText(e[F::eDText], edited);
    return confirm;
  });
  ChangeAward(form, *panel_, panel_->CurrentAwardRef());  // the text is stored, the award is not
  EXPECT_EQ(Award(10).Get(d::DText), "       513");
  EXPECT_NE(Awards().DiplomCurrent().GetChar(d::Eigen), 'E');

  confirm = true;
  ChangeAward(form, *panel_, panel_->CurrentAwardRef());
  // Confirmed, DText now holds the new text number 00200002, while the imported text file keeps
  // its content.
  EXPECT_EQ(Award(10).Get(d::DText), "00200002");
  EXPECT_EQ(Awards().DiplomCurrent().GetChar(d::Eigen), 'E');
  EXPECT_EQ(Content(kImportTextFile), "00000513Ausschreibung\r\n");
}

// Over the sample list, imported as the user imports it.
class SampleEntry : public EntryActions {
 protected:
  // Copies the sample table and memo files from SAMPLES_DIR into the test directory, imports them
  // as the user would, and puts the browser on its first row.
  void SetUp() override {
    EntryActions::SetUp();
    for (const char* f : {kTableFile, kMemoFile}) {
      WriteFileBytes(f, ReadFileBytes(std::string(SAMPLES_DIR) + "/" + f));
    }
    OpenList();
    ASSERT_TRUE(ImportList(false));
    browser_->GoFirst(owner_);
  }
  std::vector<int32_t> Refs() {
    std::vector<int32_t> refs;
    // The walk ends when IFDResult turns non-zero past the last record.
    for (Awards().DiplomFile()->FirstRec(kKeyRunNr); IFDResult == 0;
         Awards().DiplomFile()->NextRec(kKeyRunNr)) {
      refs.push_back(Awards().DiplomFile()->GetCurrentRef());
    }
    return refs;
  }
};

TEST_F(SampleEntry, ImportedAwardsConfirmedUnchangedStayImportedWhateverTheirFlag) {
  int withUnsetDate = 0, blank = 0;
  for (const int32_t ref : Refs()) {
    Awards().DiplomFile()->GetRecByRef(ref);
    ASSERT_EQ(IFDResult, 0);
    const AwardRecord read = Awards().DiplomCurrent();
    // The bytes are copied before saving, as the later GetRecByRef reloads the current record.
    std::vector<uint8_t> before(read.Bytes(), read.Bytes() + kDiplomRecLen);
    const char worked = Awards().DiplomCurrent().GetChar(d::Worked);
    // Loaded and saved without touching the form, each record must come back byte for byte,
    // whatever its worked flag or unset dates.
    ASSERT_TRUE(SaveAwardForm(LoadAwardForm(Awards().DiplomCurrent(), ref)).Saved);
    Awards().DiplomFile()->GetRecByRef(ref);
    const AwardRecord after = Awards().DiplomCurrent();
    EXPECT_EQ(std::memcmp(before.data(), after.Bytes(), kDiplomRecLen), 0) << ref;
    EXPECT_FALSE(IsOwnAward(after)) << ref;
    if (worked == ' ') ++blank;
    for (const int date : {d::Eindatum, d::Editdatum, d::AktDatum}) {
      if (after.GetInt(date) == NoDate) {
        ++withUnsetDate;
        break;
      }
    }
  }
  // The sample holds each kind.
  EXPECT_GT(withUnsetDate, 0);
  EXPECT_GT(blank, 0);
}

TEST_F(SampleEntry, AChangedNameAndNoteSurviveRestartAndImport) {
  // An award whose worked flag is set, so that only the changes make it own.
  Awards().DiplomFile()->FirstRec(kKeyName);
  while (IFDResult == 0 && Awards().DiplomCurrent().GetChar(d::Worked) == ' ') {
    Awards().DiplomFile()->NextRec(kKeyName);
  }
  // Non-zero means no award with a set flag was found.
  ASSERT_EQ(IFDResult, 0);
  ASSERT_NE(Awards().DiplomCurrent().GetChar(d::Eigen), 'E');
  const int32_t dipNr = Awards().DiplomCurrent().GetInt(d::DipNr);
  IFDKeyStr key;
  Awards().DiplomFile()->BuildKey(kKeyName, key);
  // The reference goes with the name key, so the cursor lands on this very record.
  panel_->GotoKey(key, Awards().DiplomFile()->GetCurrentRef());
  TypedText note("Meine Notiz\r\nzweite Zeile");
  ScriptedEntry form([&](AwardEntry& e) {
    e[F::eDName] = "Mein Diplom \xE4\xF6\xFC";
    EditText(e[F::eEText], note);
    return true;
  });
  ChangeAward(form, *panel_, panel_->CurrentAwardRef());
  EXPECT_EQ(CursorName(), "Mein Diplom \xE4\xF6\xFC");

  Awards().ExportOwnData();      // shutdown
  Awards().RebuildDiplomFile();  // start
  // Importing the sample again must keep the own award's changes over the imported data.
  ASSERT_TRUE(ImportList(false));
  const AwardRecord r = Award(dipNr);
  EXPECT_EQ(r.GetChar(d::Eigen), 'E');
  EXPECT_EQ(r.Get(d::DName), "Mein Diplom \xE4\xF6\xFC");
  std::string text;
  // The note is read back as an own text, its CR LF line break kept.
  EXPECT_EQ(ReadText(r.Get(d::EText), text), kTextOwn);
  EXPECT_EQ(text, "Meine Notiz\r\nzweite Zeile");
}
