#pragma once
// The command line of korva and of korva-mpi: an input file to run (or none,
// and the name is asked for), --quiet, --help, --version, or a usage error;
// korva also takes a problem file (FILE.toml) and --convert INPUT, korva-mpi
// --tables-per-rank.

#include <optional>
#include <string>
#include <string_view>

namespace korva {

struct command_line {
  enum class action { run, convert, help, version, wrong };
  action what = action::run;
  std::optional<std::string> file; // run: the input or problem file, if given; convert: the input file
  std::string why;                 // wrong: what is wrong
  bool tables_per_rank = false;    // korva-mpi: each rank reads its own copy
  // No banners, prompt, notes or progress line: standard output holds only
  // the warnings and their summary lines, standard error the failures and
  // one "wrote PATH" line per table written.
  bool quiet = false;
};

// The command line of the program named program ("korva" or "korva-mpi").
command_line parse_command_line(int argc, const char* const* argv, std::string_view program = "korva");

// The command line as the options it gives, in one order whatever order
// they were written in ("--quiet --tables-per-rank 'in.inp'", "--help", "(no
// input file)"): the ranks of korva-mpi compare theirs.
std::string canonical(const command_line& c);

// The answer to --help, --version or a wrong command line, written to
// standard output (help, version) or standard error (wrong) for the program
// named program, and the exit status to end with.
int answer(const command_line& c, std::string_view program, std::string_view version);

} // namespace korva
