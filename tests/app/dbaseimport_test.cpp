#include "app/dbaseimport.h"

#include <gtest/gtest.h>

#include <string>

#include "app/diplomrec.h"
#include "tests/support/testsupport.h"

namespace {

std::string Block(const std::string& content) {
  std::string b = content;
  b.resize(kMemoBlockLen, '\0');
  return b;
}

TEST(MemoText, TerminatorsAreSearchedInOrder) {
  const struct {
    std::string in;
    bool found;
    std::string out;
  } cases[] = {
      {std::string("Text\x1A\x1A\0\0", 8), true, "Text\x1A\x1A"},  // the zero byte comes first
      {"Text\x1A\x1Amore\x1A", true, "Text"},
      {"Text\x1Amore", true, "Text"},
      {"Text without end", false, "Text without end"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(CutAtMemoTerminator(s), c.found);
    EXPECT_EQ(s, c.out);
  }
}

TEST(MemoText, ReadsBlocksConvertsOemAndStopsAtTheTerminator) {
  TempDir dir;
  const std::string long1(kMemoBlockLen, 'x');
  const std::string memo = Block("header") +
                           Block(
                               "Gr\x81\xE1"
                               "e \x8E\x99\x9A\xFB\x1A") +
                           long1 + Block("rest\x1A\x1A") + std::string(100, 'z');
  WriteFileBytes(dir.File("M.DBT"), std::vector<uint8_t>(memo.begin(), memo.end()));
  FILE* f = std::fopen(dir.File("M.DBT").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text;
  // The zero bytes that fill a block end the text before any 0x1A.
  ASSERT_TRUE(ReadMemoText(f, 1, text));
  EXPECT_EQ(text,
            "Gr\xFC\xDF"
            "e \xC4\xD6\xDCY\x1A");
  ASSERT_TRUE(ReadMemoText(f, 2, text));  // runs over two blocks
  EXPECT_EQ(text, long1 + "rest\x1A\x1A");
  EXPECT_FALSE(ReadMemoText(f, 4, text));  // the file ends before a terminator
  EXPECT_FALSE(ReadMemoText(f, 0, text));
  std::fclose(f);
}

TEST(WholeNumbers, BlankAndBadFields) {
  long v = -1;
  EXPECT_TRUE(ParseWholeNumber("   42", v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(ParseWholeNumber("     ", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(ParseWholeNumber(" -7 ", v));
  EXPECT_EQ(v, -7);
  EXPECT_FALSE(ParseWholeNumber("12a", v));
  EXPECT_FALSE(ParseWholeNumber("99999999999", v));
  EXPECT_FALSE(ParseWholeNumber("-", v));
}

TEST(DiplomRecord, FieldsAtTheirOffsets) {
  uint8_t bytes[kDiplomRecLen];
  DiplomRec r(bytes);
  r.Clear();
  r.Set(diplom::DName, "Worked All Europe");
  r.Set(diplom::DPrefix, "DLXYZ");  // cut to 4
  r.SetInt(diplom::DipNr, -2);
  r.SetChar(diplom::Eigen, 'E');
  EXPECT_EQ(bytes[8], 17);
  EXPECT_EQ(0, std::memcmp(bytes + 9, "Worked All Europe", 17));
  EXPECT_EQ(bytes[637], 4);
  EXPECT_EQ(r.Get(diplom::DPrefix), "DLXY");
  EXPECT_EQ(bytes[656], 0xFE);
  EXPECT_EQ(bytes[659], 0xFF);
  EXPECT_EQ(r.GetInt(diplom::DipNr), -2);
  EXPECT_EQ(bytes[692], 'E');
  bytes[diplom::MCall.Offset] = 200;  // damaged length byte
  EXPECT_EQ(r.Get(diplom::MCall).size(), 6u);
}

}  // namespace
