#pragma once
// The two families of failure. Both are thrown where the failure is found and
// caught once, in main.
//
// stop_error: a fatal check with its exact message (the messages begin with a
// blank). main writes "STOP", one blank and the message on standard error and
// ends with exit status 1.
//
// io_error: a failure of the reading or writing layer (missing file, early end,
// unreadable value, unwritable result). The text names the file, the line and
// what was found. main writes "korva: " and the text on standard error and ends
// with exit status 2.

#include <stdexcept>
#include <string>

namespace korva {

struct stop_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct io_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr int exit_stop = 1;
inline constexpr int exit_io = 2;

} // namespace korva
