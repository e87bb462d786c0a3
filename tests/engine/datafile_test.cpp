/*
 * Checks the engine's data and index files byte for byte and by error code. DataImage and Deleted
 * build the exact .DAT image a test expects: slot 0 holds the header padded to the record length,
 * and each later slot is a record or a freed slot whose first four bytes link to the next free
 * slot. Tests either compare the disk after a run of inserts, frees and flushes with such an
 * image, or write a hand-built image and check how opening and using it succeeds or fails. Forked
 * children let a test set a file size limit or take a lock without touching the parent, and a file
 * observer turns one chosen write into a partial one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "engine/enginebase.h"
#include "engine/filetrace.h"
#include "engine/recfile.h"
#include "tests/support/testsupport.h"

namespace {

// The header takes 21 bytes (five 32-bit fields and the in-update byte), so 24 leaves slot 0 room
// for it.
constexpr int32_t kRecLen = 24;

// Every byte after the mark is the fill value, so each record's slot is recognisable in a
// byte-exact image.
std::vector<uint8_t> Record(uint8_t fill) {
  std::vector<uint8_t> r(kRecLen, fill);
  std::memset(r.data(), 0, 4);  // the engine's deleted mark: 0 in a live record
  return r;
}

// Expected data file image: slot 0 = header + zeros, then the slots as given.
std::vector<uint8_t> DataImage(int32_t firstFree, int32_t numFree, int32_t numRecs, int32_t recLen,
                               int32_t numKeys, uint8_t inUpdate,
                               const std::vector<std::vector<uint8_t>>& slots) {
  // Header order is first free slot, free count, slot count (header not included), record length,
  // key count, then the in-update byte at offset 20; 5 × 4 + 1 = 21 bytes.
  std::vector<uint8_t> out;
  AppendI32(out, firstFree);
  AppendI32(out, numFree);
  AppendI32(out, numRecs);
  AppendI32(out, recLen);
  AppendI32(out, numKeys);
  out.push_back(inUpdate);
  // Pads slot 0 to exactly recLen bytes, so record ref r starts at offset r × recLen; with 24 that
  // is 24 for ref 1 and 48 for ref 2.
  out.resize(static_cast<size_t>(recLen), 0);
  for (const auto& s : slots) out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Only the mark changes; the freed record's other bytes stay in the slot, and the images expect
// them there. A link of -1 ends the chain.
std::vector<uint8_t> Deleted(std::vector<uint8_t> slot, int32_t next) {
  std::vector<uint8_t> mark;
  AppendI32(mark, next);
  std::copy(mark.begin(), mark.end(), slot.begin());
  return slot;
}

class DataFile : public EngineTest {
 protected:
  // Only the read-only flag varies; journal mode, the third flag, stays off here.
  EngineFile* Open(const std::string& name, bool readOnly = false) {
    EngineFile* f = nullptr;
    OpenEngineFile(f, name, readOnly, false, false, false);
    return f;
  }
  int32_t Insert(EngineFile* f, const std::vector<uint8_t>& rec) {
    int32_t ref = 0;
    InsertRecord(f, ref, rec.data());
    EXPECT_TRUE(EngineOK) << EngineError;
    return ref;
  }
  std::string name_ = dir_.File("TEST");
};

// Refs start at 1 because slot 0 is the header; SlotCount counts it too, so three records give 4
// slots.
TEST_F(DataFile, SequenceOfOperationsGivesTheExactImage) {
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT"), DataImage(-1, 0, 0, kRecLen, 0, 0, {}));
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".IX"));  // no keys, no index file

  EngineFile* f = Open(name_);
  ASSERT_NE(f, nullptr);
  const auto r1 = Record(0x11), r2 = Record(0x22), r3 = Record(0x33), r4 = Record(0x44);
  EXPECT_EQ(Insert(f, r1), 1);
  EXPECT_EQ(Insert(f, r2), 2);
  EXPECT_EQ(Insert(f, r3), 3);
  FreeRecord(f, 2);
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(LiveRecordCount(f), 2);
  EXPECT_EQ(SlotCount(f), 4);
  EXPECT_EQ(f->Keys[0].FirstFree, 2);

  // Before a flush the disk holds the old header with the in-update flag set.
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT"),
            DataImage(-1, 0, 0, kRecLen, 0, 1, {r1, Deleted(r2, -1), r3}));

  // Only the flush writes the new header: FirstFree 2, one free slot and three slots, as numRecs
  // counts freed slots as well.
  FlushEngineFile(f);
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT"),
            DataImage(2, 1, 3, kRecLen, 0, 0, {r1, Deleted(r2, -1), r3}));

  EXPECT_EQ(Insert(f, r4), 2);  // the freed slot is reused
  EXPECT_EQ(f->Keys[0].FirstFree, -1);
  // Freeing 1 then 3 makes slot 1 end the chain (-1) and slot 3 link to 1, with 3 as FirstFree and
  // two free slots.
  FreeRecord(f, 1);
  FreeRecord(f, 3);
  CloseEngineFile(f);
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT"),
            DataImage(3, 2, 3, kRecLen, 0, 0, {Deleted(r1, -1), r4, Deleted(r3, 1)}));

  // The chain is newest first: 3, then 1.
  f = Open(name_);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Insert(f, r1), 3);
  EXPECT_EQ(Insert(f, r2), 1);
  // With the chain used up, the next record goes into a new slot at the end.
  EXPECT_EQ(Insert(f, r3), 4);
  CloseEngineFile(f);
}

// LiveRecordCount is the slot count minus the free count, 3 − 1 = 2, and SlotCount adds the header
// slot.
TEST_F(DataFile, HandBuiltFileOpensAndReads) {
  const auto a = Record(0xA1), b = Record(0xB2), c = Record(0xC3);
  WriteFileBytes(name_ + ".DAT", DataImage(2, 1, 3, kRecLen, 0, 0, {a, Deleted(b, -1), c}));
  EngineFile* f = Open(name_, true);
  ASSERT_NE(f, nullptr) << EngineError;
  EXPECT_EQ(LiveRecordCount(f), 2);
  EXPECT_EQ(SlotCount(f), 4);
  EXPECT_EQ(RecordLength(f), kRecLen);
  std::vector<uint8_t> buf(kRecLen);
  ReadRecord(f, 3, buf.data());
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(buf, c);
  int32_t mark = 0;
  ReadRecordMark(f, 2, mark);
  EXPECT_EQ(mark, -1);
  // The engine itself detects the read past the end, so no operating system error is recorded.
  ReadRecord(f, 4, buf.data());  // beyond the end
  EXPECT_EQ(EngineError, 10070);
  EXPECT_EQ(EngineOSError, 0);
  CloseEngineFile(f);
  ASSERT_TRUE(EngineOK);
  // Read-only: nothing was written.
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT"),
            DataImage(2, 1, 3, kRecLen, 0, 0, {a, Deleted(b, -1), c}));

  f = Open(name_);
  // The reused slot is the head of the chain in the hand-built header.
  EXPECT_EQ(Insert(f, a), 2);
  CloseEngineFile(f);
}

// 20 bytes cannot hold the 21-byte header and the create leaves no file; 21 is the smallest length
// accepted.
TEST_F(DataFile, RecordLengthLimits) {
  CreateEngineFile(name_, 20, 0, nullptr);
  EXPECT_EQ(EngineError, 10020);
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".DAT"));
  CreateEngineFile(name_, 20, 111, nullptr);
  EXPECT_EQ(EngineError, 10050);  // both wrong: the key count is reported
  CreateEngineFile(name_, 21, 0, nullptr);
  ASSERT_TRUE(EngineOK);
  // A file with no records is slot 0 alone.
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT").size(), 21u);
}

TEST_F(DataFile, RefusesReferencesOutsideTheFile) {
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  EngineFile* f = Open(name_);
  const auto r = Record(1);
  Insert(f, r);
  // Ref 0 is the header slot and 2 lies past the one record, so both are refused; writes have
  // their own code, 10130.
  FreeRecord(f, 0);
  EXPECT_EQ(EngineError, 10135);
  FreeRecord(f, 2);
  EXPECT_EQ(EngineError, 10135);
  WriteRecord(f, 0, r.data());
  EXPECT_EQ(EngineError, 10130);
  WriteRecord(f, 1, Record(9).data());
  EXPECT_TRUE(EngineOK);
  CloseEngineFile(f);
}

// Both values of FirstFree give a corrupt chain; the insert must fail with 10170 and change
// neither the counters in memory nor the bytes on disk.
TEST_F(DataFile, DamagedDeletedChainIsDetectedAndKept) {
  const auto a = Record(0xA1), b = Record(0xB2);
  // FirstFree names slot 2, whose mark is 0 (a live record), and in a second file a slot beyond.
  for (const int32_t firstFree : {2, 7}) {
    const auto image = DataImage(firstFree, 1, 2, kRecLen, 0, 0, {a, b});
    WriteFileBytes(name_ + ".DAT", image);
    EngineFile* f = Open(name_);
    ASSERT_NE(f, nullptr);
    int32_t ref = 0;
    InsertRecord(f, ref, a.data());
    EXPECT_EQ(EngineError, 10170);
    EXPECT_EQ(f->Keys[0].FirstFree, firstFree);
    EXPECT_EQ(f->Keys[0].NumFree, 1);
    CloseEngineFile(f);
    ASSERT_TRUE(EngineOK);
    EXPECT_EQ(ReadFileBytes(name_ + ".DAT"), image);
  }
}

TEST_F(DataFile, OpenFailures) {
  EngineFile* f = nullptr;
  OpenEngineFile(f, name_, false, false, false, false);
  // A missing data file reports the OS error as well as the engine's code, and f stays null.
  EXPECT_EQ(EngineError, 9903);
  EXPECT_EQ(EngineOSFunction, 0x6C00);
  EXPECT_EQ(EngineOSError, 2);
  EXPECT_EQ(EngineErrorClass(), 1);
  EXPECT_EQ(f, nullptr);

  OpenEngineFile(f, dir_.File("nofolder/X"), false, false, false, false);
  EXPECT_EQ(EngineError, 9900);
  EXPECT_EQ(EngineOSError, 3);

  WriteFileBytes(name_ + ".DAT", {1, 2, 3});  // shorter than a header
  OpenEngineFile(f, name_, false, false, false, false);
  EXPECT_EQ(EngineError, 10070);

  // A key count of 111 with no index file behind it is refused with 10060.
  WriteFileBytes(name_ + ".DAT", DataImage(-1, 0, 0, kRecLen, 111, 0, {}));
  OpenEngineFile(f, name_, false, false, false, false);
  EXPECT_EQ(EngineError, 10060);

  // A header with the in-update flag set gives 10010, the same code as a missing index file, so
  // both send the caller to a rebuild.
  WriteFileBytes(name_ + ".DAT", DataImage(-1, 0, 1, kRecLen, 0, 1, {Record(1)}));
  OpenEngineFile(f, name_, false, false, false, false);
  EXPECT_EQ(EngineError, 10010);
  EXPECT_EQ(f, nullptr);
}

// The image read while the file is open still has the in-update flag; close writes a clean header,
// and writing the copy back brings the interrupted state back.
TEST_F(DataFile, ProgramStopBeforeFlushIsSeenAtTheNextOpen) {
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  EngineFile* f = Open(name_);
  Insert(f, Record(5));
  // The process dies here: the header on disk still says "in update".
  const auto onDisk = ReadFileBytes(name_ + ".DAT");
  CloseEngineFile(f);
  WriteFileBytes(name_ + ".DAT", onDisk);
  OpenEngineFile(f, name_, false, false, false, false);
  EXPECT_EQ(EngineError, 10010);
}

// A new record that the disk takes only in part (a full disk, here a file size limit) leaves
// nothing of itself behind: the data file ends where its last counted slot ends, as a sound data
// file does, whether or not the file keeps a journal.
TEST_F(DataFile, RecordWrittenInPartLeavesNoTail) {
  // The child inherits f and its open file across the fork, and the limit applies only there, so
  // the parent's file stays usable.
  for (const bool journal : {false, true}) {
    SCOPED_TRACE(journal ? "journal mode" : "without journal");
    CreateEngineFile(name_, kRecLen, 0, nullptr);
    EngineFile* f = nullptr;
    OpenEngineFile(f, name_, false, false, journal, false);
    ASSERT_NE(f, nullptr);
    Insert(f, Record(1));
    FlushEngineFile(f);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Room for half of the second record.
      signal(SIGXFSZ, SIG_IGN);
      // 60 bytes: header slot and the first record take 48, so only 12 of the second record's 24
      // bytes fit.
      const rlimit limit{2 * kRecLen + kRecLen / 2, RLIM_INFINITY};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
      int32_t ref = 0;
      const auto r2 = Record(2);
      InsertRecord(f, ref, r2.data());
      const bool failed = !EngineOK;
      ClearEngineError();
      const size_t size = ReadFileBytes(name_ + ".DAT").size();
      // Success means the insert failed, the file is cut back to 48 bytes and the slot count still
      // counts one record.
      _exit(failed && size == 2 * kRecLen && SlotCount(f) == 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    CloseEngineFile(f);
  }
}

// A record written into a reused slot that the disk takes only in part (the first bytes written,
// then a failure) leaves the slot on the chain of deleted slots with its link intact: the next
// record takes it, and a walk of the slots never finds a record there.
TEST_F(DataFile, ReusedSlotWrittenInPartStaysOnTheChain) {
  // Three inserts and freeing ref 2 leave slot 2 as the only free slot, with a link of -1.
  for (const bool journal : {false, true}) {
    SCOPED_TRACE(journal ? "journal mode" : "without journal");
    CreateEngineFile(name_, kRecLen, 0, nullptr);
    EngineFile* f = nullptr;
    OpenEngineFile(f, name_, false, false, journal, false);
    ASSERT_NE(f, nullptr);
    for (const uint8_t fill : {1, 2, 3}) Insert(f, Record(fill));
    FreeRecord(f, 2);
    ASSERT_TRUE(EngineOK);
    // The write into slot 2 puts down its first half, then fails.
    struct Partial {
      int64_t Offset;
      bool Met = false;
    } partial{2 * kRecLen};
    // Every write except the 24-byte one at offset 48 in the .DAT file goes through untouched.
    SetFileObserver(
        [](void* context, const FileEvent& e) {
          auto* p = static_cast<Partial*>(context);
          if (e.Kind != FileEventKind::kWrite || !std::string(e.Name).ends_with(".DAT") ||
              e.Offset != p->Offset || e.Length != kRecLen) {
            return true;
          }
          p->Met = true;
          const int fd = open(e.Name, O_WRONLY);
          // Only the first 12 bytes land, and they include the four mark bytes, which Record sets
          // to 0.
          const bool wrote = fd >= 0 && pwrite(fd, e.Bytes, kRecLen / 2, e.Offset) == kRecLen / 2;
          if (fd >= 0) close(fd);
          return !wrote;  // a failed stand-in write lets the real one through, and the test fails
        },
        &partial);
    int32_t ref = 0;
    InsertRecord(f, ref, Record(4).data());
    SetFileObserver(nullptr, nullptr);
    EXPECT_TRUE(partial.Met);
    EXPECT_FALSE(EngineOK);
    ClearEngineError();
    // The chain counters and slot 2's link must read as before the failed insert, and the next
    // insert must reuse slot 2.
    EXPECT_EQ(f->Keys[0].FirstFree, 2);
    EXPECT_EQ(f->Keys[0].NumFree, 1);
    int32_t mark = 0;
    ReadRecordMark(f, 2, mark);
    EXPECT_EQ(mark, -1);  // the end of the chain, as before the write
    EXPECT_EQ(Insert(f, Record(5)), 2);
    CloseEngineFile(f);
    ASSERT_TRUE(EngineOK);
  }
}

TEST_F(DataFile, SecondProcessCannotOpenAnOpenFile) {
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  EngineFile* f = Open(name_);
  ASSERT_NE(f, nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The parent's open holds the file, so the child's read-write open is refused with 10140 and OS
  // error 32, and a read-only open with 10397.
  if (pid == 0) {
    // The child has its own copy of the engine; it opens the pair anew.
    EngineFile* g = nullptr;
    OpenEngineFile(g, name_, false, false, false, false);
    const bool refused = g == nullptr && EngineError == 10140 && EngineOSError == 32;
    OpenEngineFile(g, name_, true, false, false, false);
    const bool refusedReadOnly = g == nullptr && EngineError == 10397;
    _exit(refused && refusedReadOnly ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  CloseEngineFile(f);
}

// Limits of 0 and 1 let the failure happen at different allocations, and each gives its own code;
// -1 lifts the limit.
TEST_F(DataFile, MemoryShortageNeverThrows) {
  SetEngineAllocLimit(0);
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  EXPECT_EQ(EngineError, 10090);
  SetEngineAllocLimit(1);
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  EXPECT_EQ(EngineError, 10030);
  SetEngineAllocLimit(-1);
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  ASSERT_TRUE(EngineOK);

  EngineFile* f = nullptr;
  SetEngineAllocLimit(0);
  OpenEngineFile(f, name_, false, false, false, false);
  EXPECT_EQ(EngineError, 10100);
  SetEngineAllocLimit(1);
  OpenEngineFile(f, name_, false, false, false, false);
  EXPECT_EQ(EngineError, 10030);
  EXPECT_EQ(f, nullptr);
  SetEngineAllocLimit(-1);
  // The successful open after the refusals shows a failed open leaves no lock behind.
  f = Open(name_);  // nothing was left locked or half open
  ASSERT_NE(f, nullptr);
  CloseEngineFile(f);
}

TEST_F(DataFile, JournalFileHandlingAtOpen) {
  CreateEngineFile(name_, kRecLen, 0, nullptr);
  EngineFile* f = nullptr;
  OpenEngineFile(f, name_, false, false, true, false);
  ASSERT_TRUE(EngineOK);
  // An empty journal is one byte long.
  EXPECT_EQ(ReadFileBytes(name_ + ".DIA").size(), 1u);  // journal mode keeps an empty journal
  CloseEngineFile(f);
  EXPECT_TRUE(FileExistsOnDisk(name_ + ".DIA"));
  f = Open(name_);  // without journal mode an empty leftover journal is removed
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".DIA"));
  CloseEngineFile(f);
}

// ---- Index file headers ---------------------------------------------------------------------

std::vector<uint8_t> IndexHeaderBytes(int32_t pageSize, uint8_t dup, uint16_t ipp) {
  std::vector<uint8_t> out;
  AppendI32(out, -1);
  AppendI32(out, 0);
  AppendI32(out, 0);
  AppendI32(out, pageSize);
  AppendI32(out, 0);
  out.push_back(dup);
  out.push_back(0);
  AppendI32(out, 0);
  AppendU16(out, ipp);
  return out;
}

TEST_F(DataFile, IndexHeadersRoundTripExactly) {
  const KeyDescription keys[] = {{10, 1}, {50, 0}, {1, 0}};
  CreateEngineFile(name_, 100, 3, keys);
  ASSERT_TRUE(EngineOK);
  // Page size is items per page × (key length + 9) + 6: 62 × (10 + 9) + 6 for the first key; each
  // header starts one page after the previous one.
  const int32_t p1 = 62 * 19 + 6, p2 = 62 * 59 + 6, p3 = 62 * 10 + 6;
  std::vector<uint8_t> want(static_cast<size_t>(p1 + p2 + p3), 0);
  const auto put = [&](int32_t at, const std::vector<uint8_t>& h) {
    std::copy(h.begin(), h.end(), want.begin() + at);
  };
  put(0, IndexHeaderBytes(p1, 1, 62));
  put(p1, IndexHeaderBytes(p2, 0, 62));
  put(p1 + p2, IndexHeaderBytes(p3, 0, 62));
  EXPECT_EQ(ReadFileBytes(name_ + ".IX"), want);
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT"), DataImage(-1, 0, 0, 100, 3, 0, {}));

  EngineFile* f = Open(name_);
  ASSERT_NE(f, nullptr) << EngineError;
  EXPECT_EQ(f->NumKeys, 3);
  EXPECT_EQ(f->RowSize, p1 + p2 + p3);
  EXPECT_EQ(f->NumRows, 0);
  EXPECT_EQ(f->Keys[1].Cursor.KeyLen, 10);
  EXPECT_EQ(f->Keys[2].Cursor.KeyLen, 50);
  EXPECT_EQ(f->Keys[3].Cursor.KeyLen, 1);
  EXPECT_EQ(f->Keys[2].Cursor.KeyOffset, p1);
  EXPECT_EQ(f->Keys[3].Cursor.KeyOffset, p1 + p2);
  EXPECT_EQ(f->Keys[1].AllowDuplicates, 1);
  EXPECT_EQ(f->Keys[1].FirstFree, -1);
  // Marking the header dirty and the file in update makes the flush rewrite header 2 from memory;
  // the file must come out unchanged.
  f->Keys[2].HeaderDirty = 1;  // rewritten from memory: must come out the same
  f->InUpdate = 1;
  FlushEngineFile(f);
  ASSERT_TRUE(EngineOK);
  CloseEngineFile(f);
  ASSERT_TRUE(EngineOK);
  EXPECT_EQ(ReadFileBytes(name_ + ".IX"), want);
}

TEST_F(DataFile, IndexHeaderValidation) {
  const KeyDescription keys[] = {{10, 0}};
  CreateEngineFile(name_, 40, 1, keys);
  const auto good = ReadFileBytes(name_ + ".IX");
  const int32_t pageSize = 62 * 19 + 6;
  // Each case patches a valid header's page size and item count and names the error the open must
  // give.
  const struct {
    int32_t pageSize;
    uint16_t ipp;
    int32_t want;  // 0 = opens
  } cases[] = {
      {pageSize, 0, 0},           // a stored 0 means 62
      {pageSize + 1, 62, 10120},  // no whole key length
      {62 * 9 + 6, 62, 10121},    // key length 0
      {62 * 60 + 6, 62, 10121},   // key length 51
      {64 * 19 + 6, 64, 10122},   // more than 62 items per page
      {40 * 19 + 6, 40, 0},       // other page capacities open
      {-5, 62, 10120},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    std::vector<uint8_t> field;
    AppendI32(field, c.pageSize);
    // The page size is written at byte 12 and the item count at bytes 26–27, low byte first.
    std::copy(field.begin(), field.end(), bytes.begin() + 12);
    bytes[26] = static_cast<uint8_t>(c.ipp);
    bytes[27] = static_cast<uint8_t>(c.ipp >> 8);
    WriteFileBytes(name_ + ".IX", bytes);
    EngineFile* f = nullptr;
    OpenEngineFile(f, name_, false, false, false, false);
    EXPECT_EQ(EngineError, c.want) << c.pageSize << "/" << c.ipp;
    if (f != nullptr) {
      EXPECT_EQ(f->Keys[1].Cursor.KeyLen, 10);
      EXPECT_EQ(f->Keys[1].ItemsPerPage, c.ipp == 0 ? 62 : c.ipp);
      CloseEngineFile(f);
    }
  }
}

TEST_F(DataFile, KeyDescriptionsAreChecked) {
  // A key length of 51 is refused before either file is written; a length of 0 gets the same code.
  const KeyDescription bad[] = {{10, 0}, {51, 0}};
  CreateEngineFile(name_, 40, 2, bad);
  EXPECT_EQ(EngineError, 10055);
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".DAT"));
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".IX"));
  const KeyDescription zero[] = {{0, 0}};
  CreateEngineFile(name_, 40, 1, zero);
  EXPECT_EQ(EngineError, 10055);
}

// An index file that is gone is reported as 10010, the code of an interrupted update.
TEST_F(DataFile, MissingIndexFileMeansRebuild) {
  const KeyDescription keys[] = {{10, 0}};
  CreateEngineFile(name_, 40, 1, keys);
  std::remove((name_ + ".IX").c_str());
  EngineFile* f = nullptr;
  OpenEngineFile(f, name_, false, false, false, false);
  EXPECT_EQ(EngineError, 10010);
  EXPECT_EQ(f, nullptr);
}

TEST_F(DataFile, SeparateIndexName) {
  const KeyDescription keys[] = {{8, 0}};
  // A name of the form data;index puts the .IX file under the second name; erasing needs the same
  // pair.
  CreateEngineFile(name_ + ";" + dir_.File("OTHER"), 40, 1, keys);
  ASSERT_TRUE(EngineOK);
  EXPECT_TRUE(FileExistsOnDisk(name_ + ".DAT"));
  EXPECT_TRUE(FileExistsOnDisk(dir_.File("OTHER.IX")));
  EraseEngineFiles(name_ + ";" + dir_.File("OTHER"));
  EXPECT_TRUE(EngineOK);
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".DAT"));
  EXPECT_FALSE(FileExistsOnDisk(dir_.File("OTHER.IX")));
  // Both files are already gone, so erasing reports 9903, the code of a missing file at open.
  EraseEngineFiles(name_);
  EXPECT_EQ(EngineError, 9903);
}

}  // namespace
