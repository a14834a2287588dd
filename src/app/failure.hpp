#pragma once
// The failure that ends a run, as a value: what main reports on standard
// error and the exit status it ends with. A distributed run carries it from
// the rank where it happened to the rank that reports it, and throws it there
// again, so that the message and the status are those of one process.

#include <exception>
#include <string>

namespace korva {

struct failure {
  enum class kind : int { none, stop, io, memory };
  kind what = kind::none;
  std::string message; // the text of the stop_error or io_error
  // A fatal check's context line without the program's name (base/errors.hpp:
  // "run.inp, line 3: ..."); empty when the check gave none.
  std::string context = {};
};

// The failure an exception of the run stands for: stop_error, io_error or
// std::bad_alloc. Any other exception is a fault of the program, reported as
// a failure of the io kind (status 2) whose message begins "internal error:"
// and goes on with its what().
failure failure_of(const std::exception_ptr& e);

// Throws the exception that failure_of turned into f (f.what != none).
[[noreturn]] void rethrow(const failure& f);

// Writes the failure's line on standard error, after what the terminal holds
// ("STOP message" for a fatal check, followed by "PROGRAM: context" when it
// has one; "PROGRAM: message" otherwise), and gives the exit status; 0 for no
// failure. Every program ends through it.
int report(const failure& f, const char* program = "korva");

} // namespace korva
