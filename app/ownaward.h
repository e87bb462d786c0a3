// The rules of the user's own awards, in one place: the marker that makes an award the user's
// (it survives every rebuild and import through the own-data file), and the number a new own
// award gets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/diplomrec.h"

// The content of the field Eigen of an own award.
inline constexpr char kOwnMarker = 'E';

inline bool IsOwnAward(const DiplomRec& rec) {
  return rec.GetChar(diplom::Eigen) == kOwnMarker;
}
inline void MarkOwnAward(const WritableRec& rec) {
  rec.SetChar(diplom::Eigen, kOwnMarker);
}

// Own awards are numbered from here up, above the published list's numbers.
inline constexpr int32_t kFirstOwnNumber = 10000;

// The number a new own award gets: 10000 while no award has a higher number (`highest` is empty
// for an empty file), else one above the highest. Above the largest 32-bit number there is none:
// then the first number from 10000 up for which `taken` says no.
int32_t FreeOwnNumber(std::optional<int32_t> highest, const std::function<bool(int32_t)>& taken);
