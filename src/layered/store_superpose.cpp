#include "layered/store_superpose.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/errors.hpp"
#include "layered/discretise.hpp"
#include "layered/point_weights.hpp"
#include "layered/store_depth.hpp"
#include "layered/superpose.hpp"
#include "model/station_set.hpp"
#include "okada/route.hpp"

namespace korva {

const green_tables& depth_tables::grid() const {
  for (const auto& layer : nodes)
    if (!layer.empty() && layer.front().full) return **layer.front().full;
  throw stop_error(" Error in store_superpose: the store has no observation depth");
}

namespace {

void append(point_sources& to, const point_sources& from) {
  for (std::size_t k = 0; k < from.size(); ++k)
    to.push_back(from.x[k], from.y[k], from.z[k], from.w[k], k < from.ex.size() ? from.ex[k] : 0);
}

// The point sources of one layer: those outside every interface cell, and
// those in each cell of that layer.
struct layer_split {
  point_sources regular;
  std::vector<point_sources> cells;
};
layer_split split_at_cells(const point_sources& ps, const std::vector<interface_cell>& cells, int layer) {
  layer_split s;
  s.cells.resize(cells.size());
  for (std::size_t k = 0; k < ps.size(); ++k) {
    point_sources* to = &s.regular;
    for (std::size_t c = 0; c < cells.size(); ++c)
      if (cells[c].layer == layer && ps.z[k] >= cells[c].top && ps.z[k] <= cells[c].bottom) to = &s.cells[c];
    to->push_back(ps.x[k], ps.y[k], ps.z[k], ps.w[k], k < ps.ex.size() ? ps.ex[k] : 0);
  }
  return s;
}

// Where each station takes its values from.
struct station_plan {
  int layer = 0;
  depth_weights w;
};

// A group of stations summed from one node's tables, with their weights.
struct node_group {
  std::vector<std::int64_t> station; // indices into st
  std::vector<double> weight;
  std::vector<double> x, y;
  bool reports = false; // the group whose warnings are passed on
  // When asked: the potency norms of the sources each station misses,
  // added at lost[station - first] by the reporting groups.
  std::vector<double>* lost = nullptr;
  std::int64_t first = 0;
};

// out(p) += w * v(i) over every component of the three fields.
void accumulate(const results_view& out, std::int64_t p, double w, const result_columns& v, std::int64_t i) {
  for (int c = 0; c < 3; ++c) out.disp(p, c) += w * v.view().disp(i, c);
  for (int c = 0; c < 6; ++c) out.strn(p, c) += w * v.view().strn(i, c);
  for (int c = 0; c < 2; ++c) out.tilt(p, c) += w * v.view().tilt(i, c);
}

// The point sources superposed from node tables of layer `layer`: in the sum
// every source from the layered tables; in the exact near field the layer's
// own parts from the remainder and everything else from the layered tables.
void sum_group(const prepared_tables& tables, const point_sources& ps, node_group& g, const results_view& out,
               diagnostics_sink& sink) {
  if (g.station.empty() || ps.size() == 0) return;
  const auto n = static_cast<std::int64_t>(g.station.size());
  result_columns v(n);
  const stations part = station_arrays(g.x.data(), g.y.data(), n);
  discard_sink quiet;
  diagnostics_sink& to = g.reports ? sink : static_cast<diagnostics_sink&>(quiet);
  if (g.reports && g.lost) {
    std::vector<double> share(static_cast<size_t>(n));
    superpose(tables, ps, part, 0, n, v.view(), to, nullptr, instruction_set::automatic,
              {share.data(), nullptr, false});
    double total = 0;
    for (std::size_t k = 0; k < ps.size(); ++k) total += potency_norm(ps.w[k], k < ps.ex.size() ? ps.ex[k] : 0);
    for (std::int64_t i = 0; i < n; ++i)
      (*g.lost)[static_cast<size_t>(g.station[static_cast<size_t>(i)] - g.first)] +=
          share[static_cast<size_t>(i)] * total;
  } else {
    superpose(tables, ps, part, 0, n, v.view(), to);
  }
  for (std::int64_t i = 0; i < n; ++i)
    accumulate(out, g.station[static_cast<size_t>(i)], g.weight[static_cast<size_t>(i)], v, i);
}

// The closed form of the parts in the station's layer, added at the
// stations' own depths; their edge band to edge.
void add_closed_form(const depth_tables& d, const store_sources& s, int layer, const std::vector<std::int64_t>& idx,
                     const stations& st, double zrec0, const results_view& out, diagnostics_sink& sink) {
  std::vector<rectangle> rects;
  for (const rectangle_part& p : s.parts)
    if (p.layer == layer) rects.push_back(p.r);
  if (rects.empty() || idx.empty()) return;
  const auto n = static_cast<std::int64_t>(idx.size());
  std::vector<double> x(idx.size()), y(idx.size()), z(idx.size());
  for (std::size_t i = 0; i < idx.size(); ++i) {
    x[i] = st.x[idx[i]];
    y[i] = st.y[idx[i]];
    z[i] = st.depth_of(idx[i], zrec0);
  }
  result_columns v(n);
  std::vector<unsigned char> edge(idx.size(), 0);
  results_view vv = v.view();
  vv.edge = edge.data();
  okada_route(rects, d.elastic[static_cast<size_t>(layer)], 0, station_arrays(x.data(), y.data(), z.data(), n), 0, n,
              vv, sink);
  for (std::int64_t i = 0; i < n; ++i) {
    accumulate(out, idx[static_cast<size_t>(i)], 1.0, v, i);
    if (out.edge && edge[static_cast<size_t>(i)]) out.edge[idx[static_cast<size_t>(i)]] = 1;
  }
}

// Two table steps of an interface of the station's layer: the station's own
// depth (the store's node step there), or a source of its layer within two
// depth steps of an interface and two distance steps of the station.
std::vector<std::uint32_t> near_interface(const depth_tables& d, const store_sources& s,
                                          const std::vector<station_plan>& plan, const stations& st, std::int64_t first,
                                          double zrec0) {
  const green_tables& g = d.grid();
  std::vector<std::uint32_t> flag(plan.size(), 0);
  const int layers = static_cast<int>(d.tops.size());
  auto bounds = [&](int l) {
    const double top = d.tops[static_cast<size_t>(l)];
    const double bottom = l + 1 < layers ? d.tops[static_cast<size_t>(l + 1)] : INFINITY;
    return std::pair{top, bottom};
  };
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const int l = plan[i].layer;
    const auto [top, bottom] = bounds(l);
    const auto& nodes = d.nodes[static_cast<size_t>(l)];
    double step = 0;
    for (std::size_t k = 1; k < nodes.size(); ++k) step = std::max(step, nodes[k].z - nodes[k - 1].z);
    const double z = st.depth_of(first + static_cast<std::int64_t>(i), zrec0);
    const bool below_surface_interface = l > 0 && z - top < 2 * step;
    if (below_surface_interface || bottom - z < 2 * step) flag[i] = flag_near_interface;
  }
  // Sources of a layer close to one of its interfaces (not the free surface).
  for (int l = 0; l < layers && l < static_cast<int>(s.part_sources.size()); ++l) {
    const auto [top, bottom] = bounds(l);
    const point_sources& ps = s.part_sources[static_cast<size_t>(l)];
    for (std::size_t k = 0; k < ps.size(); ++k) {
      const bool close = (l > 0 && ps.z[k] - top < 2 * g.dzs) || bottom - ps.z[k] < 2 * g.dzs;
      if (!close) continue;
      for (std::size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].layer != l || flag[i]) continue;
        const auto p = first + static_cast<std::int64_t>(i);
        if (std::hypot(st.x[p] - ps.x[k], st.y[p] - ps.y[k]) < 2 * g.dr) flag[i] = flag_near_interface;
      }
    }
  }
  return flag;
}

} // namespace

