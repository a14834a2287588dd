#pragma once
// The input reader: takes the input file record by record, checks each value
// as it arrives, builds the observation points and fills the shared records
// (obsarray, rectangles, elasticity). The first violation stops the run.

#include <array>

#include "base/names.hpp"

namespace korva {

class text_input;

// The values the run driver keeps; everything else goes into the shared records.
struct input_values {
  int ixyrec = 0;           // 0 list, 1 profile, 2 grid
  int nrec = 0;             // observation points in use
  int nxrec = 0, nyrec = 0; // grid mode
  double xrec1 = 0, xrec2 = 0, yrec1 = 0, yrec2 = 0;
  name80 outdir{};
  std::array<int, 4> iout{};
  std::array<name80, 4> outfile{};
  int nrect = 0;
  int iearth = 0; // 0 homogeneous, 1 layered
  name80 grndir{};
  std::array<name80, 3> grnfile{}; // strike-slip, dip-slip, clvd
};

void read_input(text_input& in, input_values& v);

} // namespace korva
