// korva: static deformation from slip on buried rectangular faults.
#include <cstdio>
#include <exception>
#include <new>

#include "base/errors.hpp"
#include "app/kormain.hpp"
#include "app/terminal.hpp"

int main() {
  try {
    korva::kormain();
    return 0;
  } catch (const korva::stop_error& e) {
    korva::flush_terminal();
    std::fprintf(stderr, "STOP %s\n", e.what());
    return korva::exit_stop;
  } catch (const korva::io_error& e) {
    korva::flush_terminal();
    std::fprintf(stderr, "korva: %s\n", e.what());
    return korva::exit_io;
  } catch (const std::bad_alloc&) {
    korva::flush_terminal();
    std::fprintf(stderr, "korva: out of memory\n");
    return korva::exit_io;
  }
}
