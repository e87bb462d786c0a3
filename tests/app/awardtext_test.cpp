/*
 * Tests EditText, which loads the text under a reference into a TextDialog and writes the edited
 * result when the user confirms. An imported text that is edited is copied to a new own reference
 * from 00200001 on, and the import file stays unchanged. An own text that is edited keeps its
 * reference. Confirming an empty result removes the own text and empties the reference, and
 * cancelling changes nothing. ScriptedText records what the dialog was given and answers with a
 * fixed text and choice. WritePrintFile's CR LF output is also checked.
 */
#include "app/awardtext.h"

#include <gtest/gtest.h>

#include <string>

#include "app/textfiles.h"
#include "tests/app/appfixture.h"

namespace {

// The text dialog as a script: it remembers what it showed and answers with `typed`, or cancels.
class ScriptedText : public TextDialog {
 public:
  ScriptedText(std::string typed, bool confirm) : typed_(std::move(typed)), confirm_(confirm) {}
  // Records the text shown, replaces it with the scripted text, and returns the scripted choice as
  // the dialog's answer.
  bool Execute(std::string& text) override {
    shown = text;
    text = typed_;
    return confirm_;
  }
  std::string shown;

 private:
  std::string typed_;
  bool confirm_;
};

// Each text starts with an eight-digit reference at the start of a line, and the lines after it
// belong to it until the next reference: 17 holds two lines and 18 holds one.
constexpr const char* kImported = "00000017Erste Zeile\r\nzweite Zeile\r\n00000018Andere\r\n";

}  // namespace

using TextEditing = AppTest;

TEST_F(TextEditing, AnEditedImportedTextBecomesAnOwnCopyAbove200000) {
  Put(kImportTextFile, kImported);
  // A space-padded reference finds text 17; after the edit it is rewritten as the eight-digit own
  // reference.
  std::string ref = "        17";
  ScriptedText dialog("Erste Zeile\r\nge\xE4ndert", true);
  EXPECT_TRUE(EditText(ref, dialog));
  EXPECT_EQ(dialog.shown, "Erste Zeile\r\nzweite Zeile");
  EXPECT_EQ(ref, "00200001");
  EXPECT_EQ(Content(kImportTextFile), kImported);
  EXPECT_EQ(Content(kOwnTextFile), "00200001Erste Zeile\r\nge\xE4ndert\r\n");

  // Edited again, the own copy keeps its number.
  ScriptedText again("neu", true);
  EXPECT_TRUE(EditText(ref, again));
  EXPECT_EQ(again.shown, "Erste Zeile\r\nge\xE4ndert");
  EXPECT_EQ(ref, "00200001");
  EXPECT_EQ(Content(kOwnTextFile), "00200001neu\r\n");
}

TEST_F(TextEditing, AClearedOwnNoteIsRemovedAndItsReferenceEmptied) {
  Put(kOwnTextFile, "00200001Notiz A\r\nweiter\r\n00200002Notiz B\r\n");
  std::string ref = "00200001";
  ScriptedText dialog("", true);
  EXPECT_TRUE(EditText(ref, dialog));
  EXPECT_EQ(dialog.shown, "Notiz A\r\nweiter");
  EXPECT_EQ(ref, "");
  EXPECT_EQ(Content(kOwnTextFile), "00200002Notiz B\r\n");
}

// An empty reference gets the first own number. Because a line starting with eight digits begins a
// new text, "12345678 Rest" is read back as its own text, and the note keeps only "Anfang".
TEST_F(TextEditing, ALineBeginningWithEightDigitsComesBackSplit) {
  std::string ref;
  ScriptedText dialog("Anfang\r\n12345678 Rest\nEnde", true);
  EXPECT_TRUE(EditText(ref, dialog));
  EXPECT_EQ(ref, "00200001");
  std::string text;
  EXPECT_EQ(ReadText(ref, text), kTextOwn);
  EXPECT_EQ(text, "Anfang");
  EXPECT_EQ(ReadText("12345678", text), kTextOwn);
  EXPECT_EQ(text, " Rest\r\nEnde");
}

// On cancel the reference stays unchanged and the own text file is never created.
TEST_F(TextEditing, CancellingWritesNothing) {
  Put(kImportTextFile, kImported);
  std::string ref = "17";
  ScriptedText dialog("anders", false);
  EXPECT_FALSE(EditText(ref, dialog));
  EXPECT_EQ(ref, "17");
  EXPECT_FALSE(FileExistsOnDisk(kOwnTextFile));
  EXPECT_EQ(Content(kImportTextFile), kImported);
}

// Reference 99 is not in the file, so the dialog opens empty; confirming empty clears the
// reference, and the own file exists but is empty.
TEST_F(TextEditing, AMissingTextOpensEmptyAndAnEmptyConfirmLeavesNoReference) {
  Put(kImportTextFile, kImported);
  std::string ref = "99";
  ScriptedText dialog("", true);
  EXPECT_TRUE(EditText(ref, dialog));
  EXPECT_EQ(dialog.shown, "");
  EXPECT_EQ(ref, "");
  EXPECT_EQ(Content(kOwnTextFile), "");
}

// CR LF and bare LF both become CR LF and a final break is added. A trailing "\n" therefore yields
// an extra empty line, and an empty memo gives an empty file.
TEST_F(TextEditing, ThePrintWorkFileHoldsTheMemoLinesWithCrLf) {
  struct Case {
    std::string memo;
    std::string file;
  };
  for (const Case& c : {
           Case{"Gr\xFC\xDF"
                "e\r\nZeile 2",
                "Gr\xFC\xDF"
                "e\r\nZeile 2\r\n"},
           Case{"eins\nzwei\n", "eins\r\nzwei\r\n\r\n"},
           Case{"", ""},
       }) {
    EXPECT_TRUE(WritePrintFile(c.memo));
    EXPECT_EQ(Content(kPrintWorkFile), c.file);
  }
}
