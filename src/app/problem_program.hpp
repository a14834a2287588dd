#pragma once
// korva's runs of a problem file and its conversion of an input file: the
// run sequence of a problem file with its lines on standard error ("korva:
// wrote PATH" for each file written), and the problem file text of an input
// file on standard output.

#include <string>

namespace korva {

// Whether korva takes path for a problem file: its name ends in ".toml".
bool is_problem_file(const std::string& path);

// Runs the problem file at path; the exit status (0 completed, 1 a check
// refused the problem, 2 reading, writing or the command line), the failure
// written on standard error as "korva: FILE, line L[, column C]: ...".
int run_problem_file(const std::string& path, bool quiet);

// Prints the problem file equivalent to the input file at path; the exit
// status as for a run.
int convert_input_file(const std::string& path);

} // namespace korva
