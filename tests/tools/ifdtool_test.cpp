// ifdtool run as a program on pairs the engine wrote: verify must call them sound, keys and records
// must list what the engine itself delivers, every kind of damage must give a fault line and exit
// status 1, and no input may crash the tool, hang it or make it write.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/indexfile.h"
#include "engine/layout.h"
#include "engine/recfile.h"
#include "tests/support/indexsupport.h"
#include "tests/support/testsupport.h"

namespace {

// Record layout used by RecordOf: bytes 0..3 hold the mark, 4..7 the number, 8..15 the name and
// 16..17 the group. The other 22 bytes stay zero.
constexpr int32_t kRecLen = 40;
constexpr int kNameLen = 8;   // index 1: unique names
constexpr int kGroupLen = 2;  // index 2: groups, with duplicates

struct ToolRun {
  // Stays -1 when the tool did not exit normally, for example when it was killed by a signal. That
  // value, like the 124 that timeout returns on a hang, falls outside the 0..2 range the tests
  // accept.
  int Status = -1;
  std::string Out;
  std::string Err;

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(Out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool OutHas(const std::string& text) const { return Out.find(text) != std::string::npos; }
};

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Runs the real ifdtool under a time limit, so that a hang fails the test instead of stalling it.
ToolRun RunTool(const TempDir& dir, const std::vector<std::string>& args) {
  // Each argument is put in single quotes, so a path with spaces stays one argument. An empty
  // string also reaches the tool as an empty argument, which the "PATH is empty" case needs.
  std::string cmd = std::string("timeout 30 '") + IFDTOOL_PATH + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  const std::string out = dir.File("tool.out");
  const std::string err = dir.File("tool.err");
  cmd += " > '" + out + "' 2> '" + err + "'";
  // Stdout and stderr go to files in the test folder rather than a pipe, so both can be read in
  // full after the tool ends.
  const int raw = std::system(cmd.c_str());
  ToolRun r;
  r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.Out = ReadText(out);
  r.Err = ReadText(err);
  // The capture files are removed so that they do not stay in the folder next to the pair.
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

// Lowercase, two digits per byte, high nibble first, so the byte 0x4e gives "4e". The expected
// lines built with it must match the tool's own hex output exactly.
std::string Hex(const uint8_t* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[bytes[i] >> 4];
    s += kDigits[bytes[i] & 15];
  }
  return s;
}

// "N" plus a zero-padded seven-digit number, for example 42 gives "N0000042". That is exactly
// kNameLen characters, and the largest number used, 8998, still fits.
std::string NameOf(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "N%07d", n);
  return buf;
}

// The record of number n: the engine's four mark bytes, the number, the name, the group.
std::vector<uint8_t> RecordOf(int n) {
  // The mark bytes stay 0; the records loop below treats a zero mark as a live slot.
  std::vector<uint8_t> rec(kRecLen, 0);
  PutI32(rec.data() + 4, n);
  const std::string name = NameOf(n);
  std::copy(name.begin(), name.end(), rec.begin() + 8);
  // For n = 10 the group is 'D' (10 % 7 = 3) followed by 'b' (10 % 3 = 1), giving "Db". There are
  // only 21 possible groups, so index 2 gets many duplicate keys.
  rec[16] = static_cast<uint8_t>('A' + n % 7);
  rec[17] = static_cast<uint8_t>('a' + n % 3);
  return rec;
}

IFDKeyStr NameKey(int n) {
  return Key(NameOf(n));
}
IFDKeyStr GroupKey(int n) {
  // The group key is read back from RecordOf, so it always equals bytes 16..17 of the stored
  // record.
  const std::vector<uint8_t> rec = RecordOf(n);
  return Key(std::string(rec.begin() + 16, rec.begin() + 18));
}

class IfdTool : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    BuildPair();
  }

  // Many inserts and removes in random order, so that slots and pages are reused and the deleted
  // chain and the free-page chains are not empty.
  void BuildPair() {
    const KeyDescription keys[2] = {{kNameLen, 0}, {kGroupLen, 1}};
    // Index 1 keys 8-byte names and index 2 keys 2-byte groups.
    CreateEngineFile(name_, kRecLen, 2, keys);
    ASSERT_TRUE(EngineOK) << EngineError;
    EngineFile* f = nullptr;
    OpenEngineFile(f, name_, false, false, false, false);
    ASSERT_TRUE(EngineOK) << EngineError;
    // The fixed seed makes the pair, and so every expected count and chain, the same on each run.
    std::mt19937 rng(7);
    std::vector<int> numbers(3000);
    // The numbers are 1, 4, 7, … 8998: 3000 distinct values, so every name key is unique.
    for (int i = 0; i < 3000; ++i) numbers[i] = i * 3 + 1;
    std::shuffle(numbers.begin(), numbers.end(), rng);
    std::map<int, int32_t> live;  // number -> ref
    auto add = [&](int n) {
      int32_t ref = 0;
      InsertRecord(f, ref, RecordOf(n).data());
      InsertIndexKey(f, 1, ref, NameKey(n));
      InsertIndexKey(f, 2, ref, GroupKey(n));
      live[n] = ref;
    };
    auto remove = [&](int n) {
      RemoveIndexKey(f, 1, live[n], NameKey(n));
      RemoveIndexKey(f, 2, live[n], GroupKey(n));
      FreeRecord(f, live[n]);
      live.erase(n);
    };
    for (int i = 0; i < 2500; ++i) add(numbers[i]);
    // Removes the even positions of the first 2500, which is 1250 records.
    for (int i = 0; i < 2500; i += 2) remove(numbers[i]);
    for (int i = 2500; i < 3000; ++i) add(numbers[i]);
    // Only odd positions below 2500 are picked, and those are still live, so live[n] always
    // exists. This step removes 300 more, leaving 2500 - 1250 + 500 - 300 = 1450 numbers.
    // liveRecords_ nevertheless takes the engine's own count.
    for (int i = 1; i < 1200; i += 4) remove(numbers[i]);
    ASSERT_TRUE(EngineOK) << EngineError;
    liveRecords_ = LiveRecordCount(f);
    CloseEngineFile(f);
    ASSERT_TRUE(EngineOK) << EngineError;
    data_ = ReadFileBytes(name_ + ".DAT");
    index_ = ReadFileBytes(name_ + ".IX");
    // Offset 0 of the data file holds the head of the deleted chain, and -1 ends the chain.
    ASSERT_NE(GetI32(data_.data()), -1) << "the deleted chain should not be empty";
    ASSERT_NE(GetI32(index_.data()), -1) << "index 1 should have free pages";
  }

  // Offset of page p of index k in the index file.
  int64_t PageAt(int k, int32_t p) const {
    // Index pages are interleaved: row p holds page p of index 1, then page p of index 2. Row 0
    // holds the headers, and offset 16 of a header is that index's root. If the two page sizes
    // were a and b, page 3 of index 2 would start at 3*(a+b)+a.
    const int32_t size1 = PageSizeFor(kNameLen);
    const int32_t row = size1 + PageSizeFor(kGroupLen);
    return static_cast<int64_t>(p) * row + (k == 1 ? 0 : size1);
  }
  // The leftmost leaf of index k, found by following LeftChild from the root.
  int32_t LeftmostLeaf(int k) const {
    // Offset 2 of a page holds LeftChild, where 0 marks a leaf.
    int32_t page = GetI32(index_.data() + PageAt(k, 0) + 16);
    while (GetI32(index_.data() + PageAt(k, page) + 2) != 0) {
      page = GetI32(index_.data() + PageAt(k, page) + 2);
    }
    return page;
  }
  int Height(int k) const {
    // A root that is itself a leaf gives height 1; each LeftChild step down adds one.
    int height = 1;
    for (int32_t page = GetI32(index_.data() + PageAt(k, 0) + 16);
         GetI32(index_.data() + PageAt(k, page) + 2) != 0; ++height) {
      page = GetI32(index_.data() + PageAt(k, page) + 2);
    }
    return height;
  }

  void ExpectFilesUnchanged(const std::vector<uint8_t>& data, const std::vector<uint8_t>& index) {
    // Compares the disk with exactly the bytes the test last wrote, which shows that the tool
    // wrote nothing.
    EXPECT_EQ(ReadFileBytes(name_ + ".DAT"), data);
    EXPECT_EQ(ReadFileBytes(name_ + ".IX"), index);
  }

  // Base path only; the engine and the tool add .DAT, .IX and .DIA to it.
  std::string name_ = dir_.File("PAIR");
  std::vector<uint8_t> data_;
  std::vector<uint8_t> index_;
  int32_t liveRecords_ = 0;
};

