/*
 * Turns the arguments of korva or korva-mpi into a command_line value, and answers those that ask
 * for text instead of a run. parse_command_line comes first and prints nothing: a mistake comes
 * back as the action wrong with its reason in why. answer then prints the help, the version or the
 * error and returns the exit status, while run and convert are left to the caller. canonical gives
 * the same value as one line of text. The program's name, passed to the parser and to answer,
 * decides which options and help text apply.
 */
#include "app/command_line.hpp"

#include <cstdio>
#include <string>

#include "base/errors.hpp"

namespace korva {

namespace {

// The match is exact: a name with a directory in front, or any other name, counts as the serial
// program.
bool distributed_run(std::string_view program) { return program == "korva-mpi"; }

// The synopsis lines that open the help and the error message. Each form ends with a newline
// because the callers append directly to it.
std::string run_usage(std::string_view program) {
  if (distributed_run(program)) return "usage: mpirun [-np N] korva-mpi [--quiet] [--tables-per-rank] [FILE]\n";
  return "usage: " + std::string(program) + " [--quiet] [FILE | PROBLEM.toml]\n       " + std::string(program) +
         " --convert FILE\n";
}

// Used for errors only; the help leaves this extra line out, since its option list already
// describes --help and --version.
std::string usage(std::string_view program) {
  return run_usage(program) + "       " + std::string(program) + " --help | --version\n";
}

// Common to the help of both programs. Each of these text blocks starts with a newline, which
// leaves a blank line after the block before it.
constexpr const char* description =
    "\n"
    "Static deformation (displacements, strains, stresses, vertical tilts) from slip on\n"
    "buried rectangular faults, on one horizontal plane of observation points, in a\n"
    "homogeneous elastic half-space (Okada 1992) or a layered half-space (tabulated\n"
    "point-source Green functions).\n"
    "\n"
    "With FILE, korva runs the input file FILE. Without it, korva asks for the name of the\n"
    "input file on standard input. The input file holds the whole configuration; see the\n"
    "annotated examples in examples/ and the README. With PROBLEM.toml (a file whose name\n"
    "ends in .toml), korva runs the problem file: named stations in local or geographic\n"
    "coordinates, faults placed by corner, centroid, top centre or trace, point sources,\n"
    "results in CSV, NetCDF, GeoJSON or the tables (docs/problem-file.md). --convert FILE\n"
    "prints the problem file that states the same run as the input file FILE.\n"
    "\n"
    "Frame: right-handed with z down: x north, y east, z down (depth). Strike is the\n"
    "azimuth of the strike direction, clockwise from north; the fault dips to the right of\n"
    "the strike direction; rake is the slip of the hanging wall counted from the strike\n"
    "direction (0 left-lateral, 90 thrust, -90 normal, 180 right-lateral). Uz is positive\n"
    "down (uplift is negative); stresses are positive in tension; the tilts are dUx/dz and\n"
    "dUy/dz.\n";

constexpr const char* distributed =
    "\n"
    "korva-mpi runs the same input under MPI: the observation points are shared out in\n"
    "contiguous blocks over the ranks (OpenMP threads inside each, OMP_NUM_THREADS), the\n"
    "first rank reads the input, prints every line and writes the tables, the same bytes\n"
    "as korva writes for any number of ranks. The first rank of each machine reads the\n"
    "Green-function tables, at the paths the input file gives relative to its working\n"
    "directory, into memory that all ranks on that machine share: one copy per machine.\n";

// Keep this list in step with the tests in parse_command_line, which do not read it.
constexpr const char* options = "\n"
                                "  --convert F  print the problem file equivalent to the input file F\n"
                                "  --quiet      no banners, prompt, notes or progress line: standard output\n"
                                "               holds only the warnings and their summary lines (nothing\n"
                                "               for a run without warnings), standard error the errors and\n"
                                "               one line 'wrote PATH' per table written\n"
                                "  --help       this text\n"
                                "  --version    the version of korva\n";

// There is no --convert here, because the parser rejects it for korva-mpi as an unknown option.
constexpr const char* distributed_options =
    "\n"
    "  --quiet            no banners, prompt, notes or progress line: standard output\n"
    "                     holds only the warnings and their summary lines (nothing for\n"
    "                     a run without warnings), standard error the errors and one\n"
    "                     line 'wrote PATH' per table written\n"
    "  --tables-per-rank  each rank reads the tables itself, relative to its own working\n"
    "                     directory, and keeps a copy of its own (memory near each rank\n"
    "                     on a machine of several memory domains, at ranks x the memory)\n"
    "  --help             this text\n"
    "  --version          the version of korva-mpi\n";

constexpr const char* statuses =
    "\n"
    "Exit status: 0 the run completed; 1 a fatal check stopped it (STOP and the message on\n"
    "standard error); 2 the reading or writing layer failed, or the command line is wrong.\n";

} // namespace

// Reads the arguments from left to right and returns at the first one that settles the outcome:
// '--help --bogus' gives the help, '--bogus --help' an error. Without arguments the default
// command_line is returned, with no file.
command_line parse_command_line(int argc, const char* const* argv, std::string_view program) {
  command_line c;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_end && arg == "--") {
      // Everything after the first -- is a file name, even with a leading dash: '-- -a.inp' names
      // the file -a.inp.
      options_end = true;
    } else if (!options_end && (arg == "--help" || arg == "-h")) {
      // A fresh value is returned, so a file or --quiet read earlier is dropped.
      return {command_line::action::help, {}, {}};
    } else if (!options_end && arg == "--version") {
      return {command_line::action::version, {}, {}};
    } else if (!options_end && arg == "--quiet") {
      c.quiet = true;
    } else if (!options_end && arg == "--convert" && !distributed_run(program)) {
      // The next argument is taken as the file whatever it looks like, so '--convert --quiet'
      // converts a file named --quiet.
      if (i + 1 >= argc) return {command_line::action::wrong, {}, "--convert needs the input file to convert"};
      if (c.file) return {command_line::action::wrong, {}, "--convert takes one input file, not '" + *c.file + "' too"};
      c.what = command_line::action::convert;
      // Storing the name in c.file makes a later plain file name, or a second --convert, an error.
      // The increment keeps the loop from reading the name again.
      c.file = argv[++i];
    } else if (!options_end && arg == "--tables-per-rank" && distributed_run(program)) {
      c.tables_per_rank = true;
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      // A single '-' is too short for this test and is taken as a file name.
      return {command_line::action::wrong, {}, "unknown option '" + arg + "'"};
    } else if (c.file) {
      return {command_line::action::wrong, {}, "one input file at most, not '" + *c.file + "' and '" + arg + "'"};
    } else {
      c.file = arg;
    }
  }
  // Problem files run on one machine, with korva; a distributed run reads
  // input files.
  if (distributed_run(program) && c.file && c.file->size() > 5 && c.file->ends_with(".toml"))
    return {command_line::action::wrong,
            {},
            "'" + *c.file + "' is a problem file; korva-mpi runs input files (run problem files with korva)"};
  // A file named just .toml has five characters, so the test above lets it through as an input
  // file.
  return c;
}

