// ifdtool: looks at the files of a record file pair from the outside.
//
//   ifdtool stat PATH      data header and index headers
//   ifdtool records PATH   every live record in slot order: ref, tab, record in hexadecimal
//   ifdtool check PATH     structural check of the index file: one line per fault found
//
// PATH is the file name without extension, as the engine takes it (for example QXDIPD).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "enginebase.h"
#include "indexcheck.h"
#include "layout.h"
#include "recfile.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: ifdtool stat PATH\n"
               "       ifdtool records PATH\n"
               "       ifdtool check PATH\n"
               "PATH is the record file's name without extension (PATH.DAT, PATH.IX).\n");
  return 2;
}

bool ReadBytes(const std::string& path, long offset, void* buf, size_t n) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return false;
  const bool ok = std::fseek(fp, offset, SEEK_SET) == 0 && std::fread(buf, 1, n, fp) == n;
  std::fclose(fp);
  return ok;
}

long FileLength(const std::string& path) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return -1;
  std::fseek(fp, 0, SEEK_END);
  const long n = std::ftell(fp);
  std::fclose(fp);
  return n;
}

// Reads the headers directly, so that even a pair the engine refuses to open can be looked at.
int Stat(const std::string& path) {
  const std::string dat = path + ".DAT";
  uint8_t raw[kDataHeaderSize];
  if (!ReadBytes(dat, 0, raw, sizeof raw)) {
    std::fprintf(stderr, "ifdtool: cannot read the header of %s\n", dat.c_str());
    return 1;
  }
  const DataFileHeader h = DecodeDataHeader(raw);
  std::printf("data file      %s (%ld bytes)\n", dat.c_str(), FileLength(dat));
  std::printf("record length  %d\n", h.RecLen);
  std::printf("slots          %d\n", h.NumRecs);
  std::printf("live records   %d\n", h.NumRecs - h.NumFree);
  std::printf("free chain     first %d, %d slots\n", h.FirstFree, h.NumFree);
  std::printf("keys           %d\n", h.NumKeys);
  std::printf("in update      %d\n", h.InUpdateFlag);
  const std::string ix = path + ".IX";
  long offset = 0;
  for (int k = 1; k <= h.NumKeys; ++k) {
    uint8_t rawIx[kIndexHeaderSize];
    if (!ReadBytes(ix, offset, rawIx, sizeof rawIx)) {
      std::fprintf(stderr, "ifdtool: cannot read index header %d of %s\n", k, ix.c_str());
      return 1;
    }
    const IndexHeader x = DecodeIndexHeader(rawIx);
    int keyLen = 0;
    const int32_t err = DeriveKeyLen(x.PageSize, x.ItemsPerPage, keyLen);
    std::printf("index %-3d      ", k);
    if (err != 0) {
      std::printf("page size %d does not fit %u items per page (error %d)\n", x.PageSize,
                  x.ItemsPerPage, err);
      return 1;
    }
    std::printf("key length %d, %s, %d items, %d pages, root %d, free %d (first %d)\n", keyLen,
                x.AllowDuplicates ? "duplicates" : "unique", x.NumKeys, x.NumPages, x.Root,
                x.NumFree, x.FirstFree);
    offset += x.PageSize;
  }
  return 0;
}

int Records(const std::string& path) {
  EngineFile* f = nullptr;
  OpenEngineFile(f, path, true, true, false, false);
  if (!EngineOK) {
    std::fprintf(stderr, "ifdtool: cannot open %s (engine error %d, OS error %d)\n", path.c_str(),
                 EngineError, EngineOSError);
    return 1;
  }
  const int32_t recLen = RecordLength(f);
  const int32_t slots = SlotCount(f);
  std::vector<uint8_t> rec(static_cast<size_t>(recLen));
  int rc = 0;
  for (int32_t ref = 1; ref < slots; ++ref) {
    ReadRecord(f, ref, rec.data());
    if (!EngineOK) {
      std::fprintf(stderr, "ifdtool: slot %d cannot be read (engine error %d)\n", ref, EngineError);
      rc = 1;
      break;
    }
    if (GetI32(rec.data()) != 0) continue;  // deleted
    std::printf("%d\t", ref);
    for (const uint8_t b : rec) std::printf("%02x", b);
    std::printf("\n");
  }
  CloseEngineFile(f);
  return rc;
}

void PrintFault(void* /*context*/, const IndexFault& fault) {
  std::printf("index %d page %d item %d: %s (error %d)\n", fault.KeyNr, fault.Page, fault.Item,
              fault.Text, fault.Error);
}

int Check(const std::string& path) {
  EngineFile* f = nullptr;
  OpenEngineFile(f, path, true, true, false, false);
  if (!EngineOK) {
    std::fprintf(stderr, "ifdtool: cannot open %s (engine error %d, OS error %d)\n", path.c_str(),
                 EngineError, EngineOSError);
    return 1;
  }
  const int32_t faults = CheckIndexFile(f, PrintFault, nullptr);
  if (faults == 0) std::printf("index file sound\n");
  CloseEngineFile(f);
  return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string cmd = argv[1];
  if (cmd != "stat" && cmd != "records" && cmd != "check") return Usage();
  if (EngineStart(0, 160) == 0) {
    std::fprintf(stderr, "ifdtool: the engine cannot start (error %d)\n", EngineError);
    return 1;
  }
  const int rc = cmd == "stat"      ? Stat(argv[2])
                 : cmd == "records" ? Records(argv[2])
                                    : Check(argv[2]);
  EngineStop();
  return rc;
}
