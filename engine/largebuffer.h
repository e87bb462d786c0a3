// A growing byte buffer for the bulk paths' large blocks: a whole list's records, the items of an
// index, the pages of a tree built bottom-up.
//
// Such a block is written once from front to back, and its first touch is what it costs: memory
// handed out in 4 KB pages takes one page fault for every 4 KB, twenty thousand for a list of
// 100,000 awards. A buffer from a megabyte up is therefore aligned to 2 MB and advised for
// transparent huge pages, where the system has them; a few dozen faults then map it.
//
// Invariants:
//   1. Size() <= Capacity(); the bytes below Size() are the buffer's contents.
//   2. Growing keeps the contents; the memory may move (pointers into it are then stale).
//   3. Bytes added by GrowZeroed are zero, whatever the buffer held there before.
#pragma once

#include <cstddef>
#include <cstdint>

class LargeBuffer {
 public:
  LargeBuffer() = default;
  ~LargeBuffer();
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer& other);
  LargeBuffer& operator=(const LargeBuffer& other);

  // Makes room for `bytes` in all, so that growing up to there does not move the memory. Throws
  // std::bad_alloc when memory is short, as a standard container does.
  void Reserve(size_t bytes);
  // Adds `n` bytes at the end and returns where they start: copied from `from`, or zero.
  uint8_t* Append(const void* from, size_t n);
  uint8_t* GrowZeroed(size_t n);
  // Keeps the first `bytes` (no larger than Size()).
  void Truncate(size_t bytes);

  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }

 private:
  uint8_t* Grow(size_t n);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
