/*
 * Derives a new own award's number from the highest in use; only at the 32-bit limit does it scan
 * `taken`.
 */
#include "app/ownaward.h"

#include <limits>

int32_t FreeOwnNumber(std::optional<int32_t> highest, const std::function<bool(int32_t)>& taken) {
  if (!highest || *highest < kFirstOwnNumber) return kFirstOwnNumber;
  if (*highest < std::numeric_limits<int32_t>::max()) return *highest + 1;
  int32_t n = kFirstOwnNumber;
  while (n < std::numeric_limits<int32_t>::max() && taken(n)) ++n;
  return n;
}