TEST_F(IfdTool, SoundPairVerifiesAndListsWhatTheEngineDelivers) {
  const ToolRun verify = RunTool(dir_, {"verify", name_});
  EXPECT_EQ(verify.Status, 0) << verify.Out << verify.Err;
  ASSERT_FALSE(verify.Lines().empty());
  // The "ok:" line must be verify's only output, so a sound pair gives no warnings either.
  EXPECT_EQ(verify.Lines().back(), "ok: " + std::to_string(liveRecords_) + " records, 2 indexes");
  EXPECT_EQ(verify.Lines().size(), 1u) << verify.Out;

  // What the engine itself delivers, gathered before the tool runs: the engine holds its files
  // exclusively while they are open.
  EngineFile* f = nullptr;
  OpenEngineFile(f, name_, true, true, false, false);
  ASSERT_TRUE(EngineOK) << EngineError;
  // Slot 0 is unused, so k indexes the array directly.
  std::vector<std::string> expectedKeys[3];
  for (int k = 1; k <= 2; ++k) {
    // Each line is the record ref, a tab, and the key in hex. Index 2 lists one line per live
    // record, duplicates included.
    for (const auto& [key, ref] : ForwardItems(f, k)) {
      expectedKeys[k].push_back(std::to_string(ref) + "\t" +
                                Hex(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
    }
    EXPECT_EQ(expectedKeys[k].size(), static_cast<size_t>(liveRecords_));
  }
  std::vector<std::string> records;
  std::vector<uint8_t> rec(kRecLen);
  // Ref 0 is the header row. Slots whose mark is not 0 are deleted and carry a chain link instead,
  // so they are skipped.
  for (int32_t ref = 1; ref < SlotCount(f); ++ref) {
    ReadRecord(f, ref, rec.data());
    if (GetI32(rec.data()) == 0) {
      records.push_back(std::to_string(ref) + "\t" + Hex(rec.data(), rec.size()));
    }
  }
  CloseEngineFile(f);
  ASSERT_TRUE(EngineOK) << EngineError;

  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    const ToolRun keys = RunTool(dir_, {"keys", name_, std::to_string(k)});
    EXPECT_EQ(keys.Status, 0) << keys.Err;
    EXPECT_EQ(keys.Lines(), expectedKeys[k]);
  }
  const ToolRun listed = RunTool(dir_, {"records", name_});
  EXPECT_EQ(listed.Status, 0) << listed.Err;
  EXPECT_EQ(listed.Lines(), records);

  const ToolRun stat = RunTool(dir_, {"stat", name_});
  EXPECT_EQ(stat.Status, 0) << stat.Err;
  // The spaces are the tool's column padding and must match exactly.
  EXPECT_TRUE(stat.OutHas("live records   " + std::to_string(liveRecords_))) << stat.Out;
  // Requires inner pages in index 1, so the height check covers more than a single leaf.
  EXPECT_GE(Height(1), 2);
  for (int k = 1; k <= 2; ++k) {
    // The trailing newline stops "height 2" from matching a longer number such as "height 23".
    EXPECT_TRUE(stat.OutHas("height " + std::to_string(Height(k)) + "\n")) << stat.Out;
  }
  ExpectFilesUnchanged(data_, index_);
  // Reading the pair must not create a journal.
  EXPECT_FALSE(FileExistsOnDisk(name_ + ".DIA"));
}

struct Damage {
  const char* Name;
  // Receives the fixture, for PageAt and LeftmostLeaf, plus copies of the sound bytes to damage in
  // place.
  std::function<void(IfdTool&, std::vector<uint8_t>& data, std::vector<uint8_t>& index)> Apply;
  const char* Fault;  // part of one of verify's lines
};

TEST_F(IfdTool, EachDamageGivesAFaultLine) {
  // The chain's members, newest first, read from the sound file.
  std::vector<int32_t> chain;
  // A deleted slot's first four bytes link to the next deleted slot, and the header's head starts
  // the walk.
  for (int32_t p = GetI32(data_.data()); p != -1; p = GetI32(data_.data() + p * kRecLen)) {
    chain.push_back(p);
  }
  ASSERT_GE(chain.size(), 2u);
  const int32_t liveSlot = [&] {
    int32_t r = 1;
    while (GetI32(data_.data() + r * kRecLen) != 0) ++r;
    return r;
  }();
  // Offset 8 of the index file holds NumPages of index 1, which is used to build a child ref just
  // past the end.
  const int32_t numPages1 = GetI32(index_.data() + 8);
  const std::vector<Damage> damages = {
      {"data file cut short", [](auto&, auto& d, auto&) { d.resize(d.size() - 10); },
       "data: data file holds"},
      {"data file empty", [](auto&, auto& d, auto&) { d.clear(); }, "less than its 21-byte header"},
      {"NumRecs too high",
       [](auto&, auto& d, auto&) { PutI32(d.data() + 8, GetI32(d.data() + 8) + 1); },
       "but (NumRecs"},
      {"NumFree wrong",
       [](auto&, auto& d, auto&) { PutI32(d.data() + 4, GetI32(d.data() + 4) + 1); }, "NumFree"},
      {"NumKeys of an index wrong",
       [](auto&, auto&, auto& x) { PutI32(x.data() + 22, GetI32(x.data() + 22) - 1); },
       "index 1: NumKeys"},
      {"deleted chain runs into a live record",
       [&](auto&, auto& d, auto&) { PutI32(d.data() + chain[0] * kRecLen, liveSlot); },
       "whose mark is 0"},
      {"deleted chain member marked live",
       [&](auto&, auto& d, auto&) { PutI32(d.data() + chain[1] * kRecLen, 0); }, "whose mark is 0"},
      {"deleted chain head 0", [](auto&, auto& d, auto&) { PutI32(d.data(), 0); },
       "deleted chain link 0 (from header"},
      {"deleted chain beyond NumRecs",
       [&](auto&, auto& d, auto&) { PutI32(d.data() + chain[0] * kRecLen, 999999); },
       "deleted chain link 999999"},
      {"cycle in the deleted chain",
       [&](auto&, auto& d, auto&) { PutI32(d.data() + chain.back() * kRecLen, chain[0]); },
       "a second time (a cycle)"},
      {"counts whose difference overflows",
       [](auto&, auto& d, auto&) {
         // 0x40000061 - (-0x70000000) = 0xB0000061, which exceeds INT32_MAX. A naive NumRecs -
         // NumFree would therefore wrap; verify must report NumFree as out of range instead.
         PutI32(d.data() + 8, 0x40000061);
         PutI32(d.data() + 4, -0x70000000);
       },
       "NumFree -1879048192 outside"},
      {"in-update flag set", [](auto&, auto& d, auto&) { d[20] = 1; }, "InUpdateFlag 1"},
      {"keys out of order in a page",
       [](IfdTool& t, auto&, auto& x) {
         // Works on the leftmost leaf of index 1, whose keys are unique, so two neighbouring keys
         // are strictly ascending before the swap.
         const int64_t leaf = t.PageAt(1, t.LeftmostLeaf(1));
         const int itemSize = kNameLen + 9;
         // Exchanges bytes 8..16 of the first two items (item size 17 = 8 + 9). Their first eight
         // bytes, which start with the ref, stay in place. Only the keys change places, so the
         // first is now above the second.
         std::swap_ranges(x.begin() + leaf + 6 + 8, x.begin() + leaf + 6 + itemSize,
                          x.begin() + leaf + 6 + itemSize + 8);
       },
       "not above the one before it"},
      {"child pointer past the end",
       [&](IfdTool& t, auto&, auto& x) {
         // Points the root's LeftChild five pages past NumPages.
         PutI32(x.data() + t.PageAt(1, GetI32(x.data() + 16)) + 2, numPages1 + 5);
       },
       "outside 1..NumPages"},
      {"cycle in a free chain",
       [](IfdTool& t, auto&, auto& x) {
         // Makes the first free page of index 1 link to itself.
         PutI32(x.data() + t.PageAt(1, GetI32(x.data())), GetI32(x.data()));
       },
       "reached twice"},
      {"impossible page size",
       [](auto&, auto&, auto& x) { PutI32(x.data() + 12, GetI32(x.data() + 12) + 1); },
       "does not fit ItemsPerPage"},
      {"key length beyond 50",
       [](auto&, auto&, auto& x) { PutI32(x.data() + 12, PageSizeFor(51)); }, "does not fit"},
      {"item names a deleted record",
       [&](IfdTool& t, auto&, auto& x) {
         // Offset 6 of a page is the first item's ref. Here it is set to a slot that sits on the
         // deleted chain.
         PutI32(x.data() + t.PageAt(2, t.LeftmostLeaf(2)) + 6, chain[0]);
       },
       "is not a live record"},
      {"index file cut short", [](auto&, auto&, auto& x) { x.resize(x.size() / 2); },
       "index file holds"},
      {"index file without its headers", [](auto&, auto&, auto& x) { x.resize(30); },
       "beyond the end of the file"},
  };
  // Each damage starts again from the sound bytes, so exactly one fault is present per run.
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.Name);
    std::vector<uint8_t> data = data_;
    std::vector<uint8_t> index = index_;
    damage.Apply(*this, data, index);
    WriteFileBytes(name_ + ".DAT", data);
    WriteFileBytes(name_ + ".IX", index);
    const ToolRun r = RunTool(dir_, {"verify", name_});
    EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
    EXPECT_TRUE(r.OutHas(damage.Fault)) << r.Out;
    EXPECT_FALSE(r.OutHas("ok:")) << r.Out;
    for (const char* cmd : {"stat", "records"}) {
      const ToolRun other = RunTool(dir_, {cmd, name_});
      // The arguments are valid, so these commands may report damage (1) but must not exit with a
      // usage error (2) or crash.
      EXPECT_TRUE(other.Status == 0 || other.Status == 1) << cmd << ": " << other.Status;
    }
    const ToolRun keys = RunTool(dir_, {"keys", name_, "1"});
    // Exit status 2 is also accepted from keys, together with 0 and 1.
    EXPECT_TRUE(keys.Status >= 0 && keys.Status <= 2) << keys.Status;
    ExpectFilesUnchanged(data, index);
  }
}

