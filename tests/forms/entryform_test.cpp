/*
 * Tests the award entry dialog TDiplomEingabe against the sample award list: its layout and
 * pictures, the field table's settings and tab order, and saving through ChangeAward and NewAward
 * as the main window calls them. Each saving test first queues the dialog's actions with
 * InNextModal, then runs ChangeInForm or NewInForm, which opens the dialog modally. The stored
 * record is compared byte for byte through RecordBytes, so a confirmation without change must
 * write no difference, while a real change must set 'E' in Eigen. RoundTrip runs start, edit,
 * shut-down, restart and re-import in a scratch folder, and SmallNumbers checks the numbers given
 * to the first own awards.
 */
#include "forms/entryform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <vector>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/colorscheme.h"
#include "app/owndata.h"
#include "app/startup.h"
#include "app/textfiles.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "forms/formhelp.h"
#include "forms/memoform.h"
#include "tests/forms/formfixture.h"
#include "ui/controltable.h"
#include "ui/qtbridge.h"

namespace d = diplom;
using F = EntryField;

namespace {

// The main window's "Ändern" and "Neu" with the real entry form.
AwardSaveResult ChangeInForm(AwardListPanel& list) {
  // The dialog lives only for this call. ChangeAward opens it on the list's current award, so a
  // test must put the cursor there and queue its actions first.
  EntryFormDialog dialog(nullptr);
  return ChangeAward(dialog, list, list.CurrentAwardRef());
}
// list may be null, as SmallNumbers passes it, when there is no list panel to update.
AwardSaveResult NewInForm(AwardListPanel* list) {
  EntryFormDialog dialog(nullptr);
  return NewAward(dialog, list);
}

using EntryForm = SampleListTest;

// A long name with umlauts: more than the field's 100 characters.
const QString kLongName = QString::fromUtf8(
    "Großes Küstendiplom der Nord- und Ostsee für Leuchttürme, Häfen, Inseln, Fähren und "
    "Schiffe ÄÖÜ äöü ß – Ende");

// Takes all kDiplomRecLen bytes, so a comparison also catches changes in fields the form does not
// show.
std::vector<uint8_t> RecordBytes(const DiplomRec& r) {
  return {r.Bytes(), r.Bytes() + kDiplomRecLen};
}

void SaveShot(QWidget* w, const QString& name) {
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  ASSERT_TRUE(Snapshot(w).save(out.filePath(name + ".png"))) << name.toStdString();
  ASSERT_TRUE(Snapshot2x(w).save(out.filePath(name + "@2x.png"))) << name.toStdString();
}

// Only labels and buttons have a text to fit. For other widgets the empty text lets the width
// check pass on width alone.
QString TextOf(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  return {};
}

// Every label, field and button lies inside the panel, wide enough for its text, and none
// overlaps another.
void ExpectNothingClippedOrOverlapping(TDiplomEingabe* form) {
  // Checks the visible direct children of panelAllgemein. Each must lie inside the panel, be wide
  // enough for its text, be as tall as one font line, and not overlap any child checked before it,
  // so every pair is compared once.
  QList<QWidget*> shown;
  for (QWidget* w : Control<TPanel>(form, "panelAllgemein")
                        ->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisible()) continue;
    const std::string name = w->objectName().toStdString();
    EXPECT_TRUE(Control<TPanel>(form, "panelAllgemein")->rect().contains(w->geometry())) << name;
    EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(TextOf(w))) << name;
    EXPECT_GE(w->height(), w->fontMetrics().height()) << name;
    for (QWidget* other : shown) {
      EXPECT_FALSE(w->geometry().intersects(other->geometry()))
          << name << " / " << other->objectName().toStdString();
    }
    shown.push_back(w);
  }
  EXPECT_EQ(shown.size(), 22 + 21 + 1 + 2 + 2);  // fields, labels, "Punkten", bars, buttons
}

