#include "userlog/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

void PrefaultForWriting(const void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(data);
  // Only the pages wholly inside the block: the pages at its ends may belong to others' memory.
  const uintptr_t from = (begin + page - 1) & ~(page - 1);
  const uintptr_t to = (begin + bytes) & ~(page - 1);
  if (to <= from) return;
#ifdef MADV_HUGEPAGE
  // Only advice: the block's aligned 2 MB stretches in huge pages, each mapped at once.
  madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
  // In steps: the request holds the process's map of memory while it works, and another
  // thread that maps or frees memory meanwhile (a window painting) waits for it to end.
  constexpr uintptr_t kStep = uintptr_t(2) << 20;
  for (uintptr_t at = from; at < to; at += kStep) {
    madvise(reinterpret_cast<void*>(at), std::min(kStep, to - at), MADV_POPULATE_WRITE);
  }
#else
  (void)data;
  (void)bytes;
#endif
}
