// What reaches the disk when a change fails or the program stops: a pair whose index may not
// match its data file must keep InUpdateFlag at 1, so that the next open has the index rebuilt.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/recfile.h"
#include "tests/support/indexsupport.h"
#include "tests/support/testsupport.h"

namespace durability_test {  // named: the suite's files are compiled together

// Files of this process may not grow beyond `bytes` while it lives (writes beyond fail as a full
// disk would).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = nullptr;
};

std::string Num(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", i);
  return buf;
}

class Durability : public EngineTest {
 protected:
  std::string name_ = dir_.File("PAIR");
};

// 62 keys fill the root; the 63rd splits it (one new page) and then fails to allocate the new
// root: the tree in the cache has lost half its keys. Closing must not declare that tree sound.
TEST_F(Durability, IndexChangeThatFailedMidwayLeavesTheFlagSetAtClose) {
  CreateIndexedFile(name_, {{4, false}});
  EngineFile* f = OpenIndexedFile(name_);
  ASSERT_NE(f, nullptr);
  for (int i = 1; i <= 62; ++i) InsertIndexKey(f, 1, i, Key(Num(i)));
  FlushEngineFile(f);
  ASSERT_TRUE(EngineOK);
  {
    FileSizeLimit limit(static_cast<rlim_t>(3 * f->RowSize));  // room for one more page row
    InsertIndexKey(f, 1, 63, Key(Num(63)));
  }
  EXPECT_FALSE(EngineOK);
  EXPECT_EQ(f->Keys[1].NumSlots, 2);  // the split happened, the new root did not
  CloseEngineFile(f);
  EXPECT_TRUE(EngineOK) << EngineError;
  EXPECT_EQ(ReadFileBytes(name_ + ".DAT")[20], 1);
  OpenEngineFile(f, name_, false, false, false, false);
  EXPECT_EQ(EngineError, kErrIndexMustRebuild);
  EXPECT_EQ(f, nullptr);
}

}  // namespace durability_test