TEST_F(EntryForm, PicturesOfANewAndAChangedAwardAndOfTheTextDialog) {
  {
    TDiplomEingabe form(nullptr);
    form.ShowEntry(LoadAwardForm(NewAwardRecord(), 0));
    TypeInto(form.Field(F::eDName), kLongName);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The name is typed into the new form but set directly in the changed one; in both it is
    // longer than the field's 100 characters.
    form.Field(F::eDName)->setCursorPosition(0);  // the picture shows the name's beginning
    ExpectNothingClippedOrOverlapping(&form);
    SaveShot(&form, "entryform-new");
  }
  {
    Award(ImportedAwardWithText());
    TDiplomEingabe form(nullptr);
    form.ShowEntry(LoadAwardForm(Awards().DiplomCurrent(), Awards().DiplomFile()->GetCurrentRef()));
    form.Field(F::eDName)->setText(kLongName);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Field(F::eDName)->setCursorPosition(0);
    ExpectNothingClippedOrOverlapping(&form);
    SaveShot(&form, "entryform-change");
  }
  {
    Tmemodiplom memo(nullptr);
    // The text is given as Latin-1 bytes with \r\n line ends.
    memo.SetText(
        "Ausschreibung f\xFCr das K\xFCstendiplom\r\n"
        "\r\n"
        "Gearbeitet werden m\xFCssen 10 Leuchtt\xFCrme an der Nord- und Ostsee, davon mindestens "
        "drei auf Inseln.\r\nGr\xF6\xDF"
        "e Stationen z\xE4hlen doppelt.\r\n\xC4\xD6\xDC \xE4\xF6\xFC \xDF");
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    SaveShot(&memo, "memodiplom");
  }
}

TEST_F(EntryForm, TheFieldTableGivesTheFieldsTheirSettingsAndTheTabOrder) {
  TDiplomEingabe form(nullptr);
  form.ShowEntry(LoadAwardForm(NewAwardRecord(), 0));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(form.windowTitle(), "Eingabe Diplom");
  // The form has a fixed size of 634 × 486, uses Arial 12 and has help context 700002001, which
  // the Hilfe test finds again as the help page's name.
  EXPECT_EQ(form.size(), QSize(634, 486));
  EXPECT_EQ(form.font().family(), "Arial");
  EXPECT_EQ(form.font().pointSize(), 12);
  EXPECT_EQ(form.HelpContext, 700002001);
  EXPECT_EQ(Control<TLabel>(&form, "lCaption2")->text(), "neue Diplomausschreibung");
  // Styled on creation.
  EXPECT_EQ(form.Color(), PanelColor);
  EXPECT_EQ(Control<TPanel>(&form, "panelAllgemein")->Color(), GeneralPanelColor);
  EXPECT_EQ(Control<TPanel>(&form, "panelCaption1")->Color(), CaptionColor);
  EXPECT_EQ(Control<TFlatButton>(&form, "btnFilterNotiz")->FillColor(), ButtonColor);

  // walk collects, in kEntryFields order, the names Tab should reach: each enabled, visible field
  // except the name field, where the walk starts, followed by the three buttons.
  std::vector<QString> walk;
  for (const EntryFieldDef& def : kEntryFields) {
    TqvEdit* field = form.Field(def.Field);
    // Field() must return the same widget the form holds under the table's name.
    ASSERT_EQ(field, form.findChild<TqvEdit*>(def.Name)) << def.Name;
    EXPECT_EQ(field->maxLength(), def.Length) << def.Name;
    EXPECT_EQ(field->DataType(), def.DataType) << def.Name;
    EXPECT_EQ(field->isEnabled(), def.Enabled) << def.Name;
    EXPECT_EQ(field->isVisible(), def.Visible) << def.Name;
    if (def.Label != nullptr) {
      EXPECT_EQ(form.LabelOf(def.Field)->text(), FromAnsi(def.Label)) << def.Name;
    }
    if (def.Enabled && def.Visible && def.Field != F::eDName) walk.push_back(def.Name);
  }
  EXPECT_EQ(form.Field(F::eDipNr)->PictureMask(), "#####");
  for (const char* button : {"BitBtn1", "BitBtn2", "BitBtn3"}) walk.push_back(button);

  // The user's walk with the Tab key from the name field.
  form.Field(F::eDName)->setFocus();
  for (const QString& expected : walk) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), expected);
  }

  // What the user types into an upper-case field comes out in capitals.
  TypeInto(form.Field(F::eDPrefix), QString::fromUtf8("dlä"));
  // The prefix field is upper-case, so "dlä" becomes "DLÄ", umlaut included; the Ort field is not
  // and keeps "köln".
  EXPECT_EQ(form.Field(F::eDPrefix)->text(), QString::fromUtf8("DLÄ"));
  TypeInto(form.Field(F::eMOrt), QStringLiteral("köln"));
  EXPECT_EQ(form.Field(F::eMOrt)->text(), QStringLiteral("köln"));
}

