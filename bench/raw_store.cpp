// The machine's limits for the same bytes: one pwrite of an award per insert, and reading the file
// back sequentially, an award per read. No keys, so only the insert and the walk apply.
#include <fcntl.h>
#include <unistd.h>

#include "bench/stores.h"

namespace {

class RawStore : public Store {
 public:
  const char* Name() const override { return "raw"; }
  bool Runs(Phase p) const override { return p == Phase::Insert || p == Phase::Walk; }

  void Open(const std::string& dir) override {
    fd_ = ::open((dir + "/award.raw").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) Fail("raw", "open failed");
  }

  void Close() override {
    ::close(fd_);
    fd_ = -1;
  }

 private:
  void Insert(const Workload& w, Checksum& ck) override {
    off_t pos = 0;
    for (const RecordBytes& r : w.Records) {
      if (::pwrite(fd_, r.data(), kDiplomRecLen, pos) != kDiplomRecLen) Fail("raw", "pwrite");
      pos += kDiplomRecLen;
      ck.AddRecord(r.data());
    }
  }

  // The walk's checksum has no key order here: the file holds the awards in insertion order.
  void Walk(Checksum& ck) override {
    if (::lseek(fd_, 0, SEEK_SET) != 0) Fail("raw", "lseek");
    RecordBytes rec;
    ssize_t got;
    while ((got = ::read(fd_, rec.data(), kDiplomRecLen)) == kDiplomRecLen)
      ck.AddRecord(rec.data());
    if (got != 0) Fail("raw", "read");
  }

  int fd_ = -1;
};

}  // namespace

std::unique_ptr<Store> MakeRawStore() {
  return std::make_unique<RawStore>();
}
