// korva: static deformation from slip on buried rectangular faults.
#include <exception>

#include "app/command_line.hpp"
#include "app/failure.hpp"
#include "app/kormain.hpp"
#include "app/threads.hpp"

int main(int argc, char** argv) {
  const korva::command_line c = korva::parse_command_line(argc, argv);
  if (c.what != korva::command_line::action::run) return korva::answer(c, "korva", KORVA_VERSION);
  try {
    korva::prepare_threads("korva");
    korva::kormain(c.file);
    return 0;
  } catch (...) {
    // std::current_exception yields the exception only while it is being handled, so turning it
    // into a report and an exit status has to happen inside this block.
    return korva::report(korva::failure_of(std::current_exception()));
  }
}
