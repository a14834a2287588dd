#include "app/korva_program.hpp"

#include <exception>
#include <limits>

#include "app/command_line.hpp"
#include "app/failure.hpp"
#include "app/kormain.hpp"
#include "app/problem_program.hpp"
#include "app/terminal_routes.hpp"
#include "app/threads.hpp"

namespace korva {

int korva_program(int argc, char** argv, const progress_timing& timing) {
  const command_line c = parse_command_line(argc, argv);
  if (c.what == command_line::action::convert) return convert_input_file(*c.file);
  if (c.what != command_line::action::run) return answer(c, "korva", KORVA_VERSION);
  // A problem file (FILE.toml) runs through its own sequence, without the
  // input file's dialogue.
  if (c.file && is_problem_file(*c.file)) return run_problem_file(*c.file, c.quiet);
  try {
    prepare_threads("korva");
    // Quiet: a progress line that is never worth showing.
    progress_timing never{};
    never.first_draw_ns = std::numeric_limits<long long>::max();
    terminal_routes routes(c.quiet ? never : timing);
    kormain(c.file, routes, c.quiet);
    return 0;
  } catch (...) {
    return report(failure_of(std::current_exception()));
  }
}

} // namespace korva
