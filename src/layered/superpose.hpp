#pragma once
// The superposition: every point source of the record summed into every
// observation point from the bilinearly interpolated tables, weighted with its
// five weights and the azimuth, and rotated from the source's cylindrical
// frame into x, y, z (z down). Displacements and strains are summed over the
// sources; the tilts dux/dz, duy/dz follow per point as 2 ezx - duz/dx and
// 2 eyz - duz/dy.
//
// Pairs outside the tables (too far, source too shallow or too deep) are
// skipped with a warning each, and, when asked, each station's share of the
// sources skipped is returned beside its fields (superpose_extras).
//
// A source whose depth cell holds an interface (the tables' source constants
// differ between the cell's two depths) is not interpolated across it: the
// response per unit potency jumps there with the source's moduli. Its values
// come from quantities continuous in source depth, interpolated and
// multiplied back by the constants of the source's layer (superpose.cpp
// derives them). Tables without source constants interpolate as they always
// did. The points are shared out
// over the threads in blocks; each point's sum runs over the sources in their
// order whatever the thread, so results do not depend on the thread count,
// and the warnings of each block are kept and written in the order of the
// points, as one thread writes them.

#include <cstdint>
#include <span>

#include "base/diagnostics.hpp"
#include "model/fields.hpp"
#include "model/point_sources.hpp"
#include "model/station_set.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

// The instruction set of the sums: the fastest the processor has, or the
// x86-64 baseline (the results are the same to the bit).
enum class instruction_set { automatic, baseline };

// What superpose gives beside the fields when asked, indexed like the
// stations (each null when not wanted, so that a run that asks for nothing
// does no extra work):
//   skipped   per station, the share of the sources skipped: the sum of the
//             potency norms (potency_norm, layered/point_weights.hpp) of the
//             sources of its skipped pairs over that of all sources, 0 for a
//             station that misses none;
//   flags     flag words (model/station_set.hpp) or-ed in: flag_partial where
//             a pair was skipped, flag_near_source where the singular-pair
//             rule below took a pair.
//   singular_pairs   the rule for singular pairs off the grid's nodes: a pair
//             closer than one distance step (r < dr) whose source lies within
//             one depth step of the observation depth (|zs - zrec0| < dzs)
//             takes the first distance's values at its interpolated depth, as
//             a pair closer than the first distance always does, instead of
//             an interpolation towards the singular response at the source.
struct superpose_extras {
  double* skipped = nullptr;
  std::uint32_t* flags = nullptr;
  bool singular_pairs = false;
};

// Stations first .. last-1 of st receive every point source of ps; their
// displacements, strains and tilts are written to out (each point's sums
// replace what was there). The warnings go to sink in the order of a
// one-thread run; progress, if given, hears of every finished station.
void superpose(const prepared_tables& tables, const point_sources& ps, const stations& st, std::int64_t first,
               std::int64_t last, const results_view& out, diagnostics_sink& sink, progress_sink* progress = nullptr,
               instruction_set set = instruction_set::automatic, const superpose_extras& extras = {});

// The displacements alone of groups of point-source sets, each group's sets
// at the same places (the same x, y and z in the same order; only their
// weights differ: a rectangle's unit strike-slip, dip-slip and opening), and
// each set's sums the same to the bit as superpose gives them for that set
// alone. Each pair's place in the tables is found, and the displacement
// columns interpolated, once for all the sets of its group; the stations of
// every group are shared out over the threads in one go, so that many small
// groups keep every core busy. out[s] of a group receives its set s's
// displacements of stations first .. last-1; a group holds one to three sets,
// each with its out. The warnings of pairs outside the tables go to sink as
// superpose of each set in turn gives them, group after group, set after set;
// progress hears of every station once, and may stop the computation.
// stop_error when a group's sets lie at different places.
struct displacement_group {
  std::span<const point_sources> sets;
  std::span<const field<3>> out;
};
void superpose_displacements(const prepared_tables& tables, std::span<const displacement_group> groups,
                             const stations& st, std::int64_t first, std::int64_t last, diagnostics_sink& sink,
                             progress_sink* progress = nullptr);

} // namespace korva
