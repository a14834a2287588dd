#include "app/korva_program.hpp"

#include <exception>

#include "app/command_line.hpp"
#include "app/failure.hpp"
#include "app/kormain.hpp"
#include "app/terminal_routes.hpp"
#include "app/threads.hpp"

namespace korva {

int korva_program(int argc, char** argv, const progress_timing& timing) {
  const command_line c = parse_command_line(argc, argv);
  if (c.what != command_line::action::run) return answer(c, "korva", KORVA_VERSION);
  try {
    prepare_threads("korva");
    terminal_routes routes(timing);
    kormain(c.file, routes);
    return 0;
  } catch (...) {
    return report(failure_of(std::current_exception()));
  }
}

} // namespace korva
