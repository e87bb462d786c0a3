/*
 * Carries out the inspection commands on a record file pair. Pair resolves the three file names,
 * opens the data file, opens the index file only when a command needs it, and peeks at the
 * journal. Each command first runs CheckDataFileBytes to fill the shared DataFileSummary with the
 * header, slot states and live count. It then configures an IndexFileCheck for summaries, fault
 * reports or an item listing, depending on the command. Callbacks receive a FILE* through their
 * void* context, and each command returns kExitOk, kExitFaults or kExitUsage.
 */
#include "tools/pairinspect.h"

#include <string>
#include <vector>

#include "engine/datacheck.h"
#include "engine/enginebase.h"
#include "engine/fileio.h"
#include "engine/indexcheck.h"
#include "engine/layout.h"

namespace {

// Why a file could not be opened, in words.
const char* OpenFailureText() {
  // The sharing check comes first, so a file in use is reported as such whatever EngineError says;
  // callers clear the engine error before opening, so these codes belong to that open.
  if (EngineOSError == kOsSharingViolation) return "in use by another program";
  switch (EngineError) {
    case kErrFileNotFound:
      return "file not found";
    case kErrPathNotFound:
      return "folder not found";
    case kErrTooManyFiles:
      return "too many open files";
    default:
      // Any other engine error falls back on the OS code, so only an access denial gets a specific
      // text.
      return EngineOSError == kOsAccessDenied ? "access denied" : "cannot be opened";
  }
}

// The files of one pair, opened read-only as far as they exist.
class Pair {
 public:
  // Handles are closed only if they were opened, so a Pair whose Open failed part way can still be
  // destroyed; the summary filled by CheckDataFileBytes is released with it.
  ~Pair() {
    Close(data_);
    Close(index_);
    FreeDataFileSummary(summary_);
  }

  // Opens the data file and reads its header; false (with a message on err) when the name is no
  // usable file name or the data file cannot be opened.
  bool Open(std::string_view path, std::FILE* err) {
    if (!ResolveEngineFileNames(path, names_)) {
      // The string_view need not end in a null byte, so the name is printed with an explicit
      // length.
      std::fprintf(err, "ifdtool: %.*s: name too long\n", static_cast<int>(path.size()),
                   path.data());
      return false;
    }
    ClearEngineError();
    if (!FileOpen(data_, names_.Data.View(), true)) {
      std::fprintf(err, "ifdtool: %s: %s\n", names_.Data.Text, OpenFailureText());
      return false;
    }
    return true;
  }

  // Opens the index file; false with the reason in `why` when it cannot be.
  bool OpenIndex(const char*& why) {
    ClearEngineError();
    // The index file is opened only on request, so commands that stop after the data header never
    // touch it.
    if (FileOpen(index_, names_.Index.View(), true)) return true;
    why = OpenFailureText();
    return false;
  }

  // Size of a journal file left by an interrupted change, 0 when there is none to undo.
  int64_t PendingJournal() {
    FileHandle journal;
    int64_t size = 0;
    ClearEngineError();
    // A journal that cannot be opened counts as none; the open failure is not reported.
    if (!FileOpen(journal, names_.Journal.View(), true)) return 0;
    if (!FileSize(journal, size)) size = 0;
    FileClose(journal);
    // Cleared again so that the journal probe leaves no error behind for a later OpenFailureText.
    ClearEngineError();
    // Sizes of 0 or 1 count as nothing to undo; for example a 1-byte journal returns 0 and a
    // 40-byte one returns 40.
    return size > 1 ? size : 0;
  }

  FileHandle& Data() { return data_; }
  FileHandle& Index() { return index_; }
  DataFileSummary& Summary() { return summary_; }
  const EngineFileNames& Names() const { return names_; }

 private:
  static void Close(FileHandle& h) {
    if (FileIsOpen(h)) FileClose(h);
  }

  EngineFileNames names_;
  FileHandle data_;
  FileHandle index_;
  DataFileSummary summary_;
};

void PrintDataFault(void* context, const DataFault& fault) {
  std::fprintf(static_cast<std::FILE*>(context), "data: %s (error %d)\n", fault.Text, fault.Error);
}

void PrintIndexFault(void* context, const IndexFault& fault) {
  auto* out = static_cast<std::FILE*>(context);
  // KeyNr 0 marks a fault in the index file as a whole. Otherwise page and item are printed only
  // when nonzero: KeyNr 2, Page 7, Item 0 gives "index 2 page 7: text (error n)".
  if (fault.KeyNr == 0) {
    std::fprintf(out, "index file: %s (error %d)\n", fault.Text, fault.Error);
    return;
  }
  std::fprintf(out, "index %d", fault.KeyNr);
  if (fault.Page != 0) std::fprintf(out, " page %d", fault.Page);
  if (fault.Item != 0) std::fprintf(out, " item %d", fault.Item);
  std::fprintf(out, ": %s (error %d)\n", fault.Text, fault.Error);
}

void PrintHex(std::FILE* out, const uint8_t* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  // Each byte adds two digits, so the 512-character chunk fills exactly after 256 bytes and is
  // flushed then; no newline is written here.
  char chunk[512];
  size_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    chunk[used++] = kDigits[bytes[i] >> 4];
    chunk[used++] = kDigits[bytes[i] & 15];
    if (used == sizeof chunk) {
      std::fwrite(chunk, 1, used, out);
      used = 0;
    }
  }
  // Writes the rest, which may be zero characters when n is 0 or a multiple of 256.
  std::fwrite(chunk, 1, used, out);
}

