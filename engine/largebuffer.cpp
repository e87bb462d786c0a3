/*
 * Implements LargeBuffer: Allocate takes memory from malloc below a megabyte, else rounds the
 * request up to whole 2 MB units and aligns it to 2 MB, so free releases either kind. Grow
 * underlies Append and GrowZeroed and at least doubles the capacity, so repeated appends move the
 * contents only a few times.
 */
#include "engine/largebuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = size_t{1} << 20;  // below a megabyte the ordinary allocation

uint8_t* Allocate(size_t bytes) {
  void* memory = nullptr;
  if (bytes < kHugeFrom) {
    memory = std::malloc(bytes);
  } else {
    // A request of 3 MB becomes 4 MB here, and that rounded size is what Reserve records as the
    // capacity.
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (posix_memalign(&memory, kHugePage, bytes) != 0) memory = nullptr;
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the memory works the same, in small pages.
    if (memory != nullptr) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  }
  if (memory == nullptr) throw std::bad_alloc();
  return static_cast<uint8_t*>(memory);
}

}  // namespace

LargeBuffer::~LargeBuffer() {
  std::free(data_);
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

LargeBuffer::LargeBuffer(const LargeBuffer& other) {
  // Starting from capacity 0, the copy reserves exactly the other's size, not its capacity.
  Append(other.data_, other.size_);
}

LargeBuffer& LargeBuffer::operator=(const LargeBuffer& other) {
  if (this != &other) {
    // Keeps its own memory and only reallocates when the other's contents do not fit.
    size_ = 0;
    Append(other.data_, other.size_);
  }
  return *this;
}

void LargeBuffer::Reserve(size_t bytes) {
  if (bytes <= capacity_) return;
  uint8_t* memory = Allocate(bytes);
  if (size_ > 0) std::memcpy(memory, data_, size_);
  std::free(data_);
  data_ = memory;
  capacity_ = bytes;
}

uint8_t* LargeBuffer::Grow(size_t n) {
  if (n == 0) return data_ == nullptr ? nullptr : data_ + size_;  // no offset on a null pointer
  // Comparing against the free room cannot overflow, since size_ never exceeds capacity_. Example:
  // size 10, capacity 16, n 20 gives wanted 30, below 32, so 32 is reserved.
  if (n > capacity_ - size_) {
    const size_t wanted = size_ + n;
    Reserve(wanted > 2 * capacity_ ? wanted : 2 * capacity_);
  }
  uint8_t* at = data_ + size_;
  size_ += n;
  return at;
}

uint8_t* LargeBuffer::Append(const void* from, size_t n) {
  uint8_t* at = Grow(n);
  if (n > 0) std::memcpy(at, from, n);
  return at;
}

uint8_t* LargeBuffer::GrowZeroed(size_t n) {
  uint8_t* at = Grow(n);
  if (n > 0) std::memset(at, 0, n);
  return at;
}

void LargeBuffer::Truncate(size_t bytes) {
  // Never grows and never releases memory; the capacity stays.
  if (bytes < size_) size_ = bytes;
}