// Every award of the sample list shown in the form comes back as it was shown.
TEST_F(EntryForm, EveryImportedAwardComesBackFromTheFormAsShown) {
  TDiplomEingabe form(nullptr);
  int awards = 0;
  // Walks all records in run-number order until IFDResult turns nonzero. The count is then checked
  // against LiveRecordCount, so no record is skipped.
  for (Awards().DiplomFile()->FirstRec(kKeyRunNr); IFDResult == 0;
       Awards().DiplomFile()->NextRec(kKeyRunNr)) {
    const AwardEntry shown =
        LoadAwardForm(Awards().DiplomCurrent(), Awards().DiplomFile()->GetCurrentRef());
    form.ShowEntry(shown);
    AwardEntry taken = shown;
    // The texts are cleared before TakeEntry, and only the field values from kEntryFields are
    // compared, each against the value shown.
    taken.Texts = {};
    form.TakeEntry(taken);
    for (const EntryFieldDef& def : kEntryFields) {
      ASSERT_EQ(taken[def.Field], shown[def.Field]) << def.Name << " of " << shown.DipNr;
    }
    ++awards;
  }
  EXPECT_EQ(awards, Awards().DiplomFile()->LiveRecordCount());
}

TEST_F(EntryForm, AnImportedAwardConfirmedUnchangedStaysImportedAlsoWithAnUnsetDate) {
  const int32_t nr = ImportedAwardWithText(true);
  list_->PutCursorOn(nr);
  // Return triggers the default button, and the stored record must then equal these bytes, so
  // confirming without a change writes nothing different.
  const std::vector<uint8_t> before = RecordBytes(Awards().DiplomCurrent());
  InNextModal<TDiplomEingabe>([](TDiplomEingabe* form) {
    EXPECT_EQ(Control<TLabel>(form, "lCaption2")->text(),
              "Diplomausschreibung  (Varnok-Datenbank)");
    QTest::keyClick(form->Field(F::eDName), Qt::Key_Return);  // the default button
  });
  ChangeInForm(list_->Panel());
  EXPECT_EQ(RecordBytes(Award(nr)), before);
}