// The order and quoting are fixed, however the line was typed: 'a.inp --quiet' gives --quiet
// 'a.inp'. Quotes inside a file name are not escaped.
std::string canonical(const command_line& c) {
  switch (c.what) {
  case command_line::action::help: return "--help";
  case command_line::action::version: return "--version";
  case command_line::action::wrong: return "a wrong command line (" + c.why + ")";
  // The parser sets a file with every convert; value_or covers a command_line filled in some other
  // way.
  case command_line::action::convert: return "--convert '" + c.file.value_or("") + "'";
  case command_line::action::run: break;
  }
  std::string text = c.quiet ? "--quiet " : "";
  if (c.tables_per_rank) text += "--tables-per-rank ";
  return text + (c.file ? "'" + *c.file + "'" : "(no input file)");
}

// Help and version go to standard output with status 0, a wrong command line to standard error
// with exit_io.
int answer(const command_line& c, std::string_view program, std::string_view version) {
  const std::string p(program);
  switch (c.what) {
  case command_line::action::help:
    // The std::string around distributed gives both branches of the choice a common type; two bare
    // literals could not be added.
    std::fputs((run_usage(program) + description +
                (distributed_run(program) ? std::string(distributed) + distributed_options : options) + statuses)
                   .c_str(),
               stdout);
    return 0;
  case command_line::action::version:
    // A string_view need not end in a null character, so its length is passed to printf, which
    // expects an int there.
    std::printf("%s %.*s\nMIT licence: see LICENSE\n", p.c_str(), static_cast<int>(version.size()), version.data());
    return 0;
  case command_line::action::wrong:
    std::fprintf(stderr, "%s: %s\n%srun '%s --help' for more\n", p.c_str(), c.why.c_str(), usage(program).c_str(),
                 p.c_str());
    return exit_io;
  case command_line::action::convert:
  // Nothing is printed and 0 is returned, so the caller has to look at c.what, not at the status,
  // to know that work remains.
  case command_line::action::run: break;
  }
  return 0;
}

} // namespace korva
