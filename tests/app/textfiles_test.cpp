#include "app/textfiles.h"
#include "app/textlines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/userio.h"
#include "tests/app/appfixture.h"
#include "tests/support/testsupport.h"

namespace {

// The text files live in the current directory: each test works in a folder of its own.
class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldDir_), 0); }

  static std::string Content(const char* file) {
    const auto bytes = ReadFileBytes(file);
    return {bytes.begin(), bytes.end()};
  }
  static void Put(const char* file, const std::string& s) {
    WriteFileBytes(file, std::vector<uint8_t>(s.begin(), s.end()));
  }

  TempDir dir_;
  char oldDir_[4096];
};

// A text's lines: CR LF, a lone CR and a lone LF each end a line; LF CR is two ends.
TEST(TextLinesTest, EveryKindOfLineEndEndsALine) {
  struct Case {
    std::string Text;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {"", {}},
      {"eins", {"eins"}},
      {"eins\r\nzwei", {"eins", "zwei"}},
      {"eins\rzwei\ndrei\r\n", {"eins", "zwei", "drei"}},
      {"eins\n\rzwei", {"eins", "", "zwei"}},
      {"eins\r\r\nzwei", {"eins", "", "zwei"}},
      {"\r\n\r\n", {"", ""}},
      {"nur\rWagen\rr\xFC"
       "cklauf\r",
       {"nur", "Wagen",
        "r\xFC"
        "cklauf"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    ForEachLineOf(c.Text, [&lines](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, c.Lines) << c.Text;
  }
}

TEST_F(TextFiles, EntryStarts) {
  EXPECT_TRUE(IsTextStart("00000012"));
  EXPECT_TRUE(IsTextStart("00000012Text"));
  EXPECT_FALSE(IsTextStart("0000001"));
  EXPECT_FALSE(IsTextStart("        Text"));
  EXPECT_FALSE(IsTextStart(" 0000012Text"));
}

TEST_F(TextFiles, ReadsOwnTextsBeforeImportedOnes) {
  Put(kImportTextFile, "00000005Imported five\r\nsecond line\r\n00000007Seven\r\n");
  Put(kOwnTextFile, "00200001Own\r\n");
  std::string text;
  EXPECT_EQ(ReadText("         5", text), kTextImported);
  EXPECT_EQ(text, "Imported five\r\nsecond line");
  EXPECT_EQ(ReadText("  200001", text), kTextOwn);
  EXPECT_EQ(text, "Own");
  EXPECT_EQ(ReadText("          ", text), kTextNotFound);
  EXPECT_EQ(ReadText("9", text), kTextNotFound);
  EXPECT_EQ(text, "");
  EXPECT_EQ(ReadText("x7", text), kTextNotFound);  // not a number
}

// The published list ends its texts with end-of-file marks (0x1A). The file keeps them; whoever
// reads a text (the dialog, printing, the export, the search, the sheet) gets it without them.
TEST_F(TextFiles, EndOfFileMarksStayInTheFileButNotInTheText) {
  const std::string file = "00000005Erste Zeile\r\nletztes Wort\x1A\x1A\r\n00000006Nur\x1A\r\n";
  Put(kImportTextFile, file);
  std::string text;
  EXPECT_EQ(ReadText("5", text), kTextImported);
  EXPECT_EQ(text, "Erste Zeile\r\nletztes Wort");
  TextSnapshot snapshot;
  EXPECT_EQ(snapshot.Read("6", text), kTextImported);
  EXPECT_EQ(text, "Nur");
  EXPECT_EQ(Content(kImportTextFile), file);
}

// A number that stands twice: the walk from its first entry ends at the next other entry, and a
// start of the same number directly after it replaces the text. The snapshot reads each file once.
TEST_F(TextFiles, SnapshotAnswersFromTheFilesAsFirstRead) {
  Put(kImportTextFile,
      "00000005Five\r\nmore\r\n00000009Nine\r\n00000005Five again\r\n00000003Three\r\n"
      "00000003Three replaced\r\n");
  Put(kOwnTextFile, "00200001Own\r\n");
  TextSnapshot texts;
  const struct {
    const char* Ref;
    TextState State;
    const char* Text;
  } cases[] = {{"5", kTextImported, "Five\r\nmore"},
               {"  3", kTextImported, "Three replaced"},
               {"200001", kTextOwn, "Own"},
               {"7", kTextNotFound, ""},
               {"", kTextNotFound, ""},
               {"x5", kTextNotFound, ""}};
  for (const auto& c : cases) {
    std::string text = "left over";
    EXPECT_EQ(texts.Read(c.Ref, text), c.State) << c.Ref;
    EXPECT_EQ(text, c.Text) << c.Ref;
  }
  Put(kImportTextFile, "00000005Changed\r\n");
  std::string text;
  EXPECT_EQ(texts.Read("5", text), kTextImported);
  EXPECT_EQ(text, "Five\r\nmore");
  EXPECT_EQ(ReadText("5", text), kTextImported);
  EXPECT_EQ(text, "Changed");
}

TEST_F(TextFiles, EditingAnImportedTextMakesAnOwnCopy) {
  const std::string imported = "00000005Imported\r\n";
  Put(kImportTextFile, imported);
  const std::string ref = SaveText(kTextImported, "Mine\r\nline two", "5");
  EXPECT_EQ(ref, "00200001");
  EXPECT_EQ(Content(kImportTextFile), imported);
  std::string text;
  EXPECT_EQ(ReadText(ref, text), kTextOwn);
  EXPECT_EQ(text, "Mine\r\nline two");
  EXPECT_EQ(SaveText(kTextNotFound, "Next", ""), "00200002");
  EXPECT_EQ(SaveText(kTextNotFound, "", ""), "");
  EXPECT_EQ(Content(kOwnTextFile), "00200001Mine\r\nline two\r\n00200002Next\r\n");
}

TEST_F(TextFiles, ChangingAndEmptyingAnOwnText) {
  Put(kOwnTextFile, "00200001One\r\nmore\r\n00200002Two\r\n");
  EXPECT_EQ(SaveText(kTextOwn, "Uno", "200001"), "00200001");
  EXPECT_EQ(Content(kOwnTextFile), "00200001Uno\r\n00200002Two\r\n");
  EXPECT_EQ(SaveText(kTextOwn, "", "200001"), "");
  EXPECT_EQ(Content(kOwnTextFile), "00200002Two\r\n");
  // An own text missing from the file is written again instead of being dropped.
  EXPECT_EQ(SaveText(kTextOwn, "Back", "00200001"), "00200001");
  std::string text;
  EXPECT_EQ(ReadText("00200001", text), kTextOwn);
  EXPECT_EQ(text, "Back");
}

// Past the largest 8-digit number the numbering goes on at the lowest free number above 200000:
// every saved text reads back under its reference, and no other text changes.
TEST_F(TextFiles, NumberingPastTheLargestEightDigitNumber) {
  Put(kOwnTextFile, "00200001First\r\n00200003Third\r\n99999999Last\r\n");
  const std::string a = SaveText(kTextNotFound, "New A", "");
  const std::string b = SaveText(kTextImported, "New B", "5");
  EXPECT_EQ(a, "00200002");
  EXPECT_EQ(b, "00200004");
  const struct {
    std::string Ref;
    const char* Text;
  } cases[] = {
      {a, "New A"}, {b, "New B"}, {"200001", "First"}, {"200003", "Third"}, {"99999999", "Last"}};
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(ReadText(c.Ref, text), kTextOwn) << c.Ref;
    EXPECT_EQ(text, c.Text) << c.Ref;
  }
}

TEST_F(TextFiles, ALineStartingWithEightDigitsStartsAnotherText) {
  const std::string ref = SaveText(kTextNotFound, "First\r\n12345678 looks like a start", "");
  std::string text;
  EXPECT_EQ(ReadText(ref, text), kTextOwn);
  EXPECT_EQ(text, "First");
  EXPECT_EQ(ReadText("12345678", text), kTextOwn);
  EXPECT_EQ(text, " looks like a start");
}

// An own text file that cannot be read (a read gives an I/O error) is not an empty one: nothing is
// written, the reference stays as it was and the user is told.
TEST_F(TextFiles, AnUnreadableOwnTextFileIsNeverOverwritten) {
  std::filesystem::create_symlink("/proc/self/mem", kOwnTextFile);
  Told told;
  SetUser(&told);
  const struct {
    TextState State;
    const char* Text;
    const char* Reference;
  } cases[] = {{kTextNotFound, "New", ""},
               {kTextImported, "Copy", "5"},
               {kTextOwn, "Changed", "00200001"},
               {kTextOwn, "", "00200001"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SaveText(c.State, c.Text, c.Reference), c.Reference) << c.Text;
    EXPECT_TRUE(std::filesystem::is_symlink(kOwnTextFile)) << c.Text;
  }
  SetUser(nullptr);
  ASSERT_EQ(told.shown.size(), 4u);
  EXPECT_EQ(told.shown[0],
            "Die Datei QXDIPTE.DAT kann nicht gelesen oder geschrieben werden. Der Text wurde "
            "nicht gespeichert.");
  std::string text;
  EXPECT_EQ(ReadText("00200001", text), kTextUnreadable);  // never "no text"
  DeleteText("00200001");
  EXPECT_TRUE(std::filesystem::is_symlink(kOwnTextFile));
}

TEST_F(TextFiles, DeleteRemovesTheEntryFromBothFiles) {
  Put(kImportTextFile, "head\n00000005Five\nmore\n00000007Seven\n");  // LF only, by hand
  Put(kOwnTextFile, "00000005Own five\r\n00200001X\r\n");
  DeleteText("5");
  EXPECT_EQ(Content(kImportTextFile), "head\r\n00000007Seven\r\n");
  EXPECT_EQ(Content(kOwnTextFile), "00200001X\r\n");
  DeleteText("   ");  // a blank reference touches nothing
  EXPECT_EQ(Content(kImportTextFile), "head\r\n00000007Seven\r\n");
}

// A text that cannot be removed because its file cannot be written is reported, and the file keeps
// it whole; the other file loses its entry of that number as usual.
TEST_F(TextFiles, DeleteThatCannotWriteTellsTheUser) {
  for (const char* blocked : {kOwnTextFile, kImportTextFile}) {
    SCOPED_TRACE(blocked);
    const std::string own = "00000005Own five\r\n00200001X\r\n";
    const std::string imported = "00000005Five\r\n00000007Seven\r\n";
    Put(kOwnTextFile, own);
    Put(kImportTextFile, imported);
    const std::string work = std::string(blocked) + ".new";
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);  // the new content cannot be written
    Told told;
    SetUser(&told);
    EXPECT_FALSE(DeleteText("5"));
    SetUser(nullptr);
    ASSERT_EQ(rmdir(work.c_str()), 0);
    EXPECT_EQ(told.shown, std::vector<std::string>{TextNotDeletedText(blocked)});
    EXPECT_NE(TextNotDeletedText(blocked).find(blocked), std::string::npos);
    const bool ownBlocked = std::string(blocked) == kOwnTextFile;
    EXPECT_EQ(Content(kOwnTextFile), ownBlocked ? own : "00200001X\r\n");
    EXPECT_EQ(Content(kImportTextFile), ownBlocked ? "00000007Seven\r\n" : imported);
  }
}

}  // namespace
