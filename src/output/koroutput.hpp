#pragma once
// koroutput: the result writer. Writes the selected tables (displacements,
// strains, stresses, vertical tilts) into the output directory; stresses are
// formed from the strains and the elastic constants while they are written.

#include <array>

#include "base/names.hpp"

namespace korva {

// The output directory text and the directories of the selected tables are
// checked before anything is computed: a run that cannot write its results
// must not compute for hours first. Fatal check on the directory text
// (stop_error), io_error for a directory that is missing or not writable.
void koroutput_check(const name80& outdir, const std::array<int, 4>& iout, const std::array<name80, 4>& outfile);

void koroutput(int nrec, const name80& inputfile, const name80& outdir, const std::array<int, 4>& iout,
               const std::array<name80, 4>& outfile);

} // namespace korva
