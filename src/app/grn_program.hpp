#pragma once
// The program korva-grn as a function: its command line, the tables of a
// stack of layers, the progress line and the exit status. The executable is
// this function; a test builds another on it whose progress line appears at
// once.

#include "app/progress.hpp"

namespace korva {

int grn_program(int argc, char** argv, const progress_timing& timing = {});

} // namespace korva
