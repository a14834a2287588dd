/*
 * Writes text to standard output through stdio's buffer, so a failed write may surface only when
 * check_terminal flushes.
 */
#include "app/terminal.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/errors.hpp"

namespace korva {

void exact_text(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void exact_line(std::string_view text) {
  exact_text(text);
  std::fputc('\n', stdout);
}

void list_line(std::string_view text) {
  std::fputc(' ', stdout);
  exact_line(text);
}

void flush_terminal() { std::fflush(stdout); }

void check_terminal() {
  // Cleared so that a failure left by an earlier write, seen here only through ferror, is not
  // reported with a stale, unrelated reason.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return;
  const int error = errno;
  std::clearerr(stdout); // the report goes to standard error; nothing more is tried here
  throw io_error(std::string("cannot write to standard output") +
                 (error ? std::string(": ") + std::strerror(error) : ""));
}

} // namespace korva