void PrintItem(void* context, int32_t ref, const IFDKeyStr& key) {
  auto* out = static_cast<std::FILE*>(context);
  std::fprintf(out, "%d\t", ref);
  PrintHex(out, key.Chars, key.Len);
  std::fputc('\n', out);
}

void PrintDataHeader(std::FILE* out, const Pair& pair, const DataFileSummary& s) {
  const DataFileHeader& h = s.Header;
  std::fprintf(out, "data file      %s (%lld bytes)\n", pair.Names().Data.Text,
               static_cast<long long>(s.FileSize));
  std::fprintf(out, "record length  %d\n", h.RecLen);
  std::fprintf(out, "slots          %d\n", h.NumRecs);
  std::fprintf(out, "live records   %lld\n", static_cast<long long>(s.LiveRecords));
  std::fprintf(out, "free chain     first %d, %d slots\n", h.FirstFree, h.NumFree);
  std::fprintf(out, "keys           %u\n", h.NumKeys);
  std::fprintf(out, "in update      %u\n", h.InUpdateFlag);
}

// One line per index whose header could be read; false when one could not.
bool PrintIndexHeaders(std::FILE* out, const IndexSummary* s, int numKeys) {
  // The summaries are indexed from 1 to numKeys, and entry 0 is never read. Listing stops at the
  // first index whose header is unreadable or inconsistent.
  for (int k = 1; k <= numKeys; ++k) {
    const IndexHeader& x = s[k].Header;
    if (!s[k].HeaderRead) {
      std::fprintf(out, "index %-3d      header cannot be read\n", k);
      return false;
    }
    std::fprintf(out, "index %-3d      ", k);
    if (s[k].HeaderError != 0) {
      std::fprintf(out, "page size %d does not fit %u items per page (error %d)\n", x.PageSize,
                   x.ItemsPerPage, s[k].HeaderError);
      return false;
    }
    std::fprintf(out,
                 "key length %d, %s, %d items, %d pages, root %d, free %d (first %d), "
                 "%u items per page, ",
                 s[k].KeyLen, x.AllowDuplicates ? "duplicates" : "unique", x.NumKeys, x.NumPages,
                 x.Root, x.NumFree, x.FirstFree, x.ItemsPerPage);
    // Height 0 is printed as it is only for a root of 0; with a nonzero root it means that the
    // height was not found.
    if (x.Root != 0 && s[k].Height == 0) {
      std::fprintf(out, "height unknown\n");
    } else {
      std::fprintf(out, "height %d\n", s[k].Height);
    }
  }
  return true;
}

int CheckIndexes(Pair& pair, std::FILE* out) {
  const DataFileSummary& s = pair.Summary();
  const int numKeys = s.Header.NumKeys;
  // No indexes, or more than kMaxKeys, means there is nothing to check here, and this adds no
  // faults.
  if (numKeys == 0 || numKeys > kMaxKeys) return 0;
  const char* why = nullptr;
  if (!pair.OpenIndex(why)) {
    std::fprintf(out, "index file: %s: %s, but the data file names %d indexes\n",
                 pair.Names().Index.Text, why, numKeys);
    // A missing or unopenable index file counts as one fault when the data header names indexes.
    return 1;
  }
  IndexFileCheck how;
  how.NumKeys = numKeys;
  // The data file's slot states and slot count go to the index check along with the key count.
  how.SlotState = s.SlotState;
  how.DataSlots = s.Slots;
  return CheckIndexFileBytes(pair.Index(), how, PrintIndexFault, out);
}

}  // namespace

int StatPair(std::string_view path, std::FILE* out, std::FILE* err) {
  Pair pair;
  if (!pair.Open(path, err)) return kExitUsage;
  DataFileSummary& s = pair.Summary();
  // Called without a fault callback, it only fills the summary; faults are left to verify.
  CheckDataFileBytes(pair.Data(), s, nullptr, nullptr);
  if (!s.HeaderRead) {
    std::fprintf(err, "ifdtool: %s: too short for a data file header (%lld bytes)\n",
                 pair.Names().Data.Text, static_cast<long long>(s.FileSize));
    return kExitFaults;
  }
  PrintDataHeader(out, pair, s);
  const int numKeys = s.Header.NumKeys;
  if (numKeys == 0) return kExitOk;
  if (numKeys > kMaxKeys) {
    std::fprintf(err, "ifdtool: %s: %d keys, more than %d\n", pair.Names().Data.Text, numKeys,
                 kMaxKeys);
    return kExitFaults;
  }
  const char* why = nullptr;
  if (!pair.OpenIndex(why)) {
    std::fprintf(err, "ifdtool: %s: %s\n", pair.Names().Index.Text, why);
    return kExitFaults;
  }
  // One entry more than numKeys, so that the check can fill entries 1 to numKeys.
  std::vector<IndexSummary> summaries(static_cast<size_t>(numKeys) + 1);
  IndexFileCheck how;
  how.NumKeys = numKeys;
  how.Summaries = summaries.data();
  CheckIndexFileBytes(pair.Index(), how, nullptr, nullptr);
  return PrintIndexHeaders(out, summaries.data(), numKeys) ? kExitOk : kExitFaults;
}