// Confirmed in the form, an imported award becomes own only by a real change: a blank worked flag
// shows empty and equals the stored blank, while a flag or points typed make it own.
TEST_F(EntryForm, OnlyARealChangeMakesAnImportedAwardOwnAlsoWithABlankWorkedFlag) {
  // Searches in name order for the first award whose worked flag is a blank and stops as soon as
  // one is found.
  int32_t blankFlag = 0;
  for (Awards().DiplomFile()->FirstRec(kKeyName); IFDResult == 0 && blankFlag == 0;
       Awards().DiplomFile()->NextRec(kKeyName)) {
    if (Awards().DiplomCurrent().GetChar(d::Worked) == ' ')
      blankFlag = Awards().DiplomCurrent().GetInt(d::DipNr);
  }
  ASSERT_NE(blankFlag, 0);
  struct Case {
    int32_t nr;
    F field;        // the field typed into
    QString typed;  // empty: nothing typed
  };
  // Three cases. The blank flag left untouched must keep the bytes unchanged. "J" typed into the
  // flag, or "123" typed into the points of an award with text, must make the award own and store
  // the typed value in ANSI.
  for (const Case& c : {Case{blankFlag, F::eworked, {}}, Case{blankFlag, F::eworked, "J"},
                        Case{ImportedAwardWithText(), F::ePunkte, "123"}}) {
    list_->PutCursorOn(c.nr);
    ASSERT_NE(Awards().DiplomCurrent().GetChar(d::Eigen), 'E');
    const std::vector<uint8_t> before = RecordBytes(Awards().DiplomCurrent());
    InNextModal<TDiplomEingabe>([&c](TDiplomEingabe* form) {
      if (!c.typed.isEmpty()) TypeInto(form->Field(c.field), c.typed);
      QTest::mouseClick(Control<TButton>(form, "BitBtn1"), Qt::LeftButton);
    });
    ChangeInForm(list_->Panel());
    const AwardRecord r = Award(c.nr);
    const std::string what = std::to_string(c.nr) + " " + c.typed.toStdString();
    if (c.typed.isEmpty()) {
      EXPECT_EQ(RecordBytes(r), before) << what;
      continue;
    }
    EXPECT_EQ(r.GetChar(d::Eigen), 'E') << what;
    EXPECT_EQ(c.field == F::eworked ? std::string(1, r.GetChar(d::Worked)) : r.Get(d::Punkte),
              ToAnsi(c.typed))
        << what;
  }
}

TEST_F(EntryForm, NewAwardsTypedIntoTheFormAreStoredWithTheNextNumbers) {
  // The highest number in the file comes from the last record in number order; the two new awards
  // must get highest + 1 and highest + 2.
  Awards().DiplomFile()->LastRec(kKeyDipNr);
  const int32_t highest = Awards().DiplomCurrent().GetInt(d::DipNr);
  for (int i = 1; i <= 2; ++i) {
    InNextModal<TDiplomEingabe>([i, highest](TDiplomEingabe* form) {
      EXPECT_EQ(Control<TLabel>(form, "lCaption2")->text(), "neue Diplomausschreibung");
      EXPECT_EQ(form->Field(F::eDipNr)->text(), QString::number(highest + i));
      TypeInto(form->Field(F::eDName), QString::fromUtf8("Neues Diplom Nr. %1 für Köln").arg(i));
      TypeInto(form->Field(F::eEindatum), QStringLiteral("05.03.2024"));
      // The 31st of February is no date; it is stored as NoDate and does not keep the dialog open.
      TypeInto(form->Field(F::eEditdatum), QStringLiteral("31.02.2024"));
      // Typed in lower case, stored as DL1ABC.
      TypeInto(form->Field(F::eMCall), QStringLiteral("dl1abc"));
      TypeInto(form->Field(F::ePunkte), QStringLiteral("12"));
      TypeInto(form->Field(F::eworked), QStringLiteral("J"));
      QTest::mouseClick(Control<TButton>(form, "BitBtn1"), Qt::LeftButton);
    });
    NewInForm(&list_->Panel());
    // The list's cursor follows the new award. Its name is compared in ANSI, with \xFC and \xF6
    // for ü and ö.
    EXPECT_EQ(list_->CursorName(), "Neues Diplom Nr. " + std::to_string(i) + " f\xFCr K\xF6ln");
  }
  for (int i = 1; i <= 2; ++i) {
    const AwardRecord r = Award(highest + i);
    EXPECT_EQ(r.Get(d::DName), "Neues Diplom Nr. " + std::to_string(i) + " f\xFCr K\xF6ln");
    EXPECT_EQ(r.GetChar(d::Eigen), 'E');
    EXPECT_EQ(r.GetInt(d::Eindatum), DayNumberOf(5, 3, 2024));
    EXPECT_EQ(r.GetInt(d::Editdatum), NoDate);  // the 31st of February
    EXPECT_EQ(r.Get(d::MCall), "DL1ABC");
    EXPECT_EQ(r.Get(d::Punkte), "12");
    EXPECT_EQ(r.GetChar(d::Worked), 'J');
  }
}

