/*
 * Keeps the storage as a pointer, a count and an owner tag that says how to let it go: munmap,
 * free or nothing. The three change together, and release() and the moves put them back to their
 * defaults, so a moved-from array is an empty one that can be destroyed or assigned again.
 */
#include "base/zeroed_doubles.hpp"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace korva {

namespace {
// Below this size calloc serves: pages of one's own are not worth a system
// call for a small table.
constexpr std::size_t mapped_from = std::size_t(1) << 21;
} // namespace

zeroed_doubles::zeroed_doubles(std::size_t n) {
  if (n == 0) return;
  // Without this the product would wrap: with a 64-bit size_t, 2^61 doubles would come out as 0
  // bytes.
  if (n > static_cast<std::size_t>(-1) / sizeof(double)) throw std::bad_alloc();
  const std::size_t bytes = n * sizeof(double);
  if (bytes >= mapped_from) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<double*>(p);
    owner_ = owner::self_mapped;
  } else {
    data_ = static_cast<double*>(std::calloc(n, sizeof(double)));
    if (!data_) throw std::bad_alloc();
  }
  size_ = n;
}

zeroed_doubles zeroed_doubles::borrowed(double* data, std::size_t n) {
  zeroed_doubles a;
  a.data_ = data;
  a.size_ = n;
  a.owner_ = owner::elsewhere;
  return a;
}

void zeroed_doubles::release() noexcept {
  if (!data_) return;
  // munmap needs the mapped length, so size_ must still hold it here.
  if (owner_ == owner::self_mapped)
    ::munmap(data_, size_ * sizeof(double));
  else if (owner_ == owner::self_calloc)
    std::free(data_);
  data_ = nullptr;
  size_ = 0;
  owner_ = owner::self_calloc;
}

zeroed_doubles::~zeroed_doubles() { release(); }

// A copy of a borrowed array owns its memory: the delegated constructor allocates afresh.
zeroed_doubles::zeroed_doubles(const zeroed_doubles& other) : zeroed_doubles(other.size_) {
  if (size_) std::memcpy(data_, other.data_, size_ * sizeof(double));
}

zeroed_doubles& zeroed_doubles::operator=(const zeroed_doubles& other) {
  if (this != &other) {
    // Made before anything is released: if the allocation throws, this array keeps its contents.
    zeroed_doubles copy(other);
    *this = std::move(copy);
  }
  return *this;
}

zeroed_doubles::zeroed_doubles(zeroed_doubles&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      owner_(std::exchange(other.owner_, owner::self_calloc)) {}

zeroed_doubles& zeroed_doubles::operator=(zeroed_doubles&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    owner_ = std::exchange(other.owner_, owner::self_calloc);
  }
  return *this;
}

} // namespace korva
