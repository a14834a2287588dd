#include "layered/store_tables.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/errors.hpp"

namespace korva {

namespace {

// The regular grid of source depths: for each grid depth the store's node of
// the layered tables (the lower member at an interface) and, per layer, of
// the remainder (the member of that layer where there are two).
struct source_grid {
  std::vector<double> z;
  std::vector<int> lower;              // node index of each grid depth
  std::vector<std::vector<int>> pairs; // pairs[g]: every node index at grid depth g
};

[[noreturn]] void refuse(const char* what, double v) {
  char text[200];
  std::snprintf(text, sizeof text, " Error in the store's tables: %s (%.9g m)", what, v);
  throw stop_error(text);
}

source_grid regular_source_grid(const green_store& s) {
  source_grid g;
  const int n = s.nzs();
  for (int j = 0; j < n;) {
    int k = j + 1;
    while (k < n && s.zs[static_cast<size_t>(k)].z == s.zs[static_cast<size_t>(j)].z) ++k;
    std::vector<int> members;
    for (int m = j; m < k; ++m) members.push_back(m);
    g.z.push_back(s.zs[static_cast<size_t>(j)].z);
    g.lower.push_back(k - 1);
    g.pairs.push_back(members);
    j = k;
  }
  // An interface added between grid depths breaks the regular steps: leave
  // it out where the rest is regular.
  auto regular = [](const std::vector<double>& z) {
    if (z.size() < 2) return false;
    const double step = (z.back() - z.front()) / static_cast<double>(z.size() - 1);
    for (std::size_t i = 0; i < z.size(); ++i)
      if (std::abs(z[i] - (z.front() + static_cast<double>(i) * step)) > 1e-9 * std::max(1.0, std::abs(z.back())))
        return false;
    return true;
  };
  if (regular(g.z)) return g;
  // An interface between grid depths splits a step: its pair lies less than
  // one step (the largest between neighbours) past the grid depth before it.
  double step = 0;
  for (std::size_t i = 1; i < g.z.size(); ++i) step = std::max(step, g.z[i] - g.z[i - 1]);
  source_grid kept;
  for (std::size_t i = 0; i < g.z.size(); ++i) {
    if (g.pairs[i].size() > 1 && !kept.z.empty() && g.z[i] - kept.z.back() < step * (1 - 1e-9)) continue;
    kept.z.push_back(g.z[i]);
    kept.lower.push_back(g.lower[i]);
    kept.pairs.push_back(g.pairs[i]);
  }
  if (!regular(kept.z)) refuse("the source depths are not a regular grid besides the interfaces, from", g.z.front());
  return kept;
}

// The cells next to the interface pairs of the source nodes: the pair's
// upper member with the node above it, its lower member with the node below,
// each where both lie in one layer; first and second are their node indices.
struct cell_nodes {
  interface_cell cell;
  int first, second;
};
std::vector<cell_nodes> interface_cells(const green_store& s) {
  std::vector<cell_nodes> cells;
  const int n = s.nzs();
  for (int a = 0; a + 1 < n; ++a) {
    const store_node &up = s.zs[static_cast<size_t>(a)], &down = s.zs[static_cast<size_t>(a + 1)];
    if (up.z != down.z || up.layer == down.layer) continue;
    if (a > 0 && s.zs[static_cast<size_t>(a - 1)].layer == up.layer && s.zs[static_cast<size_t>(a - 1)].z < up.z)
      cells.push_back({{s.zs[static_cast<size_t>(a - 1)].z, up.z, up.layer}, a - 1, a});
    if (a + 2 < n && s.zs[static_cast<size_t>(a + 2)].layer == down.layer &&
        s.zs[static_cast<size_t>(a + 2)].z > down.z)
      cells.push_back({{down.z, s.zs[static_cast<size_t>(a + 2)].z, down.layer}, a + 1, a + 2});
  }
  return cells;
}

// Tables of observation node k on the two source nodes of a cell, from the
// store's values (full or remainder).
prepared_tables cell_tables(const green_store& s, int k, const cell_nodes& c, bool remainder) {
  const store_node& o = s.zrec[static_cast<size_t>(k)];
  green_tables g;
  g.grid.nr = s.nr, g.grid.rmin = s.rmin, g.grid.rmax = s.rmax;
  g.grid.nzs = 2, g.grid.zsmin = c.cell.top, g.grid.zsmax = c.cell.bottom;
  g.grid.zrec0 = o.z, g.grid.lambda = o.lambda, g.grid.mu = o.mu;
  g.dr = (s.rmax - s.rmin) / (s.nr - 1);
  g.dzs = c.cell.bottom - c.cell.top;
  g.nrp = s.nr + 2, g.nzp = 4, g.place = s.place;
  g.value = zeroed_doubles(static_cast<size_t>(g.nrp) * 4 * static_cast<size_t>(g.place));
  for (int j = 0; j < 2; ++j) {
    const int node = j == 0 ? c.first : c.second;
    std::copy_n(remainder ? s.remainder_at(k, node, 0) : s.full_at(k, node, 0), s.row_stride(), g.at(0, j));
  }
  if (!remainder) substitute_zero_distance(g);
  const table_shape shape{g.grid, g.dr, g.dzs, g.nrp, g.nzp, g.place};
  return prepared_tables::shared(shape, std::move(g.value));
}

} // namespace

store_tables::store_tables(const green_store& s) {
  if (s.nzrec() == 0) throw stop_error(" Error in the store's tables: the store has no observation depth");
  const source_grid sg = regular_source_grid(s);
  const int nzs = static_cast<int>(sg.z.size());
  header_.nr = s.nr;
  header_.rmin = s.rmin;
  header_.rmax = s.rmax;
  header_.nzs = nzs;
  header_.zsmin = sg.z.front();
  header_.zsmax = sg.z.back();

  // The layers: the surface and the store's interfaces, with the constants
  // of the nodes that lie in each.
  depths_.tops.push_back(0);
  for (double d : s.interfaces) depths_.tops.push_back(d);
  const std::size_t layers = depths_.tops.size();
  depths_.elastic.assign(layers, medium{});
  depths_.nodes.assign(layers, {});
  for (const store_node& n : s.zs)
    if (static_cast<std::size_t>(n.layer) < layers) depths_.elastic[static_cast<size_t>(n.layer)] = {n.lambda, n.mu};
  for (const store_node& n : s.zrec)
    if (static_cast<std::size_t>(n.layer) < layers) depths_.elastic[static_cast<size_t>(n.layer)] = {n.lambda, n.mu};

  table_shape shape;
  shape.grid = header_;
  shape.dr = (s.rmax - s.rmin) / (s.nr - 1);
  shape.dzs = (header_.zsmax - header_.zsmin) / (nzs - 1);
  shape.nrp = s.nr + 2;
  shape.nzp = nzs + 2;
  shape.place = s.place;
  const std::size_t values =
      static_cast<std::size_t>(shape.nrp) * static_cast<std::size_t>(shape.nzp) * static_cast<std::size_t>(shape.place);
  const std::size_t row = s.row_stride();
  // The constants of each grid depth's row (its lower member at an
  // interface), so that the sum never interpolates a source's response
  // across an interface (layered/superpose.hpp).
  source_constants constants;
  for (int j = 0; j < nzs; ++j) {
    const store_node& z = s.zs[static_cast<size_t>(sg.lower[static_cast<size_t>(j)])];
    constants.zs.push_back(z.z);
    constants.lambda.push_back(z.lambda);
    constants.mu.push_back(z.mu);
  }
  for (int k = 0; k < s.nzrec(); ++k) {
    const store_node& o = s.zrec[static_cast<size_t>(k)];
    shape.grid.zrec0 = o.z;
    shape.grid.lambda = o.lambda;
    shape.grid.mu = o.mu;
    green_tables g;
    g.grid = shape.grid;
    g.dr = shape.dr;
    g.dzs = shape.dzs;
    g.nrp = shape.nrp;
    g.nzp = shape.nzp;
    g.place = shape.place;
    g.value = zeroed_doubles(values);
    zeroed_doubles rem(values);
    for (int j = 0; j < nzs; ++j) {
      const int lower = sg.lower[static_cast<size_t>(j)];
      int mine = lower;
      for (int m : sg.pairs[static_cast<size_t>(j)])
        if (s.zs[static_cast<size_t>(m)].layer == o.layer) mine = m;
      std::copy_n(s.full_at(k, lower, 0), row, g.at(0, j));
      if (!s.remainder.empty())
        std::copy_n(s.remainder_at(k, mine, 0), row, rem.data() + static_cast<size_t>(j) * g.depth_stride());
    }
    substitute_zero_distance(g);
    full_.push_back(prepared_tables::shared(shape, std::move(g.value), constants));
    remainder_.push_back(s.remainder.empty() ? prepared_tables{} : prepared_tables::shared(shape, std::move(rem)));
  }
  const std::vector<cell_nodes> cells = interface_cells(s);
  for (const cell_nodes& c : cells) depths_.cells.push_back(c.cell);
  cell_full_.resize(static_cast<size_t>(s.nzrec()));
  cell_remainder_.resize(static_cast<size_t>(s.nzrec()));
  for (int k = 0; k < s.nzrec(); ++k)
    for (const cell_nodes& c : cells) {
      cell_full_[static_cast<size_t>(k)].push_back(cell_tables(s, k, c, false));
      if (!s.remainder.empty()) cell_remainder_[static_cast<size_t>(k)].push_back(cell_tables(s, k, c, true));
    }
  for (int k = 0; k < s.nzrec(); ++k) {
    const store_node& o = s.zrec[static_cast<size_t>(k)];
    if (static_cast<std::size_t>(o.layer) >= layers) refuse("an observation node lies below the last layer", o.z);
    observation_node node{o.z,
                          &full_[static_cast<size_t>(k)],
                          s.remainder.empty() ? nullptr : &remainder_[static_cast<size_t>(k)],
                          {},
                          {}};
    for (const prepared_tables& t : cell_full_[static_cast<size_t>(k)]) node.cell_full.push_back(&t);
    for (const prepared_tables& t : cell_remainder_[static_cast<size_t>(k)]) node.cell_remainder.push_back(&t);
    depths_.nodes[static_cast<size_t>(o.layer)].push_back(std::move(node));
  }
}

} // namespace korva
