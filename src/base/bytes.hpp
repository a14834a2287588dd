#pragma once
// Values packed into a string of bytes and read back, for handing a value to
// another process (the ranks of a distributed run): numbers as their bytes,
// strings and arrays of numbers with their length first. Both ends are this
// program on the same kind of machine, so the bytes of a double are its
// bits, unchanged.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace korva {

class byte_writer {
public:
  template <class T>
  void put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void put_string(std::string_view text) {
    put<std::uint64_t>(text.size());
    bytes_.append(text);
  }
  template <class T>
  void put_vector(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    put<std::uint64_t>(values.size());
    bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
  }
  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

private:
  std::string bytes_;
};

// Reads what a byte_writer wrote, in the same order. Reading past the end is
// a std::length_error: the bytes did not come from the matching writer.
class byte_reader {
public:
  explicit byte_reader(std::string_view bytes) : rest_(bytes) {}

  template <class T>
  T get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, take(sizeof value).data(), sizeof value);
    return value;
  }
  std::string get_string() { return std::string(take(length(1))); }
  template <class T>
  std::vector<T> get_vector() {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t n = length(sizeof(T));
    std::vector<T> values(n);
    if (n > 0) std::memcpy(values.data(), take(n * sizeof(T)).data(), n * sizeof(T));
    return values;
  }
  bool done() const { return rest_.empty(); }

private:
  std::size_t length(std::size_t element) {
    const auto n = get<std::uint64_t>();
    if (n > rest_.size() / element) throw std::length_error("byte_reader: a length beyond the bytes left");
    return static_cast<std::size_t>(n);
  }
  std::string_view take(std::size_t n) {
    if (n > rest_.size()) throw std::length_error("byte_reader: read past the end");
    std::string_view part = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return part;
  }
  std::string_view rest_;
};

} // namespace korva