TEST_F(EntryForm, AnEmptyNameKeepsTheDialogOpenWithTheFocusOnTheName) {
  const int32_t nr = ImportedAwardWithText();
  list_->PutCursorOn(nr);
  const std::string name = Awards().DiplomCurrent().Get(d::DName);
  InNextModal<TDiplomEingabe>([](TDiplomEingabe* form) {
    // A name of only spaces counts as empty. The click on BitBtn1 leaves the dialog open with the
    // focus on the name, and the Ort typed along with it must not reach the record.
    TypeInto(form->Field(F::eDName), QStringLiteral("   "));
    TypeInto(form->Field(F::eMOrt), QStringLiteral("Kassel"));
    QTest::mouseClick(Control<TButton>(form, "BitBtn1"), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Field(F::eDName));
    // Escape discards as "Abbrechen" does.
    QTest::keyClick(form->Field(F::eDName), Qt::Key_Escape);
  });
  ChangeInForm(list_->Panel());
  const AwardRecord r = Award(nr);
  EXPECT_EQ(r.Get(d::DName), name);
  // The stored Ort equals the current record's Ort, which is not Kassel, and the award did not
  // become own.
  EXPECT_EQ(r.Get(d::MOrt), Awards().DiplomCurrent().Get(d::MOrt));
  EXPECT_NE(r.Get(d::MOrt), "Kassel");
  EXPECT_NE(r.GetChar(d::Eigen), 'E');
}

TEST_F(EntryForm, HilfeOpensTheHelpPageAndSavesNothing) {
  TApplication* app = TApplication::Instance();
  QTemporaryDir helpDir;
  // HelpFile points into an empty temporary folder, so no help lies beside it.
  app->HelpFile = helpDir.filePath("Zertano.hlp");
  const int32_t nr = ImportedAwardWithText();
  list_->PutCursorOn(nr);
  const std::vector<uint8_t> before = RecordBytes(Awards().DiplomCurrent());
  const int32_t count = Awards().DiplomFile()->LiveRecordCount();
  InNextModal<TDiplomEingabe>([](TDiplomEingabe* form) {
    TypeInto(form->Field(F::eDName), QStringLiteral("Nicht gespeichert"));
    // BitBtn3 opens the help page and closes the dialog without saving, so the typed name is
    // dropped.
    QTest::mouseClick(Control<TButton>(form, "BitBtn3"), Qt::LeftButton);
  });
  ChangeInForm(list_->Panel());
  ASSERT_NE(app->HelpWindow(), nullptr);
  EXPECT_TRUE(app->HelpWindow()->isVisible());
  EXPECT_EQ(app->HelpWindow()->CurrentPage(), "700002001.html");
  EXPECT_EQ(RecordBytes(Award(nr)), before);

  InNextModal<TDiplomEingabe>([](TDiplomEingabe* form) {
    TypeInto(form->Field(F::eDName), QStringLiteral("Auch nicht"));
    QTest::mouseClick(Control<TButton>(form, "BitBtn3"), Qt::LeftButton);
  });
  NewInForm(&list_->Panel());
  // For a new award, help likewise stores nothing: the live record count is the same as before.
  EXPECT_EQ(Awards().DiplomFile()->LiveRecordCount(), count);
  // The help window is closed and deleted so it does not carry over into later tests.
  app->HelpCommand(HELP_QUIT, 0);
  delete app->HelpWindow();
}

