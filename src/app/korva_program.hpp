#pragma once
// The program korva as a function: its command line, the team of threads,
// the run through kormain and the failure report, with the exit status. The
// executable is this function; a test builds another executable on it with a
// progress line that appears at once, to see it on a terminal without a
// long run.

#include "app/progress.hpp"

namespace korva {

int korva_program(int argc, char** argv, const progress_timing& timing = {});

} // namespace korva