TEST_F(IfdTool, FilesTheEngineWouldNotOpenAreStillExamined) {
  // A set in-update flag makes the engine refuse the pair; ifdtool reads it as it is.
  std::vector<uint8_t> data = data_;
  // Byte 20 of the data header is the in-update flag.
  data[20] = 1;
  WriteFileBytes(name_ + ".DAT", data);
  const ToolRun verify = RunTool(dir_, {"verify", name_});
  EXPECT_EQ(verify.Status, 1);
  // The flag is the only fault, so verify prints exactly one line.
  EXPECT_EQ(verify.Lines().size(), 1u) << verify.Out;
  const ToolRun keys = RunTool(dir_, {"keys", name_, "2"});
  EXPECT_EQ(keys.Status, 0) << keys.Err;
  // Keys are still listed in full, since the tool ignores the flag the engine refuses.
  EXPECT_EQ(keys.Lines().size(), static_cast<size_t>(liveRecords_));
  EXPECT_TRUE(RunTool(dir_, {"stat", name_}).OutHas("in update      1"));

  // A journal left by an interrupted change is reported, and neither undone nor removed.
  WriteFileBytes(name_ + ".DAT", data_);
  const std::vector<uint8_t> journal(40, 7);
  WriteFileBytes(name_ + ".DIA", journal);
  const ToolRun pending = RunTool(dir_, {"verify", name_});
  EXPECT_EQ(pending.Status, 1);
  EXPECT_TRUE(pending.OutHas("journal: ")) << pending.Out;
  EXPECT_EQ(ReadFileBytes(name_ + ".DIA"), journal);
  ExpectFilesUnchanged(data_, index_);

  // A missing index file is a fault of the pair, not a usage error.
  std::remove((name_ + ".DIA").c_str());
  std::remove((name_ + ".IX").c_str());
  const ToolRun noIndex = RunTool(dir_, {"verify", name_});
  EXPECT_EQ(noIndex.Status, 1);
  EXPECT_TRUE(noIndex.OutHas("file not found, but the data file names 2 indexes")) << noIndex.Out;
}

