#pragma once
// The two families of failure. Both are thrown where the failure is found and
// caught once, in main.
//
// stop_error: a fatal check with its exact message (the messages begin with a
// blank). main writes "STOP", one blank and the message on standard error and
// ends with exit status 1. The message is fixed text, the same for every run
// it stops; a check that knows where the value it refused was read attaches a
// context (the file, the line and the value), which main writes as a second
// line, "korva: run.inp, line 3: the observation mode (record 1) is 3; 0, 1
// or 2 expected", so that the user finds the record without a search.
//
// io_error: a failure of the reading or writing layer (missing file, early end,
// unreadable value, unwritable result). The text names the file, the line and
// what was found. main writes "korva: " and the text on standard error and ends
// with exit status 2.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace korva {

// Where a refused value was read and what it was.
struct check_context {
  std::string file;  // the file that holds the record; empty when the check does not know it
  long line = 0;     // the record's line in that file, from 1; 0 when not known
  std::string value; // what was found and what was expected
  // The rectangle (from 1) the check concerns, for a check made on the
  // rectangles' values long after they were read: whoever knows where
  // rectangle n was read names the file and the line (0: none).
  int rectangle = 0;
};

// The context as one line without a line end: "FILE, line L: VALUE", or
// "FILE: VALUE" without a line, or the value alone without a file.
inline std::string context_text(const check_context& c) {
  if (c.file.empty()) return c.value;
  if (c.line <= 0) return c.file + ": " + c.value;
  return c.file + ", line " + std::to_string(c.line) + ": " + c.value;
}

struct stop_error : std::runtime_error {
  using std::runtime_error::runtime_error;
  stop_error(const std::string& message, check_context where)
      : std::runtime_error(message), context(std::move(where)) {}
  std::optional<check_context> context;
};

// The same fatal check with the place it was found at: the message is kept,
// the context replaced.
inline stop_error with_context(const stop_error& e, check_context where) { return {e.what(), std::move(where)}; }

struct io_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr int exit_stop = 1;
inline constexpr int exit_io = 2;

} // namespace korva
