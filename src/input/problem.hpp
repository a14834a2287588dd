#pragma once
// A problem as the input file states it, and the reader that builds it: the
// file record by record, each value checked as it arrives, the observation
// points generated. The first violation stops the run (stop_error); a value
// that cannot be read is an io_error naming the file and the line.

#include <array>
#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "base/names.hpp"
#include "model/medium.hpp"
#include "model/rectangle.hpp"

namespace korva {

class text_input;

struct problem {
  int ixyrec = 0;           // 0 list, 1 profile, 2 grid
  int nrec = 0;             // observation points in use (zero or less: none)
  int nxrec = 0, nyrec = 0; // grid mode
  double xrec1 = 0, xrec2 = 0, yrec1 = 0, yrec2 = 0;
  std::vector<double> x, y; // the observation points, nrec of them (or none)
  name80 outdir{};
  std::array<int, 4> iout{}; // selectors of the displacement, strain, stress and tilt tables
  std::array<name80, 4> outfile{};
  int nrect = 0; // rectangles (zero or less: none)
  std::vector<rectangle> rects;
  int iearth = 0; // 0 homogeneous, 1 layered
  // Homogeneous model: the observation depth (m, positive down) and the medium.
  double zrec0 = 0;
  medium elastic{};
  // Layered model: the directory and the strike-slip, dip-slip and clvd tables.
  name80 grndir{};
  std::array<name80, 3> grnfile{};
  // Where the records were read, for the context of the fatal checks made
  // after reading (the output directory, the Green-function directory, the
  // rectangles cut into point sources). Read only by the process that read
  // the file; it does not travel with the problem's bytes.
  struct record_lines {
    std::string file;
    long outdir = 0;         // the output directory's record
    long model = 0;          // the model data's record (record 9)
    std::vector<long> rects; // each rectangle's record
  } lines;
};

// In the homogeneous model a rectangle must lie in the medium: stop_error
// naming rectangle `number` (counted from 1) when its edge down dip lies
// above the surface by more than the rounding of its depths.
void check_below_surface(const rectangle& r, int number);

// The observation points of a profile of n points from (x1, y1) to (x2, y2)
// and of a grid of nx by ny points from (x1, y1) to (x2, y2), numbered with x
// running fastest, as the input file's records 2 state them; each point is
// formed from its index (i step + first), never by repeated addition. The
// problem file's profiles and grids are the same points.
void profile_points(double x1, double y1, double x2, double y2, int n, std::vector<double>& x, std::vector<double>& y);
void grid_points(int nx, double x1, double x2, int ny, double y1, double y2, std::vector<double>& x,
                 std::vector<double>& y);

// Reads the whole problem; the notes on degenerate rectangles go to notes as
// they arise.
problem read_problem(text_input& in, diagnostics_sink& notes);

} // namespace korva
