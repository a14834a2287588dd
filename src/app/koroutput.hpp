#pragma once
// koroutput: the result writer over the driver's records. Writes the selected
// tables (displacements, strains, stresses, vertical tilts) of points
// 0 .. nrec-1 of obsarray into the output directory, with the stresses from
// the strains and the constants of elasticity.

#include <array>
#include <vector>

#include "base/names.hpp"
#include "output/result_tables.hpp"

namespace korva {

// The output directory text and the places of the selected tables are
// checked before anything is computed: a run that cannot write its results
// must not compute for hours first. Fatal check on the directory text
// (stop_error), io_error for a directory that is missing or not writable, and
// for a table that would go to one of the files the run reads (reads) or to
// the file of another selected table.
void koroutput_check(const name80& outdir, const std::array<int, 4>& iout, const std::array<name80, 4>& outfile,
                     const std::vector<protected_file>& reads = {});

void koroutput(int nrec, const name80& inputfile, const name80& outdir, const std::array<int, 4>& iout,
               const std::array<name80, 4>& outfile);

} // namespace korva
