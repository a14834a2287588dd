#pragma once
// Green-function stores made in memory for the tests of the layered route at
// any depth: every observation node's layered tables from korva-grn's
// generator, and the remainder, "layered less the homogeneous half-space of
// the node's layer", formed here from the two generators (the layer stack's
// and the closed-form point source's) on the same grid. The store's own
// writer forms it in the wavenumber domain; formed here from independent
// code, it checks the route's use of it without sharing its computation.

#include <cmath>
#include <vector>

#include "generators/earth_model.hpp"
#include "generators/memory_runs.hpp"
#include "tables/green_store.hpp"

namespace korva::test {

// The store's layout holds every source node; the grid's rows come from one
// run, each upper member of an interface pair from a run of its own.
//
// An observation node: its depth and the layer whose limit it is (the upper
// member of an interface pair has the layer above).
struct test_node {
  double z;
  int layer;
};

// The store of model on the distances and source depths of grid (zs a plain
// regular list) at the nodes; with remainder, its remainder tables too.
inline green_store make_store(const earth_model& model, const green_header& grid, const std::vector<test_node>& nodes,
                              double accuracy = 0, bool remainder = true) {
  green_store s;
  s.model_name = model.name;
  for (std::size_t l = 1; l < model.layers.size(); ++l) s.interfaces.push_back(model.layers[l].top);
  // The source nodes: the grid's depths, and before a depth on an
  // interface its upper member, the limit from above (interfaces between
  // grid depths are not used here).
  const double dzs = (grid.zsmax - grid.zsmin) / (grid.nzs - 1);
  std::vector<int> row; // the grid row of each source node (-1: an upper member, from its own run)
  for (int j = 0; j < grid.nzs; ++j) {
    const double z = grid.zsmin + j * dzs;
    const int l = model.layer_at(z);
    if (l > 0 && model.layers[static_cast<size_t>(l)].top == z) {
      const medium a = model.layers[static_cast<size_t>(l - 1)].elastic;
      s.zs.push_back({z, l - 1, a.lambda, a.mu});
      row.push_back(-1 - j);
    }
    const medium m = model.layers[static_cast<size_t>(l)].elastic;
    s.zs.push_back({z, l, m.lambda, m.mu});
    row.push_back(j);
  }
  s.nr = grid.nr, s.rmin = grid.rmin, s.rmax = grid.rmax, s.dr = (grid.rmax - grid.rmin) / (grid.nr - 1);
  s.accuracy = accuracy;
  for (const test_node& n : nodes) {
    const medium m = model.layers[static_cast<size_t>(n.layer)].elastic;
    s.zrec.push_back({n.z, n.layer, m.lambda, m.mu});
  }
  s.full = zeroed_doubles(s.zrec.size() * s.node_stride());
  if (remainder) s.remainder = zeroed_doubles(s.zrec.size() * s.node_stride());
  for (int k = 0; k < s.nzrec(); ++k) {
    const test_node& n = nodes[static_cast<size_t>(k)];
    green_header h = grid;
    // The upper member of a pair: the limit from above, just above the interface.
    h.zrec0 = model.layer_at(n.z) == n.layer ? n.z : std::nextafter(n.z, 0.0);
    const prepared_tables full = stack_tables(model, h, {accuracy});
    green_header hh = h;
    hh.lambda = s.zrec[static_cast<size_t>(k)].lambda, hh.mu = s.zrec[static_cast<size_t>(k)].mu;
    const prepared_tables hs = halfspace_tables(hh);
    for (int js = 0; js < s.nzs(); ++js) {
      const int j =
          row[static_cast<size_t>(js)] >= 0 ? row[static_cast<size_t>(js)] : -1 - row[static_cast<size_t>(js)];
      prepared_tables above;
      if (row[static_cast<size_t>(js)] < 0) {
        // The source just above the interface, in the layer above.
        green_header ha = h;
        ha.zsmin = std::nextafter(grid.zsmin + j * dzs, 0.0), ha.nzs = 2, ha.zsmax = ha.zsmin + dzs;
        above = stack_tables(model, ha, {accuracy});
      }
      for (int i = 0; i < s.nr; ++i) {
        const double* f = row[static_cast<size_t>(js)] >= 0 ? full->at(i, j) : above->at(i, 0);
        const double* c = hs->at(i, j);
        std::copy_n(f, s.place, s.full_at(k, js, i));
        if (remainder && s.same_layer(k, js))
          for (int v = 0; v < s.place; ++v) s.remainder_at(k, js, i)[v] = f[v] - c[v];
      }
    }
  }
  return s;
}

inline earth_model two_layers(double h = 2000) {
  std::vector<earth_layer> l(2);
  l[0].top = 0, l[0].vp = 3000, l[0].vs = 1600, l[0].rho = 2200;
  l[1].top = h, l[1].vp = 5800, l[1].vs = 3350, l[1].rho = 2700;
  return make_earth_model("two layers", l);
}

} // namespace korva::test