int VerifyPair(std::string_view path, std::FILE* out, std::FILE* err) {
  Pair pair;
  if (!pair.Open(path, err)) return kExitUsage;
  // Data faults are counted and printed to out; the journal and index checks below add to the same
  // count.
  int32_t faults = CheckDataFileBytes(pair.Data(), pair.Summary(), PrintDataFault, out);
  if (const int64_t journal = pair.PendingJournal(); journal != 0) {
    std::fprintf(out,
                 "journal: %s holds %lld bytes of an interrupted change, to be undone at the "
                 "next open\n",
                 pair.Names().Journal.Text, static_cast<long long>(journal));
    ++faults;
  }
  // Indexes are checked only when the data header was read, because the key count and slot states
  // come from it.
  if (pair.Summary().HeaderRead) faults += CheckIndexes(pair, out);
  if (faults != 0) return kExitFaults;
  std::fprintf(out, "ok: %lld records, %u indexes\n",
               static_cast<long long>(pair.Summary().LiveRecords), pair.Summary().Header.NumKeys);
  return kExitOk;
}

int ListKeys(std::string_view path, int keyNr, std::FILE* out, std::FILE* err) {
  Pair pair;
  if (!pair.Open(path, err)) return kExitUsage;
  DataFileSummary& s = pair.Summary();
  CheckDataFileBytes(pair.Data(), s, nullptr, nullptr);
  // An unreadable header or too many keys count as no indexes, so any KEYNR then gets the usage
  // error below.
  const int numKeys = s.HeaderRead && s.Header.NumKeys <= kMaxKeys ? s.Header.NumKeys : 0;
  if (keyNr < 1 || keyNr > numKeys) {
    std::fprintf(err, "ifdtool: KEYNR %d: %s has %s\n", keyNr, pair.Names().Data.Text,
                 numKeys == 0 ? "no indexes" : ("indexes 1.." + std::to_string(numKeys)).c_str());
    return kExitUsage;
  }
  const char* why = nullptr;
  if (!pair.OpenIndex(why)) {
    std::fprintf(err, "ifdtool: %s: %s\n", pair.Names().Index.Text, why);
    return kExitFaults;
  }
  IndexFileCheck how;
  how.NumKeys = numKeys;
  how.OnlyKey = keyNr;
  // Only index keyNr is walked, and its items go to out through PrintItem while faults go to err.
  how.Items = PrintItem;
  how.ItemContext = out;
  const int32_t faults = CheckIndexFileBytes(pair.Index(), how, PrintIndexFault, err);
  return faults == 0 ? kExitOk : kExitFaults;
}

int ListRecords(std::string_view path, std::FILE* out, std::FILE* err) {
  Pair pair;
  if (!pair.Open(path, err)) return kExitUsage;
  DataFileSummary& s = pair.Summary();
  CheckDataFileBytes(pair.Data(), s, nullptr, nullptr);
  if (s.SlotState == nullptr) {
    std::fprintf(err, "ifdtool: %s: no usable data file header (run verify)\n",
                 pair.Names().Data.Text);
    return kExitFaults;
  }
  const int32_t recLen = s.Header.RecLen;
  // Only slots the file holds are read, so the buffer is never larger than the file.
  std::vector<uint8_t> rec(s.Slots > 0 ? static_cast<size_t>(recLen) : 0);
  // Slots are numbered from 1, and slot ref is read at offset ref * recLen: with recLen 100, slot
  // 3 starts at byte 300.
  for (int32_t ref = 1; ref <= s.Slots; ++ref) {
    if (s.SlotState[ref] != kSlotLive) continue;
    ClearEngineError();
    if (!FileRead(pair.Data(), static_cast<int64_t>(ref) * recLen, static_cast<uint32_t>(recLen),
                  rec.data())) {
      std::fprintf(err, "ifdtool: %s: slot %d cannot be read\n", pair.Names().Data.Text, ref);
      return kExitFaults;
    }
    std::fprintf(out, "%d\t", ref);
    PrintHex(out, rec.data(), rec.size());
    std::fputc('\n', out);
  }
  // Checked after the listing, so the records that the file does hold are still printed before a
  // short file is reported as a fault.
  if (s.Slots < s.Header.NumRecs) {
    std::fprintf(err, "ifdtool: %s ends after slot %d, but NumRecs is %d\n", pair.Names().Data.Text,
                 s.Slots, s.Header.NumRecs);
    return kExitFaults;
  }
  return kExitOk;
}