store_sources prepare_store_sources(const depth_tables& d, std::span<const rectangle> rects, point_sources points,
                                    near_field mode, diagnostics_sink& sink) {
  const green_tables& g = d.grid();
  store_sources s;
  s.rects.assign(rects.begin(), rects.end());
  s.cut = kordisc(rects, g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs, sink);
  s.points = std::move(points);
  if (mode == near_field::exact) {
    s.parts = cut_at_interfaces(rects, d.tops);
    s.part_sources.resize(d.tops.size());
    discard_sink quiet;
    for (std::size_t l = 0; l < d.tops.size(); ++l) {
      std::vector<rectangle> mine;
      for (const rectangle_part& p : s.parts)
        if (p.layer == static_cast<int>(l)) mine.push_back(p.r);
      if (!mine.empty()) s.part_sources[l] = kordisc(mine, g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs, quiet);
    }
  }
  return s;
}

void store_superpose(const depth_tables& d, const store_sources& s, near_field mode, double zrec0, const stations& st,
                     std::int64_t first, std::int64_t last, const results_view& out, const store_extras& extras,
                     diagnostics_sink& sink) {
  if (last <= first) return;
  const auto n = static_cast<std::size_t>(last - first);
  const int layers = static_cast<int>(d.tops.size());

  // Each station's layer and node weights.
  std::vector<station_plan> plan(n);
  std::vector<std::vector<double>> node_z(static_cast<size_t>(layers));
  for (int l = 0; l < layers; ++l)
    for (const observation_node& o : d.nodes[static_cast<size_t>(l)]) node_z[static_cast<size_t>(l)].push_back(o.z);
  for (std::size_t i = 0; i < n; ++i) {
    const auto p = first + static_cast<std::int64_t>(i);
    const double z = st.depth_of(p, zrec0);
    plan[i].layer = layer_of_depth(d.tops, z);
    try {
      plan[i].w = observation_weights(node_z[static_cast<size_t>(plan[i].layer)], z);
    } catch (const stop_error& x) {
      throw stop_error(" Error in store_superpose: station " + std::to_string(p + 1) + ": " + x.what());
    }
    if (mode == near_field::exact) {
      for (int k = 0; k < plan[i].w.count; ++k)
        if (!d.nodes[static_cast<size_t>(plan[i].layer)][static_cast<size_t>(plan[i].w.first + k)].remainder)
          throw stop_error(" Error in store_superpose: station " + std::to_string(p + 1) +
                           ": the exact near field needs the store's remainder tables, which its layer lacks");
    }
  }

  for (std::size_t i = 0; i < n; ++i) {
    const auto p = first + static_cast<std::int64_t>(i);
    for (int c = 0; c < 3; ++c) out.disp(p, c) = 0;
    for (int c = 0; c < 6; ++c) out.strn(p, c) = 0;
    for (int c = 0; c < 2; ++c) out.tilt(p, c) = 0;
    if (out.edge) out.edge[p] = 0;
  }

  // The share of the sources each station misses (store_extras::skipped),
  // over the potency of every source.
  std::vector<double> lost;
  if (extras.skipped || extras.flags) lost.assign(n, 0.0);
  double total = 0;
  for (const point_sources* ps : {&s.cut, &s.points})
    for (std::size_t k = 0; k < ps->size(); ++k) total += potency_norm(ps->w[k], k < ps->ex.size() ? ps->ex[k] : 0);

  // Each layer's point sources (exact near field): those in an interface
  // cell of their layer apart, for the cell's tables.
  std::vector<layer_split> split;
  if (mode == near_field::exact)
    for (const point_sources& ps : s.part_sources)
      split.push_back(split_at_cells(ps, d.cells, static_cast<int>(split.size())));

  // The stations of every node, the first node of each station reporting.
  for (int l = 0; l < layers; ++l) {
    const auto& nodes = d.nodes[static_cast<size_t>(l)];
    std::vector<node_group> first_of(nodes.size()), other(nodes.size());
    std::vector<std::int64_t> in_layer;
    for (std::size_t i = 0; i < n; ++i) {
      if (plan[i].layer != l) continue;
      const auto p = first + static_cast<std::int64_t>(i);
      in_layer.push_back(p);
      for (int k = 0; k < plan[i].w.count; ++k) {
        node_group& g = (k == 0 ? first_of : other)[static_cast<size_t>(plan[i].w.first + k)];
        g.station.push_back(p);
        g.weight.push_back(plan[i].w.weight[static_cast<size_t>(k)]);
        g.x.push_back(st.x[p]);
        g.y.push_back(st.y[p]);
      }
    }
    if (in_layer.empty()) continue;

    // The point sources each kind of table serves.
    point_sources from_full, from_remainder;
    std::vector<point_sources> full_cells(d.cells.size()), remainder_cells(d.cells.size());
    if (mode == near_field::sum) {
      from_full = s.cut;
      append(from_full, s.points);
    } else {
      for (int m = 0; m < static_cast<int>(split.size()); ++m) {
        const layer_split& part = split[static_cast<size_t>(m)];
        append(m == l ? from_remainder : from_full, part.regular);
        for (std::size_t c = 0; c < d.cells.size(); ++c)
          if (d.cells[c].layer == m) (m == l ? remainder_cells : full_cells)[c] = part.cells[c];
      }
      append(from_full, s.points);
    }
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      for (node_group* g : {&first_of[k], &other[k]}) {
        g->reports = g == &first_of[k];
        g->lost = lost.empty() ? nullptr : &lost;
        g->first = first;
        sum_group(*nodes[k].full, from_full, *g, out, sink);
        if (mode == near_field::sum) continue;
        // The remainder's pairs lie on the same grid: their warnings too
        // come from the first node only.
        sum_group(*nodes[k].remainder, from_remainder, *g, out, sink);
        for (std::size_t c = 0; c < d.cells.size(); ++c) {
          sum_group(*nodes[k].cell_full[c], full_cells[c], *g, out, sink);
          if (!remainder_cells[c].x.empty()) sum_group(*nodes[k].cell_remainder[c], remainder_cells[c], *g, out, sink);
        }
      }
    }
    if (mode == near_field::exact) add_closed_form(d, s, l, in_layer, st, zrec0, out, sink);
  }

  if (extras.elastic)
    for (std::size_t i = 0; i < n; ++i)
      extras.elastic[first + static_cast<std::int64_t>(i)] = d.elastic[static_cast<size_t>(plan[i].layer)];
  if (extras.flags) {
    const std::vector<std::uint32_t> f = near_interface(d, s, plan, st, first, zrec0);
    for (std::size_t i = 0; i < n; ++i)
      extras.flags[first + static_cast<std::int64_t>(i)] |= f[i] | (lost[i] > 0 ? flag_partial : 0u);
  }
  if (extras.skipped)
    for (std::size_t i = 0; i < n; ++i)
      extras.skipped[first + static_cast<std::int64_t>(i)] = total > 0 ? std::min(1.0, lost[i] / total) : 0;
}

} // namespace korva
