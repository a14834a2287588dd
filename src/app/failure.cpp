#include "app/failure.hpp"

#include <cstdio>
#include <new>
#include <string>

#include "app/terminal.hpp"
#include "base/errors.hpp"

namespace korva {

failure failure_of(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const stop_error& x) {
    return {failure::kind::stop, x.what(), x.context ? context_text(*x.context) : std::string()};
  } catch (const io_error& x) {
    return {failure::kind::io, x.what(), {}};
  } catch (const std::bad_alloc&) {
    return {failure::kind::memory, "out of memory", {}};
  } catch (const std::exception& x) {
    // A fault of the program (a std::length_error, a std::logic_error...):
    // still one line and status 2, never std::terminate's abort.
    return {failure::kind::io, std::string("internal error: ") + x.what(), {}};
  } catch (...) {
    return {failure::kind::io, "internal error: an exception of unknown type", {}};
  }
}

void rethrow(const failure& f) {
  switch (f.what) {
  case failure::kind::stop:
    // The context travels as its line: thrown again without a file, it is
    // written as it came.
    if (f.context.empty()) throw stop_error(f.message);
    throw stop_error(f.message, check_context{{}, 0, f.context, 0});
  case failure::kind::io: throw io_error(f.message);
  case failure::kind::memory:
  case failure::kind::none: break;
  }
  throw std::bad_alloc();
}

int report(const failure& f, const char* program) {
  if (f.what == failure::kind::none) return 0;
  flush_terminal();
  if (f.what == failure::kind::stop) {
    std::fprintf(stderr, "STOP %s\n", f.message.c_str());
    if (!f.context.empty()) std::fprintf(stderr, "%s: %s\n", program, f.context.c_str());
    return exit_stop;
  }
  std::fprintf(stderr, "%s: %s\n", program, f.message.c_str());
  return exit_io;
}

} // namespace korva
