// The input format of the fuzz target and its seeds: the data file's length as four
// little-endian bytes, the data file, then the index file (the rest of the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> JoinPair(const std::vector<uint8_t>& data,
                                     const std::vector<uint8_t>& index) {
  std::vector<uint8_t> out;
  const auto n = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), index.begin(), index.end());
  return out;
}

// Splits an input; a length beyond the input gives the whole rest to the data file.
inline void SplitPair(const uint8_t* in, size_t size, std::vector<uint8_t>& data,
                      std::vector<uint8_t>& index) {
  uint32_t n = 0;
  for (size_t i = 0; i < 4 && i < size; ++i) n |= static_cast<uint32_t>(in[i]) << (8 * i);
  const size_t rest = size > 4 ? size - 4 : 0;
  const size_t dataLen = n < rest ? n : rest;
  data.assign(in + (size - rest), in + (size - rest) + dataLen);
  index.assign(in + (size - rest) + dataLen, in + size);
}
