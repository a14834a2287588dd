#pragma once
// A station file's bytes in memory, whole: mapped when the file is a regular
// file (the pages come in as the parsing threads touch them, with no copy),
// read into a buffer otherwise (a pipe, a device). The bytes live as long as
// the object.

#include <cstddef>
#include <string>
#include <string_view>

namespace korva {

class station_file_bytes {
public:
  // io_error naming the path when the file cannot be opened or read, or is a
  // directory.
  explicit station_file_bytes(const std::string& path);
  ~station_file_bytes();
  station_file_bytes(const station_file_bytes&) = delete;
  station_file_bytes& operator=(const station_file_bytes&) = delete;

  std::string_view text() const { return {data_, size_}; }

private:
  const char* data_ = "";
  std::size_t size_ = 0;
  void* mapped_ = nullptr; // the mapping, when there is one
  std::string read_;       // the bytes, when the file could not be mapped
};

} // namespace korva
