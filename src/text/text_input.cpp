/*
 * Serves a file both as a stream of values and as whole lines, through one buffer and one cursor,
 * so the two ways of reading can alternate. When the buffer runs out, refill() moves the
 * characters still needed to its front and reads more behind them. That may replace the buffer, so
 * a pointer held across a refill must be passed as keep or derived again from it. Lines longer
 * than the caller's limit are copied out and the rest is streamed past.
 */
#include "text/text_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.hpp"

namespace korva {

namespace {
constexpr size_t block = size_t(1) << 22; // 4 MiB per read
}

text_input::text_input(const std::string& path) : name_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw io_error("cannot open '" + path + "' for reading: " + std::strerror(errno));
  struct stat st {};
  // A directory can be opened read-only. The descriptor is closed by hand because a constructor
  // that throws runs no destructor.
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw io_error("cannot read '" + path + "': it is a directory");
  }
  buf_.reset(new char[block]);
  size_ = block;
  p_ = end_ = buf_.get();
  line_ends_are_blanks_ = true;
}

text_input::~text_input() {
  if (fd_ >= 0) ::close(fd_);
}

bool text_input::refill(const char*& keep) {
  if (eof_) return false;
  char* base = buf_.get();
  size_t kept = static_cast<size_t>(end_ - keep);
  size_t cursor = static_cast<size_t>(p_ - keep);
  // Leaves at least half a block of room for the read: with 3 MiB kept of 4, the new buffer has 11
  // MiB.
  if (kept + block / 2 > size_) {
    // More kept than a block can hold beside it: grow the buffer.
    std::unique_ptr<char[]> bigger(new char[2 * size_ + kept]);
    std::memcpy(bigger.get(), keep, kept);
    buf_ = std::move(bigger);
    size_ = 2 * size_ + kept;
    base = buf_.get();
  } else {
    std::memmove(base, keep, kept);
  }
  keep = base;
  p_ = base + cursor;
  end_ = base + kept;
  size_t room = size_ - kept;
  ssize_t got;
  do {
    got = ::read(fd_, base + kept, room);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw io_error("cannot read '" + name_ + "': " + std::strerror(errno));
  if (got == 0) {
    eof_ = true;
    return false;
  }
  const void* last_feed = ::memrchr(base + kept, '\n', static_cast<size_t>(got));
  // File position after the last line feed read: with file_end_ at 100 and the feed at index 9,
  // the line starts at 110.
  if (last_feed) line_start_ = file_end_ + (static_cast<const char*>(last_feed) - (base + kept)) + 1;
  end_ += got;
  file_end_ += got;
  if (file_end_ - line_start_ > longest_value_line) line_too_long(longest_value_line);
  return true;
}

void text_input::line_too_long(long long bound) const {
  throw io_error(name_ + ", line " + std::to_string(line_) + ": the line runs beyond " + std::to_string(bound) +
                 " characters, more than any input needs; the reader stops here");
}

// Drops what is buffered and clears the end of file, so reading can resume after it. offset must
// begin a line, whose number the caller supplies.
void text_input::seek(long long offset, long line) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    throw io_error("cannot read '" + name_ + "': " + std::strerror(errno));
  p_ = end_ = buf_.get();
  file_end_ = offset;
  line_start_ = offset;
  eof_ = false;
  line_ = line;
}

// The view in line points into the buffer or long_line_, so it holds only until the next read. A
// last line without a line feed still counts.
bool text_input::next_line(std::string_view& line, size_t limit) {
  const char* start = p_;
  const char* nl;
  for (;;) {
    nl = static_cast<const char*>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
    if (nl) break;
    if (static_cast<size_t>(end_ - start) > limit) return finish_long_line(start, limit, line);
    if (end_ - start > longest_record_line) line_too_long(longest_record_line);
    size_t scanned = static_cast<size_t>(end_ - start);
    p_ = end_;
    if (!refill(start)) break;
    p_ = start + scanned;
  }
  const char* stop = nl ? nl : end_;
  if (!nl && stop == start) {
    p_ = start;
    return false; // nothing left
  }
  line = std::string_view(start, std::min(static_cast<size_t>(stop - start), limit));
  // A carriage return is dropped only from a line that was not cut, where it is known to stand at
  // the line's end.
  if (line.size() == static_cast<size_t>(stop - start) && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  inner_return_ = std::memchr(line.data(), '\r', line.size()) != nullptr;
  p_ = nl ? nl + 1 : end_;
  last_line_ = line_;
  ++line_;
  return true;
}

// A line longer than limit: keep its first limit characters and let the rest
// stream past to the line end.
bool text_input::finish_long_line(const char* start, size_t limit, std::string_view& line) {
  long_line_.assign(start, limit);
  // Taken as a file position before the refills below overwrite the buffer that start points into.
  const long long line_begins = offset() - (p_ - start);
  p_ = end_;
  for (;;) {
    const char* keep = p_;
    if (!refill(keep)) break;
    const char* nl = static_cast<const char*>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
    const long long length = (nl ? file_end_ - (end_ - nl) : file_end_) - line_begins;
    if (length > longest_record_line) line_too_long(longest_record_line);
    if (nl) {
      p_ = nl + 1;
      break;
    }
    p_ = end_;
  }
  line = long_line_;
  inner_return_ = std::memchr(line.data(), '\r', line.size()) != nullptr;
  last_line_ = line_;
  ++line_;
  return true;
}

// False only when no characters are left; at a line feed it consumes the feed and returns true.
bool text_input::skip_rest_of_line() {
  std::string_view rest;
  return next_line(rest);
}

std::string text_input::where() const { return name_ + ", line " + std::to_string(line_); }

} // namespace korva
