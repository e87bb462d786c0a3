#include "app/dbaseimport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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

// A memo file whose reads are counted.
struct CountedMemo {
  std::string Bytes;
  long Pos = 0;
  size_t Read = 0;
};

FILE* OpenCounted(CountedMemo& m) {
  cookie_io_functions_t io{};
  io.read = [](void* c, char* buf, size_t n) -> ssize_t {
    auto* m = static_cast<CountedMemo*>(c);
    const size_t left = m->Pos < static_cast<long>(m->Bytes.size()) ? m->Bytes.size() - m->Pos : 0;
    const size_t got = n < left ? n : left;
    std::memcpy(buf, m->Bytes.data() + m->Pos, got);
    m->Pos += static_cast<long>(got);
    m->Read += got;
    return static_cast<ssize_t>(got);
  };
  io.seek = [](void* c, off64_t* off, int whence) -> int {
    auto* m = static_cast<CountedMemo*>(c);
    if (whence == SEEK_SET) m->Pos = static_cast<long>(*off);
    if (whence == SEEK_CUR) m->Pos += static_cast<long>(*off);
    if (whence == SEEK_END) m->Pos = static_cast<long>(m->Bytes.size()) + static_cast<long>(*off);
    *off = m->Pos;
    return 0;
  };
  return fopencookie(&m, "r", io);
}

// A memo without a terminator (a damaged file) is read to its end once, not once for every
// reference into it: the import of a large damaged memo file stays linear in its size.
TEST(MemoText, AnUnterminatedMemoIsReadToItsEndOnlyOnce) {
  constexpr long kBlocks = 400;
  CountedMemo m;
  m.Bytes = Block("header") + Block("Ende\x1A") + std::string(kBlocks * kMemoBlockLen, 'x');
  FILE* f = OpenCounted(m);
  ASSERT_NE(f, nullptr);
  MemoFile memo(f);
  std::string text;
  EXPECT_TRUE(memo.Read(1, text));
  EXPECT_EQ(text, "Ende\x1A");
  for (long block = 2; block < 2 + kBlocks; ++block) EXPECT_FALSE(memo.Read(block, text));
  EXPECT_FALSE(memo.Read(2, text));
  EXPECT_TRUE(memo.Read(1, text));  // still found after the damaged part was read
  // Every block read about once: not once per reference into the unterminated part.
  EXPECT_LE(m.Read, 2 * m.Bytes.size());
  std::fclose(f);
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
