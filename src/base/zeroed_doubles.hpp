#pragma once
// An array of doubles that starts as zeros without anything writing them.
//
// Large arrays take fresh anonymous pages from the system, which read as
// zero until they are first written; so an array of a gigabyte costs nothing
// when it is made, and its pages are touched first by the threads that fill
// it, side by side, instead of by one thread clearing it beforehand (for the
// largest table set, 0.45 s on one core). They are not advised for huge
// pages: where the system has to compact memory to find them, the first touch
// of a gigabyte took two seconds. Small arrays come from calloc. Copies are
// deep; a failed allocation throws std::bad_alloc.
//
// An array can also stand for zeroed storage that belongs to someone else
// (memory shared between the processes of one machine): it is then not
// released, and the owner keeps it alive for as long as the array is used.

#include <cstddef>

namespace korva {

class zeroed_doubles {
public:
  zeroed_doubles() = default;
  explicit zeroed_doubles(std::size_t n);
  // n doubles at data, zeros until written, owned and released elsewhere.
  static zeroed_doubles borrowed(double* data, std::size_t n);
  ~zeroed_doubles();
  zeroed_doubles(const zeroed_doubles& other);
  zeroed_doubles& operator=(const zeroed_doubles& other);
  zeroed_doubles(zeroed_doubles&& other) noexcept;
  zeroed_doubles& operator=(zeroed_doubles&& other) noexcept;

  double* data() { return data_; }
  const double* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  double& operator[](std::size_t i) { return data_[i]; }
  const double& operator[](std::size_t i) const { return data_[i]; }
  double* begin() { return data_; }
  double* end() { return data_ + size_; }
  const double* begin() const { return data_; }
  const double* end() const { return data_ + size_; }

private:
  void release() noexcept;
  double* data_ = nullptr;
  std::size_t size_ = 0;
  enum class owner { self_calloc, self_mapped, elsewhere };
  owner owner_ = owner::self_calloc;
};

} // namespace korva
