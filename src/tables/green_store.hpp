#pragma once
// A Green-function store: the tables of a layered half-space for many
// observation depths at once, on one grid of horizontal distances and source
// depths, as korva-grn --store writes it (one NetCDF file, docs/green-tables.md)
// and the layered route reads it for stations at any depth.
//
// Depth nodes. The observation depths and the source depths are both lists of
// nodes, increasing, each node with the index of the earth-model layer that
// holds it and that layer's lambda and mu. A depth on an interface belongs to
// the layer below it; wherever an interface lies strictly inside the range of
// a list, the list holds that depth twice: first as the limit from above (the
// layer above, its constants, and the values of the field approached from
// above), then as the depth of the layer below. So interpolation in either
// depth never needs to cross an interface: the nodes of one layer are a
// contiguous run, and its first and last nodes lie on its top and bottom
// whenever those are within range (the ends of a range included). Both lists
// increase, strictly except for such a pair (equal depths, layer indices l
// and l + 1).
//
// Values. Per observation node k, per source node j and distance index i, one
// place of `place` doubles in the layout of tables/green_tables.hpp (28
// doubles, or 36 with the explosion table: the F and G columns of the
// strike-slip, dip-slip and clvd sources, then the explosion's F columns,
// padding zero), the responses to the unit-potency sources of
// docs/green-tables.md at depth zrec[k] to a source at zs[j] seen at distance
// rmin + i dr due north, exactly what korva-grn --zrec zrec[k] writes for
// that source depth (unrounded):
//   - full: the whole layered response;
//   - remainder: for a source node in the observation node's layer
//     (zs[j].layer == zrec[k].layer), the layered response less that of the
//     homogeneous half-space (free surface at depth 0) with the constants of
//     that layer everywhere, at the same depths and distance, formed in the
//     wavenumber domain; zero for every source node of another layer. It is
//     smooth where the full response is singular (at the source), so a
//     rectangle part in the station's layer is its closed-form homogeneous
//     field (Okada, the layer's lambda and mu) plus the superposed remainder.
// At r = 0 with zs[j].z == zrec[k].z (the source itself) the full place holds
// zero, as the table files do; the remainder there is its finite limit.

#include <cstddef>
#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "base/zeroed_doubles.hpp"
#include "tables/green_tables.hpp"

namespace korva {

// One depth node.
struct store_node {
  double z = 0;      // depth, m (>= 0)
  int layer = 0;     // index of the earth-model layer it belongs to, 0 at the surface
  double lambda = 0; // that layer's lambda, Pa
  double mu = 0;     // that layer's mu, Pa
};

struct green_store {
  // Where it came from.
  std::string model_name; // the earth model file as korva-grn was given it
  std::string model_text; // that file's text, byte for byte
  std::string command;    // the korva-grn command line that wrote the store
  double accuracy = 0;    // --accuracy of the wavenumber integration

  // The layers' tops below the surface (layer l + 1 starts at interfaces[l]),
  // m, increasing; empty for a homogeneous half-space. All of the model's,
  // whether within range or not.
  std::vector<double> interfaces;

  std::vector<store_node> zrec; // observation nodes
  std::vector<store_node> zs;   // source nodes

  // Distances: nr >= 2 regular values rmin, rmin + dr, ..., rmax.
  int nr = 0;
  double rmin = 0, rmax = 0, dr = 0;

  int place = place_size; // doubles per place: explosion_place_size with the explosion
  // zrec.size() x zs.size() x nr places each, k slowest, then j, then i.
  zeroed_doubles full;
  zeroed_doubles remainder;

  bool has_explosion() const { return place == explosion_place_size; }
  int nzrec() const { return static_cast<int>(zrec.size()); }
  int nzs() const { return static_cast<int>(zs.size()); }
  // Doubles of one source row (all distances) and of one observation node.
  std::size_t row_stride() const { return static_cast<std::size_t>(nr) * static_cast<std::size_t>(place); }
  std::size_t node_stride() const { return zs.size() * row_stride(); }
  std::size_t offset(int k, int j, int i) const {
    return static_cast<std::size_t>(k) * node_stride() + static_cast<std::size_t>(j) * row_stride() +
           static_cast<std::size_t>(i) * static_cast<std::size_t>(place);
  }
  // The place of observation node k, source node j, distance index i.
  const double* full_at(int k, int j, int i) const { return full.data() + offset(k, j, i); }
  const double* remainder_at(int k, int j, int i) const { return remainder.data() + offset(k, j, i); }
  double* full_at(int k, int j, int i) { return full.data() + offset(k, j, i); }
  double* remainder_at(int k, int j, int i) { return remainder.data() + offset(k, j, i); }
  // Whether source node j lies in the layer of observation node k (its
  // remainder is then the layered less the homogeneous response).
  bool same_layer(int k, int j) const {
    return zrec[static_cast<std::size_t>(k)].layer == zs[static_cast<std::size_t>(j)].layer;
  }
};

// The nodes of a list of depths (increasing, >= 0): the depths themselves,
// and every interface within [first, last], the ends included, present twice
// (added where it is not a depth of the list): the upper member with the
// layer above, the lower with the layer below. layer_top[l] is the top of
// layer l (layer_top[0] = 0, increasing); lambda[l] and mu[l] its constants.
std::vector<store_node> store_nodes(const std::vector<double>& depths, const std::vector<double>& layer_top,
                                    const std::vector<double>& lambda, const std::vector<double>& mu);

// Reads a store file (docs/green-tables.md) whole into memory, with its
// checks: the dimensions and variables of the layout, both node lists
// increasing (equal depths only as an interface pair), the layer indices
// non-decreasing and consistent with the interfaces (each node in the layer
// that holds it, the upper member of a pair in the layer above), the
// constants elastic, the distance grid regular and increasing, finite
// values. io_error naming the file and what is wrong (with the node and its
// value). Notes (e.g. an unknown attribute) go to sink.
green_store read_green_store(const std::string& path, diagnostics_sink& sink);

// Writes a store held in memory to path (replaced whole), in the format of
// the store writer below. io_error when it cannot.
void write_green_store(const std::string& path, const green_store& s);

// Whether this build reads and writes stores (built with libnetcdf).
bool green_store_available();

} // namespace korva
