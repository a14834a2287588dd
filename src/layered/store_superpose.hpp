#pragma once
// The layered route at any station depth: the superposition from tables at
// a set of observation depths (the nodes of a Green-function store), each
// station summed from the nodes of its own layer and interpolated to its
// depth (layered/store_depth.hpp), with the elastic constants of its layer.
//
// Two ways to treat the near field:
//
//   sum    every point source from the interpolated layered tables, as the
//          superposition of one table set does; at a node depth a station's
//          values are those of that node's tables to the bit.
//   exact  the parts of the rectangles in the station's layer (cut at the
//          interfaces, layered/near_field_cut.hpp) in closed form (okada_route
//          with the layer's constants, at the station's own depth), plus
//          their point sources from the interpolated remainder tables
//          ("layered minus the homogeneous half-space of the layer's
//          constants", formed by the generator in the wavenumber domain);
//          the parts in other layers and the point sources given as such from
//          the layered tables, a source next to an interface from its
//          layer's side only (interface_cell). The closed form carries the singular and the
//          fast-varying part exactly at the station's depth, so only the
//          remainder, smooth where source and station are away from every
//          interface of their layer, is interpolated.
//
// Interpolated stations take the warnings of pairs outside the tables from
// their first node only (every node has the same grid), so that a pair is
// reported once.

#include <cstdint>
#include <span>
#include <vector>

#include "base/diagnostics.hpp"
#include "layered/near_field_cut.hpp"
#include "model/fields.hpp"
#include "model/medium.hpp"
#include "model/point_sources.hpp"
#include "model/rectangle.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

enum class near_field { sum, exact };

// A cell of source depths next to an interface, between the interface's
// member on one side and the neighbouring node of that side: a source of
// `layer` with a depth in [top, bottom) (or (top, bottom] above an
// interface) is interpolated there, within its own layer, and never towards
// the other side's response (which per unit potency jumps at the interface
// with the source's modulus).
struct interface_cell {
  double top = 0, bottom = 0;
  int layer = 0;
};

// The tables of one observation depth: the layered field and, for the
// exact near field, the remainder (null when the store has none); and the
// same on each interface cell (cell_full[c] for depth_tables::cells[c]),
// on a grid of its two source depths.
struct observation_node {
  double z = 0;
  const prepared_tables* full = nullptr;
  const prepared_tables* remainder = nullptr;
  std::vector<const prepared_tables*> cell_full, cell_remainder;
};

// Observation depths by layer. tops[l] is the top of layer l (increasing
// from 0), elastic[l] its constants, nodes[l] its nodes in increasing depth
// (an interface's depth belongs to the layer below). Every node shares one
// (r, zs) grid.
struct depth_tables {
  std::vector<double> tops;
  std::vector<medium> elastic;
  std::vector<std::vector<observation_node>> nodes;
  std::vector<interface_cell> cells;

  // The grid every node shares: the tables of the first node.
  const green_tables& grid() const;
};

// What the route sums: the rectangles, their point sources as the tables'
// steps cut them (the sum), their parts at the interfaces with each part's
// point sources by layer (the exact near field), and point sources given as
// such (moment tensors, Mogi sources, point openings), always superposed.
struct store_sources {
  std::vector<rectangle> rects;
  point_sources cut;                       // kordisc of rects
  std::vector<rectangle_part> parts;       // rects cut at the interfaces
  std::vector<point_sources> part_sources; // per layer: kordisc of that layer's parts
  point_sources points;                    // given as such
};

// The sources of rects (and points) for the tables of d: kordisc of the
// rectangles (its lines to sink), and for the exact near field the parts and
// their point sources (quietly).
store_sources prepare_store_sources(const depth_tables& d, std::span<const rectangle> rects, point_sources points,
                                    near_field mode, diagnostics_sink& sink);

// What the route adds beside the fields, per station (each null when not
// wanted): the constants of the station's layer, and the flag words
// flag_near_interface (model/station_set.hpp) where a station, or a source in
// its layer near it, lies within two table steps of an interface of that
// layer (exact near field only: there the remainder is not smooth).
// With skipped, each station's share of the sources skipped (pairs outside
// the tables, counted once at its first node; superpose_extras), and with
// flags also flag_partial where it is not 0.
struct store_extras {
  medium* elastic = nullptr;
  std::uint32_t* flags = nullptr;
  double* skipped = nullptr;
};

// Stations first .. last-1 of st, each at its own depth (st.depth) or at
// zrec0, receive every source; displacements, strains and tilts go to out
// (replacing what was there), the edge band from the closed form to
// out.edge when given. stop_error for a depth outside the store's nodes of
// its layer, and for the exact near field without remainder tables in a
// station's layer.
void store_superpose(const depth_tables& d, const store_sources& s, near_field mode, double zrec0, const stations& st,
                     std::int64_t first, std::int64_t last, const results_view& out, const store_extras& extras,
                     diagnostics_sink& sink);

} // namespace korva
