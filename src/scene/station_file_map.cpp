#include "scene/station_file_map.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.hpp"

namespace korva {

namespace {

[[noreturn]] void cannot_read(const std::string& path, int error) {
  throw io_error("cannot read '" + path + "': " + std::strerror(error));
}

// Closes the descriptor on every way out of the constructor: the mapping
// keeps the pages without it.
struct descriptor {
  int fd;
  ~descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

} // namespace

station_file_bytes::station_file_bytes(const std::string& path) {
  const descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) throw io_error("cannot open '" + path + "' for reading: " + std::strerror(errno));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) cannot_read(path, errno);
  if (S_ISDIR(st.st_mode)) throw io_error("cannot read '" + path + "': it is a directory");

  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (p != MAP_FAILED) {
      mapped_ = p;
      data_ = static_cast<const char*>(p);
      size_ = size;
      return;
    }
  }
  // Not a regular file, or one the system would not map: read it to its end.
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      cannot_read(path, errno);
    }
    if (got == 0) break;
    read_.append(block, static_cast<std::size_t>(got));
  }
  data_ = read_.data();
  size_ = read_.size();
}

station_file_bytes::~station_file_bytes() {
  if (mapped_) ::munmap(mapped_, size_);
}

} // namespace korva
