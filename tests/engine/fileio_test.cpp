/*
 * Tests the file layer under the engine: the name rules (extension forcing and semicolon-separated
 * name lists), the mapping of errno values to the numbers the engine reports, and the FileHandle
 * primitives. Each failing primitive sets EngineError, while EngineOSError and EngineOSFunction
 * keep the first OS failure until ClearEngineError. Most cases therefore call ClearEngineError
 * before the step whose error they read. Reads may be served from a memory mapping, and one test
 * checks that they match plain read calls while the file changes size.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/enginebase.h"
#include "engine/fileio.h"
#include "tests/support/testsupport.h"

namespace {

// Gives back only the text; the test fails if ForceExtension reports false.
std::string Forced(std::string_view name, std::string_view ext) {
  EngineName out;
  EXPECT_TRUE(ForceExtension(name, ext, out));
  return out.Text;
}

// Only an extension in the last path component is replaced: "A.B.C" keeps "A.B" and gains ".IX", a
// dot in a folder name is left alone, and a trailing dot takes the new extension.
TEST(EngineNames, ForceExtension) {
  const struct {
    const char* name;
    const char* ext;
    const char* want;
  } cases[] = {
      {"QXDIPD", "DAT", "QXDIPD.DAT"},
      {"QXDIPD.OLD", "DAT", "QXDIPD.DAT"},
      {"A.B.C", "IX", "A.B.IX"},
      {"/data/dir.v2/QXDIPD", "DAT", "/data/dir.v2/QXDIPD.DAT"},  // the only dot is in a folder
      {"/data/dir.v2/Q.X", "DIA", "/data/dir.v2/Q.DIA"},
      {"NAME.", "SAV", "NAME.SAV"},
  };
  for (const auto& c : cases) EXPECT_EQ(Forced(c.name, c.ext), c.want) << c.name;
}

TEST(EngineNames, SplitsAtSemicolons) {
  EngineFileNames n;
  ASSERT_TRUE(ResolveEngineFileNames("dir/X", n));
  EXPECT_STREQ(n.Data.Text, "dir/X.DAT");
  EXPECT_STREQ(n.Index.Text, "dir/X.IX");
  EXPECT_STREQ(n.Journal.Text, "dir/X.DIA");

  // A data name with its own extension keeps it, the index name comes from the second part with
  // ".IX", and the journal name comes from the data name.
  ASSERT_TRUE(ResolveEngineFileNames("D.DAT;I", n));
  EXPECT_STREQ(n.Data.Text, "D.DAT");
  EXPECT_STREQ(n.Index.Text, "I.IX");
  EXPECT_STREQ(n.Journal.Text, "D.DIA");
  EXPECT_EQ(n.Third, "I");

  ASSERT_TRUE(ResolveEngineFileNames("D;I;R", n));
  EXPECT_EQ(n.IndexBase, "I");
  EXPECT_EQ(n.Third, "R");

  // 1999 characters plus ".DAT" is over the length the resolver accepts, so it reports false.
  EXPECT_FALSE(ResolveEngineFileNames(std::string(1999, 'a'), n));  // too long with ".DAT"
}

TEST(OsErrors, MapToTheNumbersTheEngineReports) {
  TempDir dir;
  // ENOENT gives 2 when the folder exists and 3 when it does not, so the mapping looks at the
  // path.
  EXPECT_EQ(MapOsError(ENOENT, dir.File("missing").c_str()), 2);
  EXPECT_EQ(MapOsError(ENOENT, dir.File("nofolder/missing").c_str()), 3);
  EXPECT_EQ(MapOsError(ENOTDIR, nullptr), 3);
  EXPECT_EQ(MapOsError(EMFILE, nullptr), 4);
  EXPECT_EQ(MapOsError(ENFILE, nullptr), 4);
  EXPECT_EQ(MapOsError(EBADF, nullptr), 6);
  EXPECT_EQ(MapOsError(EACCES, nullptr), 5);
  EXPECT_EQ(MapOsError(EPERM, nullptr), 5);
  EXPECT_EQ(MapOsError(ENOSPC, nullptr), 112);
  EXPECT_EQ(MapOsError(EWOULDBLOCK, nullptr), 32);
  // Values not in the table come back unchanged.
  EXPECT_EQ(MapOsError(EIO, nullptr), EIO);  // others are kept
}

class FilePrimitives : public EngineTest {};

TEST_F(FilePrimitives, OpenFailuresRecordFunctionAndOsError) {
  FileHandle h;
  ClearEngineError();
  EXPECT_FALSE(FileOpen(h, dir_.File("missing.DAT"), false));
  // A missing file gives 9903 with OS error 2, and the open is recorded as function 0x6C00.
  EXPECT_EQ(EngineError, 9903);
  EXPECT_EQ(EngineOSFunction, 0x6C00);
  EXPECT_EQ(EngineOSError, 2);

  ClearEngineError();
  EXPECT_FALSE(FileOpen(h, dir_.File("nofolder/x.DAT"), false));
  // A missing folder gives 9900 with OS error 3.
  EXPECT_EQ(EngineError, 9900);
  EXPECT_EQ(EngineOSError, 3);

  ClearEngineError();
  EXPECT_FALSE(FileCreate(h, dir_.File("nofolder/x.DAT")));
  EXPECT_EQ(EngineError, 9900);

  ClearEngineError();
  EXPECT_FALSE(FileOpen(h, std::string(2001, 'n'), false));
  // A name that is too long gives 10140 without any OS call, and the handle stays at -1.
  EXPECT_EQ(EngineError, 10140);
  EXPECT_EQ(h.Fd, -1);
}

// Reads come from a mapping of the file where they can: they must show exactly what a read call
// would, while the file grows, shrinks, grows past the mapping, or is cut short behind our back.
TEST_F(FilePrimitives, ReadsFollowTheFileWhateverHappensToIt) {
  FileHandle h;
  ClearEngineError();
  ASSERT_TRUE(FileCreate(h, dir_.File("map")));
  std::vector<uint8_t> bytes(12288);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(FileWrite(h, 0, 4096, bytes.data()));
  uint8_t buf[64];
  ASSERT_TRUE(FileRead(h, 100, 64, buf));
  EXPECT_EQ(0, memcmp(buf, bytes.data() + 100, 64));
  // This write takes the file from 4096 to 12288 bytes, past what was mapped when the first read
  // ran.
  ASSERT_TRUE(FileWrite(h, 4096, 8192, bytes.data() + 4096));  // grows under the mapping
  ASSERT_TRUE(FileRead(h, 12288 - 64, 64, buf));
  EXPECT_EQ(0, memcmp(buf, bytes.data() + 12288 - 64, 64));

  // A length of 0 cuts the file at 5000, so a 20-byte read from 4990 runs past the end and fails
  // with 10070.
  ASSERT_TRUE(FileWrite(h, 5000, 0, nullptr));  // cut within a page
  EXPECT_FALSE(FileRead(h, 4990, 20, buf));
  EXPECT_EQ(EngineError, 10070);

  ClearEngineError();
  const uint8_t far[] = {'z'};
  // This write is at 200 MiB, far past any mapping made so far, and the read must still see the
  // byte.
  ASSERT_TRUE(FileWrite(h, 200LL << 20, 1, far));  // past any mapping made so far
  ASSERT_TRUE(FileRead(h, 200LL << 20, 1, buf));
  EXPECT_EQ(buf[0], 'z');

  ASSERT_TRUE(FileWrite(h, 0, 12288, bytes.data()));
  ASSERT_TRUE(FileWrite(h, 12288, 0, nullptr));
  ASSERT_TRUE(FileRead(h, 8192, 64, buf));
  // Another program cuts the file behind the lock: a short read, as without the mapping.
  const int other = ::open(dir_.File("map").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  // The cut happens through another descriptor, so the handle learns nothing of it: a read from
  // 8192 must come up short, while one from 0 still works.
  ASSERT_EQ(::ftruncate(other, 4096), 0);
  ::close(other);
  EXPECT_FALSE(FileRead(h, 8192, 64, buf));
  EXPECT_EQ(EngineError, 10070);
  ClearEngineError();
  ASSERT_TRUE(FileRead(h, 0, 64, buf));
  EXPECT_EQ(0, memcmp(buf, bytes.data(), 64));
  ASSERT_TRUE(FileClose(h));
}

TEST_F(FilePrimitives, FirstOsFailureIsKept) {
  FileHandle h;
  ClearEngineError();
  FileOpen(h, dir_.File("missing"), false);
  FileDelete(dir_.File("nofolder/y"));
  // The open failed first (OS error 2) and the delete second (9900): the number follows the latest
  // failure while the OS fields keep the first.
  EXPECT_EQ(EngineError, 9900);  // the error number is the latest ...
  EXPECT_EQ(EngineOSError, 2);   // ... the OS side the first
  EXPECT_EQ(EngineOSFunction, 0x6C00);
}

TEST_F(FilePrimitives, ReadWriteTruncateAndAppend) {
  FileHandle h;
  ClearEngineError();
  ASSERT_TRUE(FileCreate(h, dir_.File("rw")));
  const uint8_t abc[] = {'a', 'b', 'c', 'd'};
  ASSERT_TRUE(FileWrite(h, 2, 4, abc));
  // FileWriteNext goes on at offset 6, after the 4 bytes written at 2, and bytes 0 and 1 stay
  // zero.
  ASSERT_TRUE(FileWriteNext(h, 2, abc));  // continues after the last write
  int64_t size = 0;
  ASSERT_TRUE(FileSize(h, size));
  EXPECT_EQ(size, 8);
  uint8_t buf[8];
  ASSERT_TRUE(FileRead(h, 0, 8, buf));
  const uint8_t want[] = {0, 0, 'a', 'b', 'c', 'd', 'a', 'b'};
  EXPECT_EQ(0, memcmp(buf, want, 8));

  // Reading 4 bytes from 6 in an 8-byte file is short: 10070 with OS error 0, as no OS call
  // failed.
  EXPECT_FALSE(FileRead(h, 6, 4, buf));
  EXPECT_EQ(EngineError, 10070);
  EXPECT_EQ(EngineOSError, 0);

  ClearEngineError();
  ASSERT_TRUE(FileWrite(h, 3, 0, nullptr));  // length 0 truncates
  ASSERT_TRUE(FileSize(h, size));
  EXPECT_EQ(size, 3);
  ASSERT_TRUE(FileFlush(h));
  ASSERT_TRUE(FileClose(h));
  // Closing twice fails with 9904.
  EXPECT_FALSE(FileClose(h));
  EXPECT_EQ(EngineError, 9904);
}

TEST_F(FilePrimitives, ZeroFillWritesExactlyTheZeros) {
  // -1 allows the one large buffer; 0 allows no allocation, so the fill is done in 1024-byte
  // pieces.
  for (const long limit : {-1L, 0L}) {  // with the big buffer, and in 1024-byte pieces
    FileHandle h;
    ClearEngineError();
    const std::string name = dir_.File("zero" + std::to_string(limit));
    WriteFileBytes(name, std::vector<uint8_t>(5000, 0xEE));
    ASSERT_TRUE(FileOpen(h, name, false));
    SetEngineAllocLimit(limit);
    ASSERT_TRUE(FileZeroFill(h, 7, 3000));
    SetEngineAllocLimit(-1);
    FileClose(h);
    const auto bytes = ReadFileBytes(name);
    ASSERT_EQ(bytes.size(), 5000u);
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Only bytes 7 to 3006 become zero; the 0xEE before and after shows nothing outside the
      // range was written.
      ASSERT_EQ(bytes[i], (i >= 7 && i < 3007) ? 0 : 0xEE) << i;
    }
  }
}

TEST_F(FilePrimitives, DeleteRenameCopyAndExists) {
  ClearEngineError();
  EXPECT_FALSE(FileDelete(dir_.File("missing")));
  // A failed delete is recorded as function 0x4100.
  EXPECT_EQ(EngineError, 9903);
  EXPECT_EQ(EngineOSFunction, 0x4100);

  WriteFileBytes(dir_.File("a"), {1, 2, 3});
  ClearEngineError();
  ASSERT_TRUE(FileCopy(dir_.File("a"), dir_.File("b"), false));
  // Copying onto an existing file is refused with 10075.
  EXPECT_FALSE(FileCopy(dir_.File("a"), dir_.File("b"), false));  // destination exists
  EXPECT_EQ(EngineError, 10075);
  ClearEngineError();
  // With the last argument true the copy moves the file: the source b is gone afterwards.
  ASSERT_TRUE(FileCopy(dir_.File("b"), dir_.File("c"), true));
  EXPECT_FALSE(FileExistsOnDisk(dir_.File("b")));
  EXPECT_EQ(ReadFileBytes(dir_.File("c")), (std::vector<uint8_t>{1, 2, 3}));

  ASSERT_TRUE(FileRename(dir_.File("c"), dir_.File("d")));
  EXPECT_FALSE(FileRename(dir_.File("c"), dir_.File("e")));
  EXPECT_EQ(EngineError, 9903);

  ClearEngineError();
  EXPECT_TRUE(FileExists(dir_.File("d")));
  // A file that exists sets no OS function.
  EXPECT_EQ(EngineOSFunction, 0);
  EXPECT_FALSE(FileExists(dir_.File("missing")));
  // A missing file is not an error for FileExists: only the OS fields are set, to function 0x4300
  // and error 2.
  EXPECT_TRUE(EngineOK);  // no error number, only the OS side
  EXPECT_EQ(EngineOSFunction, 0x4300);
  EXPECT_EQ(EngineOSError, 2);
}

TEST_F(FilePrimitives, OpenFileIsNotShared) {
  FileHandle a;
  FileHandle b;
  ClearEngineError();
  ASSERT_TRUE(FileCreate(a, dir_.File("held")));
  // The file is held open exclusively: a second open fails with 10140 and OS error 32.
  EXPECT_FALSE(FileOpen(b, dir_.File("held"), true));
  EXPECT_EQ(EngineError, 10140);
  EXPECT_EQ(EngineOSError, 32);
  ClearEngineError();
  // Create and delete of a held file are refused as well, and the file stays on disk.
  EXPECT_FALSE(FileCreate(b, dir_.File("held")));  // would truncate the holder's file
  EXPECT_FALSE(FileDelete(dir_.File("held")));
  EXPECT_EQ(EngineOSError, 32);
  EXPECT_TRUE(FileExistsOnDisk(dir_.File("held")));
  ClearEngineError();
  ASSERT_TRUE(FileClose(a));
  // Once the holder closes, the same open succeeds.
  EXPECT_TRUE(FileOpen(b, dir_.File("held"), true));
  FileClose(b);
}

}  // namespace