TEST_F(IfdTool, WrongArgumentsAndMissingFilesExitWith2) {
  const std::string missing = dir_.File("NONE");
  const struct {
    std::vector<std::string> Args;
    const char* Message;
  } cases[] = {
      {{}, "usage: ifdtool"},
      {{"verify"}, "wrong number of arguments"},
      {{"frobnicate", name_}, "unknown command"},
      {{"verify", name_, "extra"}, "wrong number of arguments"},
      {{"keys", name_}, "wrong number of arguments"},
      {{"keys", name_, "x"}, "KEYNR must be a whole number"},
      {{"keys", name_, "0"}, "KEYNR must be a whole number"},
      {{"keys", name_, "3"}, "has indexes 1..2"},
      {{"verify", ""}, "PATH is empty"},
      {{"verify", missing}, "NONE.DAT: file not found"},
      {{"stat", missing}, "file not found"},
      {{"records", missing}, "file not found"},
      {{"keys", missing, "1"}, "file not found"},
      {{"verify", dir_.File("nofolder/NONE")}, "folder not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const ToolRun r = RunTool(dir_, c.Args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    // Usage errors go to stderr only.
    EXPECT_TRUE(r.Out.empty()) << r.Out;
  }
}

TEST_F(IfdTool, RandomDamageNeverCrashesHangsOrWrites) {
  // The fixed seed makes each round's damage repeatable when a round fails.
  std::mt19937 rng(11);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> data = data_;
    std::vector<uint8_t> index = index_;
    for (int i = 0; i < 12; ++i) {
      // About one change in three hits the data file and the rest hit the index file; 12 bytes
      // change per round.
      std::vector<uint8_t>& target = rng() % 3 == 0 ? data : index;
      // Mostly the headers and the first rows, where one byte changes the most.
      const size_t span = rng() % 2 == 0 ? std::min<size_t>(target.size(), 4096) : target.size();
      target[rng() % span] = static_cast<uint8_t>(rng());
    }
    WriteFileBytes(name_ + ".DAT", data);
    WriteFileBytes(name_ + ".IX", index);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"verify", name_}, {"stat", name_}, {"keys", name_, "1"}, {"records", name_}}) {
      const ToolRun r = RunTool(dir_, args);
      // A crash gives -1 and a hang gives timeout's 124, and both fall outside 0..2.
      EXPECT_TRUE(r.Status >= 0 && r.Status <= 2) << args[0] << " exit " << r.Status << r.Err;
    }
    ExpectFilesUnchanged(data, index);
  }
}

}  // namespace
