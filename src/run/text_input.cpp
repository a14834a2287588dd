/*
 * Reads a file through one sliding buffer and hands out lines as views into it. Unread bytes lie
 * between p_ and end_; when they run out, refill moves the part still wanted to the front, reads
 * more behind it and rebases the pointers. A view from next_line therefore holds only until the
 * next read, which may move or replace the buffer.
 */
#include "run/text_input.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run/errors.hpp"

namespace korva {

namespace {
constexpr size_t block = size_t(1) << 22; // 4 MiB per read
}

text_input::text_input(const std::string& path) : name_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw io_error("cannot open '" + path + "' for reading: " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    // The destructor does not run when a constructor throws, so the descriptor is closed by hand
    // before the throw.
    fd_ = -1;
    throw io_error("cannot read '" + path + "': it is a directory");
  }
  buf_.resize(block);
  p_ = end_ = buf_.data();
  line_ends_are_blanks_ = true;
}

text_input::~text_input() {
  if (fd_ >= 0) ::close(fd_);
}

bool text_input::refill(const char*& keep) {
  if (eof_) return false;
  char* base = buf_.data();
  size_t kept = static_cast<size_t>(end_ - keep);
  size_t cursor = static_cast<size_t>(p_ - keep);
  // At least half a block must stay free, since a read of zero bytes returns 0 and would pass for
  // the end of the file. With 1 MiB kept, 3 MiB are free; with 3 MiB kept, a 4 MiB buffer grows to
  // 11 MiB.
  if (kept + block / 2 > buf_.size()) {
    // A single line or token longer than the buffer: grow it.
    std::vector<char> bigger(2 * buf_.size() + kept);
    std::memcpy(bigger.data(), keep, kept);
    buf_.swap(bigger);
    base = buf_.data();
  } else {
    std::memmove(base, keep, kept);
  }
  keep = base;
  p_ = base + cursor;
  end_ = base + kept;
  size_t room = buf_.size() - kept;
  ssize_t got;
  do {
    got = ::read(fd_, base + kept, room);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw io_error("cannot read '" + name_ + "': " + std::strerror(errno));
  if (got == 0) {
    eof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool text_input::next_line(std::string_view& line) {
  const char* start = p_;
  const char* nl;
  for (;;) {
    nl = static_cast<const char*>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
    if (nl) break;
    // Kept as an offset because refill may move start; the search then resumes at the new bytes
    // instead of rescanning the line.
    size_t scanned = static_cast<size_t>(end_ - start);
    p_ = end_;
    if (!refill(start)) break;
    p_ = start + scanned;
  }
  const char* stop = nl ? nl : end_;
  // A last line without a newline is still returned; the result is false only when no bytes are
  // left.
  if (!nl && stop == start) {
    p_ = start;
    return false; // nothing left
  }
  line = std::string_view(start, static_cast<size_t>(stop - start));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  p_ = nl ? nl + 1 : end_;
  last_line_ = line_;
  ++line_;
  return true;
}

bool text_input::skip_rest_of_line() {
  std::string_view rest;
  return next_line(rest);
}

std::string text_input::where() const { return name_ + ", line " + std::to_string(line_); }

} // namespace korva
