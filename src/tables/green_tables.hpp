#pragma once
// The Green-function tables of the layered half-space: the responses at one
// observation depth to a strike-slip, a dip-slip and a clvd point source of
// unit weight, and optionally to an explosion (isotropic) source, on a regular grid of horizontal distances r and source depths
// zs. Components are cylindrical about the vertical axis through the source:
// uz (positive down), ur (away from the axis), ut (towards increasing azimuth),
// the strains ezz, err, ett, ezr, ert, ezt, and uzr = d(uz)/dr.
//
// Storage is sized from the strike-slip header: (nr + 2) x (nzs + 2) grid
// places, the grid plus two spare places beyond the last distance and the last
// depth, which hold zero. Bilinear interpolation at the last grid distance or
// depth reads the next place with a weight of zero (or a rounding remainder),
// and the zero keeps that harmless. A small table set costs only what it holds.
//
// One place keeps all 27 columns of the three sources together, grouped by
// the azimuthal factor they are weighted with in the superposition, so that
// the weighted sums over the three sources are element-wise operations:
//
//   0.. 6  strike-slip  uz ur ezz err ett ezr uzr   (weighted with Fss)
//   7..13  dip-slip     uz ur ezz err ett ezr uzr   (weighted with Fds)
//  14..20  clvd         uz ur ezz err ett ezr uzr   (weighted with Fcl)
//  21..23  strike-slip  ut ert ezt                  (weighted with Gss)
//  24..26  dip-slip     ut ert ezt                  (weighted with Gds)
//
// Element 27 pads a place to 224 bytes and stays zero. With the explosion
// table a place holds 36 doubles (288 bytes): the 27 above, then
//
//  27..33  explosion    uz ur ezz err ett ezr uzr   (weighted with Fex = w6)
//
// and elements 34, 35 pad and stay zero. The explosion is axially symmetric,
// like the clvd source, so it has F columns only. The three-table place
// stays as it was, so that a run without the explosion table reads, stores
// and sums exactly as before; the superposition is compiled once per place
// size.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/constants.hpp"
#include "base/diagnostics.hpp"
#include "base/zeroed_doubles.hpp"

namespace korva {

inline constexpr int place_size = 28;           // doubles per place of three tables
inline constexpr int explosion_place_size = 36; // doubles per place of four tables

// Offsets inside a place.
namespace offsets {
// Within an F group (ss_f, ds_f, cl_f).
inline constexpr int uz = 0, ur = 1, ezz = 2, err = 3, ett = 4, ezr = 5, uzr = 6;
// Within a G group (ss_g, ds_g).
inline constexpr int ut = 0, ert = 1, ezt = 2;
inline constexpr int ss_f = 0, ds_f = 7, cl_f = 14, ss_g = 21, ds_g = 24, ex_f = 27;
// Columns in an F group and in a G group.
inline constexpr int f_columns = 7, g_columns = 3;
} // namespace offsets

// The nine header values of a table file, in file order.
struct green_header {
  int nr = 0;        // number of distances
  double rmin = 0;   // first distance, m
  double rmax = 0;   // last distance, m
  int nzs = 0;       // number of source depths
  double zsmin = 0;  // first source depth, m
  double zsmax = 0;  // last source depth, m
  double zrec0 = 0;  // observation depth the table was computed for, m
  double lambda = 0; // Pa
  double mu = 0;     // Pa
};

enum class green_source { strike_slip, dip_slip, clvd, explosion };

// Values of one body record of a source, in file order, and where each goes
// inside a place.
struct record_layout {
  int count;
  std::array<int, 10> offset;
  std::array<const char*, 10> name;
};
const record_layout& layout_of(green_source s);

// The elastic constants of the layer that holds each source depth of the
// grid (at an interface, the layer below), as the generators write them
// beside the tables: what turns a moment in N m into the tables' weights.
// Empty when the tables came without them.
struct source_constants {
  std::vector<double> zs, lambda, mu; // one entry per grid depth, in grid order
  bool empty() const { return zs.empty(); }
};

struct green_tables {
  green_header grid;        // from the strike-slip file
  double dr = 0;            // (rmax - rmin) / (nr - 1)
  double dzs = 0;           // (zsmax - zsmin) / (nzs - 1)
  int nrp = 0;              // places per depth: nr + 2
  int nzp = 0;              // depths stored: nzs + 2
  int place = place_size;   // doubles per place: explosion_place_size with the explosion table
  zeroed_doubles value;     // nzp * nrp places of `place` doubles
  source_constants sources; // lambda and mu at each grid depth, when known

  bool has_explosion() const { return place == explosion_place_size; }
  // Place of distance index i and depth index j, both from 0.
  double* at(int i, int j) { return value.data() + (static_cast<size_t>(j) * nrp + i) * static_cast<size_t>(place); }
  const double* at(int i, int j) const {
    return value.data() + (static_cast<size_t>(j) * nrp + i) * static_cast<size_t>(place);
  }
  // Doubles between one depth and the next.
  size_t depth_stride() const { return static_cast<size_t>(nrp) * static_cast<size_t>(place); }
};

// A header as the reader checks the strike-slip one before storage is sized
// for it: the grid rules of tables/grid_rules.hpp (counts within the
// capacities, increasing values, usable steps, elastic moduli, an
// observation depth >= 0). stop_error in the reader's frame otherwise.
void check_green_grid(const green_header& h);

// How the bodies of the tables are read. On one thread, value after value;
// on more, the body of a regular file is cut into chunks that are converted
// side by side (tables/parallel_body.hpp). The values, and the message and
// line of the first error in the file, are the same either way.
struct table_reading {
  int threads = 0;                                // 0: as many as OpenMP runs
  std::size_t chunk_bytes = std::size_t(1) << 19; // text per chunk
  // How far past its nominal end a chunk looks for a blank to end at; a body
  // without one for so long is read on one thread from there on.
  std::size_t lookahead_bytes = std::size_t(1) << 16;
  // Where the values go, asked for once the strike-slip header has been
  // checked, with the number of doubles: zeroed storage, by default fresh
  // pages of this process. (A distributed run puts them into memory that the
  // processes of one machine share.)
  std::function<zeroed_doubles(std::size_t)> storage;
};

} // namespace korva