// The text buttons open the text dialog on the award's texts; an edited announcement text makes
// the award own once the form is confirmed, Escape in the dialog discards.
TEST_F(EntryForm, TheTextButtonsEditTheAwardsTexts) {
  const int32_t nr = ImportedAwardWithText();
  list_->PutCursorOn(nr);
  const std::string dtext = Awards().DiplomCurrent().Get(d::DText);
  const std::string etext = Awards().DiplomCurrent().Get(d::EText);
  std::string imported;
  ASSERT_EQ(ReadText(dtext, imported), kTextImported);
  const std::string importedFile = Content(kImportTextFile);

  InNextModal<TDiplomEingabe>([&](TDiplomEingabe* form) {
    // The note: typed, then discarded with Escape.
    InNextModal<Tmemodiplom>([](Tmemodiplom* memo) {
      // The imported award's note starts empty. The typed text is discarded with Escape, and the
      // field keeps the stored EText.
      EXPECT_EQ(Control<TMemo>(memo, "Memo1")->toPlainText(), "");
      TypeText(Control<TMemo>(memo, "Memo1"), QStringLiteral("verworfen"));
      QTest::keyClick(Control<TMemo>(memo, "Memo1"), Qt::Key_Escape);
    });
    QTest::mouseClick(Control<TFlatButton>(form, "btnFilterNotiz"), Qt::LeftButton);
    EXPECT_EQ(form->Field(F::eEText)->text(), FromAnsi(etext));

    // The announcement text: shown, changed and confirmed.
    InNextModal<Tmemodiplom>([&](Tmemodiplom* memo) {
      EXPECT_EQ(memo->Text(), imported);
      // Ctrl+End moves to the end of the text and Return adds a line, so the saved text is the
      // imported one plus \r\n and the added line.
      QTest::keyClick(Control<TMemo>(memo, "Memo1"), Qt::Key_End, Qt::ControlModifier);
      QTest::keyClick(Control<TMemo>(memo, "Memo1"), Qt::Key_Return);
      TypeText(Control<TMemo>(memo, "Memo1"), QStringLiteral("Nachtrag: gültig bis Ende"));
      QTest::mouseClick(Control<TButton>(memo, "btnok"), Qt::LeftButton);
    });
    QTest::mouseClick(Control<TFlatButton>(form, "btnFilterausschreibung"), Qt::LeftButton);
    // Confirming the text sets DText to a new reference, checked here only to be above 200000;
    // BitBtn1 then saves the award.
    EXPECT_GT(form->Field(F::eDText)->text().toInt(), 200000);
    QTest::mouseClick(Control<TButton>(form, "BitBtn1"), Qt::LeftButton);
  });
  ChangeInForm(list_->Panel());

  const AwardRecord r = Award(nr);
  EXPECT_EQ(r.GetChar(d::Eigen), 'E');
  EXPECT_GT(std::stoi(r.Get(d::DText)), 200000);
  EXPECT_EQ(r.Get(d::EText), etext);
  std::string text;
  EXPECT_EQ(ReadText(r.Get(d::DText), text), kTextOwn);
  EXPECT_EQ(text, imported + "\r\nNachtrag: g\xFCltig bis Ende");
  // The imported text file is unchanged, and the discarded note did not reach the own text file.
  EXPECT_EQ(Content(kImportTextFile), importedFile);
  EXPECT_EQ(Content(kOwnTextFile).find("verworfen"), std::string::npos);
}

// The program as the user runs it: start, change an award in the form, end; start again; import
// the list again.
class RoundTrip : public ::testing::Test {
 protected:
  // Saves the working directory and moves into a scratch folder, so StartUp and ShutDown create
  // and read their files there. It also turns HaltOnSevere off and saves the error manager for
  // TearDown.
  void SetUp() override {
    ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    HaltOnSevere = false;
    manager_ = ErrorManager;
  }
  void TearDown() override {
    // The list goes first, then ShutDown runs only if the award file is still open. After that the
    // error manager, IFDResult and the working directory are put back for the next test.
    list_.reset();
    if (Awards().DiplomFile() != nullptr) ShutDown();
    ErrorManager = manager_;
    ErrorManager->Init();
    IFDResult = 0;
    ASSERT_EQ(chdir(oldDir_), 0);
  }
  // The award as the list shows it after a start.
  void ExpectChanged(int32_t nr, const std::string& name, const std::string& note) {
    // A new AwardList reads the state left by the latest StartUp or import, not the state an older
    // list held.
    list_ = std::make_unique<AwardList>();
    list_->PutCursorOn(nr);
    EXPECT_EQ(list_->CursorName(), name);
    const AwardRecord r = Award(nr);
    EXPECT_EQ(r.GetChar(d::Eigen), 'E');
    EXPECT_EQ(r.Get(d::DName), name);
    std::string text;
    EXPECT_EQ(ReadText(r.Get(d::EText), text), kTextOwn);
    EXPECT_EQ(text, note);
  }

