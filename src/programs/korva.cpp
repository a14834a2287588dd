// korva: static deformation from slip on buried rectangular faults.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "app/kormain.hpp"
#include "app/threads.hpp"
#include "app/terminal.hpp"
#include "base/errors.hpp"

namespace {

constexpr const char* usage = "usage: korva [FILE]\n"
                              "       korva --help | --version\n";

constexpr const char* help =
    "usage: korva [FILE]\n"
    "\n"
    "Static deformation (displacements, strains, stresses, vertical tilts) from slip on\n"
    "buried rectangular faults, on one horizontal plane of observation points, in a\n"
    "homogeneous elastic half-space (Okada 1992) or a layered half-space (tabulated\n"
    "point-source Green functions).\n"
    "\n"
    "With FILE, korva runs the input file FILE. Without it, korva asks for the name of the\n"
    "input file on standard input. The input file holds the whole configuration; see the\n"
    "annotated examples in examples/ and the README.\n"
    "\n"
    "Frame: right-handed with z down: x north, y east, z down (depth). Strike is the\n"
    "azimuth of the strike direction, clockwise from north; the fault dips to the right of\n"
    "the strike direction; rake is the slip of the hanging wall counted from the strike\n"
    "direction (0 left-lateral, 90 thrust, -90 normal, 180 right-lateral). Uz is positive\n"
    "down (uplift is negative); stresses are positive in tension; the tilts are dUx/dz and\n"
    "dUy/dz.\n"
    "\n"
    "  --help       this text\n"
    "  --version    the version of korva\n"
    "\n"
    "Exit status: 0 the run completed; 1 a fatal check stopped it (STOP and the message on\n"
    "standard error); 2 the reading or writing layer failed, or the command line is wrong.\n";

int run(const std::optional<std::string>& file) {
  try {
    korva::prepare_threads("korva");
    korva::kormain(file);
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

int wrong_usage(const std::string& why) {
  std::fprintf(stderr, "korva: %s\n%srun 'korva --help' for more\n", why.c_str(), usage);
  return korva::exit_io;
}

} // namespace

int main(int argc, char** argv) {
  std::optional<std::string> file;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && (arg == "--help" || arg == "-h")) {
      std::fputs(help, stdout);
      return 0;
    } else if (!options_end && arg == "--version") {
      std::printf("korva %s\n", KORVA_VERSION);
      return 0;
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      return wrong_usage("unknown option '" + arg + "'");
    } else if (file) {
      return wrong_usage("one input file at most, not '" + *file + "' and '" + arg + "'");
    } else {
      file = arg;
    }
  }
  return run(file);
}