  TempDir dir_;
  char oldDir_[4096] = {};
  IFDErrorManager* manager_ = nullptr;
  std::unique_ptr<AwardList> list_;
};

TEST_F(RoundTrip, AChangedNameAndNoteSurviveRestartAndImport) {
  CopySampleList();
  StartUp();
  ASSERT_TRUE(ImportList(false));
  const int32_t nr = ImportedAwardWithText();
  list_ = std::make_unique<AwardList>();
  list_->PutCursorOn(nr);
  const QString name = QString::fromUtf8("Mein geänderter Diplomname ÄÖÜ ß");
  const QString note = QString::fromUtf8("Meine Notiz\nzweite Zeile: Größe");
  InNextModal<TDiplomEingabe>([&](TDiplomEingabe* form) {
    TypeInto(form->Field(F::eDName), name);
    InNextModal<Tmemodiplom>([&](Tmemodiplom* memo) {
      TypeText(Control<TMemo>(memo, "Memo1"), note);
      QTest::mouseClick(Control<TButton>(memo, "btnok"), Qt::LeftButton);
    });
    QTest::mouseClick(Control<TFlatButton>(form, "btnFilterNotiz"), Qt::LeftButton);
    QTest::mouseClick(Control<TButton>(form, "BitBtn1"), Qt::LeftButton);
  });
  ChangeInForm(list_->Panel());
  // The cursor name is compared in ANSI, the form in which the list holds it.
  EXPECT_EQ(list_->CursorName(), ToAnsi(name));
  list_.reset();
  ShutDown();
  // After ShutDown, the own data file must hold the changed name as ANSI bytes.
  const std::vector<uint8_t> own = ReadFileBytes(kOwnDataFile);
  EXPECT_NE(std::string(own.begin(), own.end()).find(ToAnsi(name)), std::string::npos);

  // The note typed with \n comes back with \r\n line ends and in Latin-1.
  const std::string noteText =
      "Meine Notiz\r\nzweite Zeile: Gr\xF6\xDF"
      "e";
  StartUp();
  ExpectChanged(nr, ToAnsi(name), noteText);
  list_.reset();
  // Importing the list again must not overwrite the own change.
  ASSERT_TRUE(ImportList(false));
  ExpectChanged(nr, ToAnsi(name), noteText);
}

// The first own award in a file of imported awards numbered below 10000 gets 10000, the next
// 10001.
using SmallNumbers = AppTest;

TEST_F(SmallNumbers, NewAwardsStartAt10000) {
  AddImported("Anton", 10);
  AddImported("Berta", 9999);
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Awards().RebuildDiplomFile();
  for (int32_t expected : {10000, 10001}) {
    InNextModal<TDiplomEingabe>([expected](TDiplomEingabe* form) {
      EXPECT_EQ(form->Field(F::eDipNr)->text(), QString::number(expected));
      TypeInto(form->Field(F::eDName), QStringLiteral("Eigenes"));
      QTest::mouseClick(Control<TButton>(form, "BitBtn1"), Qt::LeftButton);
    });
    // No list panel is given; the new award is looked up by its number instead.
    NewInForm(nullptr);
    EXPECT_EQ(Award(expected).Get(d::DName), "Eigenes");
  }
}

}  // namespace
