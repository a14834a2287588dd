#include "layered/superpose.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include <omp.h>

#include "base/errors.hpp"
#include "base/parallel.hpp"
#include "layered/point_weights.hpp"

namespace korva {

namespace {

// The depth weights of a source in a cell across which the moduli jump (the
// tables' source constants differ between its two depths j and j + 1).
//
// Why: by reciprocity a component of the response to a moment tensor M at
// xi is M_pq d/dxi_q of the displacement u_p at xi due to a unit force at the
// observation point. That field is continuous across an interface, and so
// are its horizontal derivatives and its tractions on horizontal planes;
// the vertical derivatives are not. Per unit potency (M = mu_s W for the
// deviatoric weights, M = Ks I w6 for the explosion):
//   strike-slip (Wxy, Wxx - Wyy): mu_s times horizontal derivatives, so the
//     columns divided by mu_s are continuous;
//   dip-slip (Wxz, Wyz): mu_s (du_x/dz + du_z/dx) is the traction s_xz of
//     the force's field: continuous as it stands;
//   clvd (Wzz = 1, Wxx = Wyy = -1/2) and explosion: with H = du_x/dx + du_y/dy
//     (continuous) and s = s_zz = lambda H + (lambda + 2 mu) du_z/dz
//     (continuous), the clvd column is C = mu (s/(lambda + 2 mu) - H
//     (lambda/(lambda + 2 mu) + 1/2)) and the explosion column
//     E = Ks (s/(lambda + 2 mu) + 2 mu H/(lambda + 2 mu)), each with the
//     moduli of the side it is taken on; so at each depth
//     H = (E/Ks - C/mu)/(3/2),  s = (lambda + 2 mu) E/Ks - 2 mu H,
//     which are interpolated and turned back into C and E with the source's
//     moduli. Without the explosion table C alone does not give H and s: the
//     clvd columns are then extrapolated from the depths of the source's own
//     layer above j: through three (third order, as the step of a source
//     just above the interface is nearly a whole cell), through two, or
//     interpolated as before where the layer holds j alone.
// The source is taken in the layer of depth j: the generators give a depth
// on an interface to the layer below, so tables with a depth on every
// interface (as korva-grn's are best made) place each interface exactly at
// the deeper end of its cell.
struct jump_weights {
  double ss[2], ds[2];               // depths j, j + 1
  double cc[2], ce[2], ec[2], ee[2]; // C_s = cc C + ce E, E_s = ec C + ee E at depths j, j + 1
  double cl[3] = {};                 // clvd without the explosion table: depths j + cl_shift, ...
  int cl_shift = 0;                  // -2, -1: extrapolated from the source's layer above j
};

jump_weights jump_weights_of(const source_constants& c, int j, double b) {
  const auto node = [&](int n) { return medium{c.lambda[static_cast<size_t>(n)], c.mu[static_cast<size_t>(n)]}; };
  const medium s = node(j), m1 = node(j + 1);
  jump_weights jw;
  const double w[2] = {1 - b, b};
  jw.ss[0] = w[0];
  jw.ss[1] = w[1] * s.mu / m1.mu;
  jw.ds[0] = w[0];
  jw.ds[1] = w[1];
  const double ms = s.lambda + 2 * s.mu, ks = bulk_modulus(s);
  const double c_s = s.mu / ms, c_h = -s.mu * (s.lambda / ms + 0.5); // C_s = c_s s + c_h H
  const double e_s = ks / ms, e_h = ks * 2 * s.mu / ms;              // E_s = e_s s + e_h H
  for (int n = 0; n < 2; ++n) {
    const medium m = node(j + n);
    const double k = bulk_modulus(m);
    const double h_e = 1 / (1.5 * k), h_c = -1 / (1.5 * m.mu);                            // H = h_c C + h_e E
    const double s_e = (m.lambda + 2 * m.mu) / k - 2 * m.mu * h_e, s_c = -2 * m.mu * h_c; // s = s_c C + s_e E
    jw.cc[n] = w[n] * (c_s * s_c + c_h * h_c);
    jw.ce[n] = w[n] * (c_s * s_e + c_h * h_e);
    jw.ec[n] = w[n] * (e_s * s_c + e_h * h_c);
    jw.ee[n] = w[n] * (e_s * s_e + e_h * h_e);
  }
  // The depths above j in the source's layer: the clvd columns extrapolated
  // through three of them (third order), through two, or interpolated as
  // before where the layer holds j alone.
  int above = 0;
  while (above < 2 && j - above >= 1 && c.mu[static_cast<size_t>(j - above - 1)] == s.mu &&
         c.lambda[static_cast<size_t>(j - above - 1)] == s.lambda)
    ++above;
  jw.cl_shift = -above;
  if (above == 2) { // Lagrange through depths j - 2, j - 1, j at j + b
    jw.cl[0] = b * (b + 1) / 2;
    jw.cl[1] = -b * (b + 2);
    jw.cl[2] = (b + 1) * (b + 2) / 2;
  } else if (above == 1) {
    jw.cl[0] = -b;
    jw.cl[1] = 1 + b;
  } else {
    jw.cl[0] = w[0];
    jw.cl[1] = w[1];
  }
  return jw;
}

// What does not depend on the observation point, worked out once per source:
// its depth cell and the weights.
struct alignas(64) source_cell {
  double b, one_minus_b; // depth fraction within the cell
  size_t row;            // offset of the cell's upper depth in the tables
  double w[5];
  double ex;                // explosion weight
  double norm;              // potency norm, for the share skipped
  const jump_weights* jump; // the cell's moduli jump: its weights; null otherwise
  bool in_depth;            // within the depth grid
  bool near_plane;          // the singular-pair rule applies within one distance step
  diag depth;               // too_shallow or too_deep when not
};

// The cell of source k; a source in a cell whose moduli jump gets its
// weights in jumps (kept by the caller for the sums; a deque, whose elements
// stay where they are as it grows).
source_cell prepare(const green_tables& g, const point_sources& ps, std::size_t k, bool singular_pairs,
                    std::deque<jump_weights>* jumps = nullptr) {
  source_cell s{};
  std::copy_n(ps.w[k].begin(), 5, s.w);
  s.ex = k < ps.ex.size() ? ps.ex[k] : 0;
  s.norm = potency_norm(ps.w[k], s.ex);
  const double z = ps.z[k];
  s.in_depth = false;
  s.near_plane = singular_pairs && std::abs(z - g.grid.zrec0) < g.dzs;
  if (z < g.grid.zsmin) {
    s.depth = diag::too_shallow;
  } else if (z > g.grid.zsmax) {
    s.depth = diag::too_deep;
  } else {
    s.in_depth = true;
    // The quotient is not negative here: truncation is the floor.
    const int n = static_cast<int>((z - g.grid.zsmin) / g.dzs);
    s.b = (z - (g.grid.zsmin + n * g.dzs)) / g.dzs;
    s.one_minus_b = 1 - s.b;
    s.row = static_cast<size_t>(n) * g.depth_stride();
    const source_constants& c = g.sources;
    if (jumps && !c.empty() && s.b > 0 && n + 1 < static_cast<int>(c.zs.size())) {
      const auto j = static_cast<size_t>(n);
      if (c.mu[j] != c.mu[j + 1] || c.lambda[j] != c.lambda[j + 1]) {
        jumps->push_back(jump_weights_of(c, n, s.b));
        s.jump = &jumps->back();
      }
    }
  }
  return s;
}

// The values at distance cell (i, a) of a source in a cell whose moduli jump
// (jump_weights above), into v.
template <int P>
void interpolate_across(const green_tables& g, const source_cell& src, int i, double a, double* v) {
  using namespace offsets;
  const jump_weights& jw = *src.jump;
  const auto stride = static_cast<std::ptrdiff_t>(g.depth_stride());
  const double* base = g.value.data() + src.row + static_cast<size_t>(i) * P;
  const auto at = [&](int shift, int m) {
    const double* p = base + shift * stride;
    return (1 - a) * p[m] + a * p[P + m];
  };
  for (int m = 0; m < P; ++m) v[m] = 0;
  const auto two = [&](const double* w, int shift, int m) { return w[0] * at(shift, m) + w[1] * at(shift + 1, m); };
  for (int m = 0; m < f_columns; ++m) {
    v[ss_f + m] = two(jw.ss, 0, ss_f + m);
    v[ds_f + m] = two(jw.ds, 0, ds_f + m);
  }
  for (int m = 0; m < g_columns; ++m) {
    v[ss_g + m] = two(jw.ss, 0, ss_g + m);
    v[ds_g + m] = two(jw.ds, 0, ds_g + m);
  }
  for (int m = 0; m < f_columns; ++m) {
    if constexpr (P == explosion_place_size) {
      double cs = 0, es = 0;
      for (int n = 0; n < 2; ++n) {
        const double cn = at(n, cl_f + m), en = at(n, ex_f + m);
        cs += jw.cc[n] * cn + jw.ce[n] * en;
        es += jw.ec[n] * cn + jw.ee[n] * en;
      }
      v[cl_f + m] = cs;
      v[ex_f + m] = es;
    } else {
      v[cl_f + m] = two(jw.cl, jw.cl_shift, cl_f + m) + (jw.cl_shift == -2 ? jw.cl[2] * at(0, cl_f + m) : 0.0);
    }
  }
}

// Sums of one observation point.
struct point_sum {
  double ux = 0, uy = 0, uz = 0;
  double exx = 0, eyy = 0, ezz = 0, exy = 0, eyz = 0, ezx = 0;
  double gx = 0, gy = 0; // d(uz)/dx, d(uz)/dy
};

// Where a batch of pairs of one observation point stands: distance r, the
// azimuth (c, s) = (cos, sin) of the point seen from the source, and the
// distance cell i with its fraction a. Worked out for a batch at a time, so
// that these short independent sums run side by side instead of waiting on
// each other pair by pair.
constexpr int batch = 64;
struct pair_batch {
  double r[batch], c[batch], s[batch], a[batch];
  int i[batch];
};

[[gnu::always_inline]] inline void locate(const green_tables& g, double xr, double yr, const double* x, const double* y,
                                          pair_batch& b) {
  const double rmin = g.grid.rmin, dr = g.dr, last = g.grid.nr;
  for (int m = 0; m < batch; ++m) {
    const double dx = xr - x[m], dy = yr - y[m];
    const double r = std::sqrt(dx * dx + dy * dy);
    // The azimuth is 0 straight above the source.
    const double d = r > 0 ? r : 1;
    b.r[m] = r;
    b.c[m] = r > 0 ? dx / d : 1;
    b.s[m] = r > 0 ? dy / d : 0;
    // Closer than the first distance takes the first distance's values, not
    // an extrapolation. Beyond the grid the cell is not used; the bound only
    // keeps the conversion defined.
    const int i = r > rmin ? static_cast<int>(std::min((r - rmin) / dr, last)) : 0;
    b.i[m] = i;
    b.a[m] = r > rmin ? (r - (rmin + i * dr)) / dr : 0;
  }
}

// The contribution of source src at distance r, azimuth (c, s) and distance
// cell (i, a), from places of P doubles: place_size (three tables) or
// explosion_place_size (four), each compiled on its own so that three tables
// cost what they always did.
template <int P>
[[gnu::always_inline]] inline void add_source(const green_tables& g, const source_cell& src, double r, double c,
                                              double s, int i, double a, point_sum& acc) {
  using namespace offsets;
  const double* p00 = g.value.data() + src.row + static_cast<size_t>(i) * P;
  const double* p10 = p00 + P;
  const double* p01 = p00 + g.depth_stride();
  const double* p11 = p01 + P;
  const double w00 = (1 - a) * src.one_minus_b, w01 = (1 - a) * src.b;
  const double w10 = a * src.one_minus_b, w11 = a * src.b;
  double v[P];
  if (src.jump) [[unlikely]]
    interpolate_across<P>(g, src, i, a, v);
  else
    for (int m = 0; m < P; ++m) v[m] = w00 * p00[m] + w01 * p01[m] + w10 * p10[m] + w11 * p11[m];

  // Azimuthal factors: order 2 for the strike-slip source, order 1 for the
  // dip-slip source, axially symmetric clvd. The weights are the potency
  // tensor's xy, xz, zz, (xx - yy)/2 and yz; due north of the source (t = 0)
  // gds = -w5, so the dip-slip G columns are the response to yz = -1.
  const double c2 = c * c - s * s, s2 = 2 * s * c;
  const double* w = src.w;
  const double fss = w[3] * c2 + w[0] * s2, gss = w[0] * c2 - w[3] * s2;
  const double fds = w[1] * c + w[4] * s, gds = w[1] * s - w[4] * c;
  const double fcl = w[2];
  double f[f_columns];
  for (int m = 0; m < f_columns; ++m) f[m] = v[ss_f + m] * fss + v[ds_f + m] * fds + v[cl_f + m] * fcl;
  if constexpr (P == explosion_place_size) {
    // The explosion is axially symmetric: its F columns weighted with w6.
    const double fex = src.ex;
    for (int m = 0; m < f_columns; ++m) f[m] += v[ex_f + m] * fex;
  }
  double t[g_columns];
  for (int m = 0; m < g_columns; ++m) t[m] = v[ss_g + m] * gss + v[ds_g + m] * gds;
  const double uz = f[offsets::uz], ur = f[offsets::ur], ezz = f[offsets::ezz], err = f[offsets::err];
  const double ett = f[offsets::ett], ezr = f[offsets::ezr], uzr = f[offsets::uzr];
  const double ut = t[offsets::ut], ert = t[offsets::ert], ezt = t[offsets::ezt];
  // (1/r) d(Uz)/d(theta). Straight above the source uz/r has the limit
  // d(uz)/dr, taken from the radial-derivative columns.
  const double uzt = r > 0 ? (2 * v[ss_f + offsets::uz] * gss - v[ds_f + offsets::uz] * gds) / r
                           : 2 * v[ss_f + offsets::uzr] * gss - v[ds_f + offsets::uzr] * gds;

  acc.ux += ur * c - ut * s;
  acc.uy += ur * s + ut * c;
  acc.uz += uz;
  acc.exx += err * (c * c) + ett * (s * s) - ert * s2;
  acc.eyy += err * (s * s) + ett * (c * c) + ert * s2;
  acc.ezz += ezz;
  acc.exy += 0.5 * (err - ett) * s2 + ert * c2;
  acc.eyz += ezr * s + ezt * c;
  acc.ezx += ezr * c - ezt * s;
  acc.gx += uzr * c - uzt * s;
  acc.gy += uzr * s + uzt * c;
}

// x and y of the sources, padded to whole batches.
struct source_xy {
  std::vector<double> x, y;
};

// Where a block of stations writes its results, and what it adds beside
// them when asked.
struct block_io {
  const stations& st;
  const results_view& out;
  const superpose_extras& extras;
  double total_norm; // of every source: the denominator of the share skipped
};

template <int P>
[[gnu::always_inline]] inline void sum_point(const green_tables& g, const std::vector<source_cell>& sources,
                                             const source_xy& xy, const block_io& io, std::int64_t p,
                                             diagnostic_log& log) {
  const double xr = io.st.x[p], yr = io.st.y[p];
  const double rmax = g.grid.rmax, dr = g.dr;
  const int nps = static_cast<int>(sources.size());
  point_sum acc;
  pair_batch b;
  double lost = 0; // potency norms of the sources skipped
  bool skipped = false, near = false;
  for (int k0 = 0; k0 < nps; k0 += batch) {
    locate(g, xr, yr, xy.x.data() + k0, xy.y.data() + k0, b);
    const int n = std::min(batch, nps - k0);
    for (int m = 0; m < n; ++m) {
      const source_cell& src = sources[static_cast<size_t>(k0 + m)];
      if (b.r[m] > rmax) {
        log.add(diag::too_far);
        lost += src.norm;
        skipped = true;
        continue;
      }
      if (!src.in_depth) {
        log.add(src.depth);
        lost += src.norm;
        skipped = true;
        continue;
      }
      if (src.near_plane && b.r[m] < dr) [[unlikely]] {
        near = true;
        add_source<P>(g, src, b.r[m], b.c[m], b.s[m], 0, 0.0, acc);
        continue;
      }
      add_source<P>(g, src, b.r[m], b.c[m], b.s[m], b.i[m], b.a[m], acc);
    }
  }
  if (io.extras.skipped) io.extras.skipped[p] = skipped && io.total_norm > 0 ? lost / io.total_norm : 0;
  if (io.extras.flags) io.extras.flags[p] |= (skipped ? flag_partial : 0u) | (near ? flag_near_source : 0u);
  const results_view& out = io.out;
  out.disp(p, 0) = acc.ux;
  out.disp(p, 1) = acc.uy;
  out.disp(p, 2) = acc.uz;
  out.strn(p, 0) = acc.exx;
  out.strn(p, 1) = acc.eyy;
  out.strn(p, 2) = acc.ezz;
  out.strn(p, 3) = acc.exy;
  out.strn(p, 4) = acc.eyz;
  out.strn(p, 5) = acc.ezx;
  // 2 ezx = dux/dz + duz/dx and 2 eyz = duy/dz + duz/dy.
  out.tilt(p, 0) = 2 * acc.ezx - acc.gx;
  out.tilt(p, 1) = 2 * acc.eyz - acc.gy;
}

// The same code for two instruction sets: the baseline of every x86-64 and,
// where the processor has it, AVX2 with twice the vector width. Both round
// every operation the same way (no contraction into fused multiply-adds,
// correctly rounded square roots and quotients), so the results are the same
// to the bit.
using block_sum = void (*)(const green_tables&, const std::vector<source_cell>&, const source_xy&, const block_io&,
                           std::int64_t, std::int64_t, diagnostic_log&);

template <int P>
void sum_block_baseline(const green_tables& g, const std::vector<source_cell>& sources, const source_xy& xy,
                        const block_io& io, std::int64_t first, std::int64_t last, diagnostic_log& log) {
  for (std::int64_t p = first; p < last; ++p) sum_point<P>(g, sources, xy, io, p, log);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <int P>
__attribute__((target("avx2"))) void sum_block_avx2(const green_tables& g, const std::vector<source_cell>& sources,
                                                    const source_xy& xy, const block_io& io, std::int64_t first,
                                                    std::int64_t last, diagnostic_log& log) {
  for (std::int64_t p = first; p < last; ++p) sum_point<P>(g, sources, xy, io, p, log);
}
#endif

template <int P>
block_sum choose_for(instruction_set set) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (set == instruction_set::automatic && __builtin_cpu_supports("avx2")) return sum_block_avx2<P>;
#else
  (void)set;
#endif
  return sum_block_baseline<P>;
}

block_sum choose(instruction_set set, const green_tables& g) {
  return g.has_explosion() ? choose_for<explosion_place_size>(set) : choose_for<place_size>(set);
}

// A source with an explosion weight needs the explosion table: refused
// before anything is summed rather than summed without its isotropic part.
void check_explosion(const green_tables& g, const point_sources& ps) {
  if (g.has_explosion()) return;
  for (std::size_t k = 0; k < ps.ex.size(); ++k)
    if (ps.ex[k] != 0) {
      char text[200];
      std::snprintf(text, sizeof text,
                    " Error in superpose: point source %zu has a volume change (explosion weight %.6g m^3), and "
                    "the tables have no explosion table!",
                    k + 1, ps.ex[k]);
      throw stop_error(text);
    }
}

// The shared superposition of displacements: up to three sets of weights on
// one set of places.
constexpr int most_sets = 3;

// One source's weights in every set: its five moment-tensor weights and its
// explosion weight, set after set.
struct set_weights {
  double w[most_sets][6];
};

// Displacement sums of one observation point, per set.
template <int K>
struct displacement_sums {
  double u[K][3] = {};
};

// The displacement part of add_source for every set: the same operations in
// the same order on the columns the displacements need (uz and ur of the F
// groups, ut of the G groups), so that each set's sums are those of
// add_source to the bit. The lookup and the interpolation are made once.
template <int P, int K>
[[gnu::always_inline]] inline void add_displacements(const green_tables& g, const source_cell& src,
                                                     const set_weights& sw, double c, double s, int i, double a,
                                                     displacement_sums<K>& acc) {
  using namespace offsets;
  const double* p00 = g.value.data() + src.row + static_cast<size_t>(i) * P;
  const double* p10 = p00 + P;
  const double* p01 = p00 + g.depth_stride();
  const double* p11 = p01 + P;
  const double w00 = (1 - a) * src.one_minus_b, w01 = (1 - a) * src.b;
  const double w10 = a * src.one_minus_b, w11 = a * src.b;
  double across[P] = {};
  if (src.jump) [[unlikely]]
    interpolate_across<P>(g, src, i, a, across);
  auto at = [&](int m) { return src.jump ? across[m] : w00 * p00[m] + w01 * p01[m] + w10 * p10[m] + w11 * p11[m]; };
  const double ss_uz = at(ss_f + uz), ss_ur = at(ss_f + ur), ds_uz = at(ds_f + uz), ds_ur = at(ds_f + ur);
  const double cl_uz = at(cl_f + uz), cl_ur = at(cl_f + ur), ss_ut = at(ss_g + ut), ds_ut = at(ds_g + ut);
  double ex_uz = 0, ex_ur = 0;
  if constexpr (P == explosion_place_size) ex_uz = at(ex_f + uz), ex_ur = at(ex_f + ur);
  const double c2 = c * c - s * s, s2 = 2 * s * c;
  for (int k = 0; k < K; ++k) {
    const double* w = sw.w[k];
    const double fss = w[3] * c2 + w[0] * s2, gss = w[0] * c2 - w[3] * s2;
    const double fds = w[1] * c + w[4] * s, gds = w[1] * s - w[4] * c;
    const double fcl = w[2];
    double fz = ss_uz * fss + ds_uz * fds + cl_uz * fcl;
    double fr = ss_ur * fss + ds_ur * fds + cl_ur * fcl;
    if constexpr (P == explosion_place_size) {
      const double fex = w[5];
      fz += ex_uz * fex;
      fr += ex_ur * fex;
    }
    const double ft = ss_ut * gss + ds_ut * gds;
    acc.u[k][0] += fr * c - ft * s;
    acc.u[k][1] += fr * s + ft * c;
    acc.u[k][2] += fz;
  }
}

// What the shared sums read: the places of the sources, their depth cells,
// every set's weights, and where each set's displacements go.
struct shared_io {
  const green_tables& g;
  std::deque<jump_weights> jumps; // what the cells of sources in a jump cell point to
  std::vector<source_cell> cells;
  std::vector<set_weights> weights;
  source_xy xy;
  std::span<const field<3>> out;
};

// One group made ready: its depth cells, its sets' weights side by side and
// its places padded to whole batches.
shared_io prepare_group(const green_tables& g, const displacement_group& group) {
  const std::span<const point_sources> sets = group.sets;
  if (sets.empty() || sets.size() > static_cast<std::size_t>(most_sets) || group.out.size() != sets.size())
    throw stop_error(" Error in superpose: a group of shared displacements holds one to three sets of point "
                     "sources, each with its output");
  const point_sources& places = sets[0];
  for (const point_sources& ps : sets) {
    if (ps.x != places.x || ps.y != places.y || ps.z != places.z)
      throw stop_error(" Error in superpose: the point sources of a group of shared displacements lie at "
                       "different places");
    check_explosion(g, ps);
  }
  shared_io io{g, {}, std::vector<source_cell>(places.size()), std::vector<set_weights>(places.size()), {}, group.out};
  for (std::size_t k = 0; k < places.size(); ++k) {
    io.cells[k] = prepare(g, places, k, false, &io.jumps);
    for (std::size_t s = 0; s < sets.size(); ++s) {
      std::copy_n(sets[s].w[k].begin(), 5, io.weights[k].w[s]);
      io.weights[k].w[s][5] = k < sets[s].ex.size() ? sets[s].ex[k] : 0;
    }
  }
  const size_t padded = (places.size() + batch - 1) / batch * batch;
  io.xy.x.assign(padded, 0.0);
  io.xy.y.assign(padded, 0.0);
  std::copy(places.x.begin(), places.x.end(), io.xy.x.begin());
  std::copy(places.y.begin(), places.y.end(), io.xy.y.begin());
  return io;
}

template <int P, int K>
[[gnu::always_inline]] inline void sum_point_displacements(const shared_io& io, const stations& st, std::int64_t p,
                                                           diagnostic_log& log) {
  const green_tables& g = io.g;
  const double xr = st.x[p], yr = st.y[p];
  const double rmax = g.grid.rmax;
  const int nps = static_cast<int>(io.cells.size());
  displacement_sums<K> acc;
  pair_batch b;
  for (int k0 = 0; k0 < nps; k0 += batch) {
    locate(g, xr, yr, io.xy.x.data() + k0, io.xy.y.data() + k0, b);
    const int n = std::min(batch, nps - k0);
    for (int m = 0; m < n; ++m) {
      const source_cell& src = io.cells[static_cast<size_t>(k0 + m)];
      if (b.r[m] > rmax) {
        log.add(diag::too_far);
        continue;
      }
      if (!src.in_depth) {
        log.add(src.depth);
        continue;
      }
      add_displacements<P, K>(g, src, io.weights[static_cast<size_t>(k0 + m)], b.c[m], b.s[m], b.i[m], b.a[m], acc);
    }
  }
  for (int k = 0; k < K; ++k)
    for (int c = 0; c < 3; ++c) io.out[static_cast<size_t>(k)](p, c) = acc.u[k][c];
}

using shared_block_sum = void (*)(const shared_io&, const stations&, std::int64_t, std::int64_t, diagnostic_log&);

template <int P, int K>
void shared_block_baseline(const shared_io& io, const stations& st, std::int64_t first, std::int64_t last,
                           diagnostic_log& log) {
  for (std::int64_t p = first; p < last; ++p) sum_point_displacements<P, K>(io, st, p, log);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <int P, int K>
__attribute__((target("avx2"))) void shared_block_avx2(const shared_io& io, const stations& st, std::int64_t first,
                                                       std::int64_t last, diagnostic_log& log) {
  for (std::int64_t p = first; p < last; ++p) sum_point_displacements<P, K>(io, st, p, log);
}
#endif

template <int P, int K>
shared_block_sum choose_shared_for() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) return shared_block_avx2<P, K>;
#endif
  return shared_block_baseline<P, K>;
}

template <int P>
shared_block_sum choose_shared_sets(std::size_t sets) {
  return sets == 1 ? choose_shared_for<P, 1>() : sets == 2 ? choose_shared_for<P, 2>() : choose_shared_for<P, 3>();
}

} // namespace

void superpose(const prepared_tables& tables, const point_sources& ps, const stations& st, std::int64_t first,
               std::int64_t last, const results_view& out, diagnostics_sink& sink, progress_sink* progress,
               instruction_set set, const superpose_extras& extras) {
  if (last <= first) return;
  const green_tables& g = *tables;
  check_explosion(g, ps);
  const std::int64_t nrec = last - first;
  std::vector<source_cell> sources(ps.size());
  std::deque<jump_weights> jumps;
  double total_norm = 0;
  for (std::size_t k = 0; k < ps.size(); ++k) {
    sources[k] = prepare(g, ps, k, extras.singular_pairs, &jumps);
    total_norm += sources[k].norm;
  }
  source_xy xy;
  const size_t padded = (sources.size() + batch - 1) / batch * batch;
  xy.x.assign(padded, 0.0);
  xy.y.assign(padded, 0.0);
  std::copy(ps.x.begin(), ps.x.end(), xy.x.begin());
  std::copy(ps.y.begin(), ps.y.end(), xy.y.begin());

  // The points go out in small blocks, taken as threads come free, so that
  // the last blocks leave little of the machine idle. Each block keeps its
  // warnings; whichever thread finishes the block that is due passes them on,
  // and those of every finished block after it, in the order of the points,
  // as one thread would. No thread waits at a barrier or for one particular
  // other thread, so a busy or oversubscribed machine costs only its share.
  // The results do not depend on the block size.
  // The blocks' logs are held for at most 2^16 blocks at a time (four
  // million points), the one wait of a thread at the end of each such span
  // a small part of it.
  const std::int64_t threads = omp_get_max_threads();
  const std::int64_t per_block = std::clamp<std::int64_t>(nrec / (64 * threads), 1, 64);
  const std::int64_t blocks = (nrec + per_block - 1) / per_block;
  const std::int64_t span = std::min<std::int64_t>(blocks, 1 << 16);
  std::vector<diagnostic_log> logs(static_cast<size_t>(span));
  std::vector<char> finished(static_cast<size_t>(span));
  std::mutex passing;
  const block_sum sum_block = choose(set, g);
  const block_io io{st, out, extras, total_norm};
  region_guard guard; // noting or passing on a diagnostic may fail (memory, a caller's sink)
  for (std::int64_t head = 0; head < blocks; head += span) {
    const std::int64_t end = std::min(blocks, head + span);
    std::fill(finished.begin(), finished.end(), 0);
    std::int64_t due = head; // the first block whose warnings are not yet passed on
#pragma omp parallel for schedule(dynamic, 1)
    for (std::int64_t blk = head; blk < end; ++blk) {
      guard([&] {
        const std::int64_t begin = first + blk * per_block;
        const std::int64_t stop = std::min(last, begin + per_block);
        diagnostic_log& log = logs[static_cast<size_t>(blk - head)];
        log.clear();
        sum_block(g, sources, xy, io, begin, stop, log);
        if (progress) progress->advance(stop - begin);
        const std::lock_guard lock(passing);
        finished[static_cast<size_t>(blk - head)] = 1;
        for (; due < end && finished[static_cast<size_t>(due - head)]; ++due)
          logs[static_cast<size_t>(due - head)].replay(sink);
      });
    }
  }
  guard.rethrow();
}

} // namespace korva

namespace korva {

void superpose_displacements(const prepared_tables& tables, std::span<const displacement_group> groups,
                             const stations& st, std::int64_t first, std::int64_t last, diagnostics_sink& sink,
                             progress_sink* progress) {
  if (last <= first || groups.empty()) return;
  const green_tables& g = *tables;
  std::vector<shared_io> ready;
  std::vector<shared_block_sum> sums;
  ready.reserve(groups.size());
  for (const displacement_group& group : groups) {
    ready.push_back(prepare_group(g, group));
    sums.push_back(g.has_explosion() ? choose_shared_sets<explosion_place_size>(group.sets.size())
                                     : choose_shared_sets<place_size>(group.sets.size()));
  }

  // Every group's stations go out in small blocks, all of them taken as
  // threads come free; every block keeps its warnings, which are the same
  // for every set of its group (they depend on the places alone) and are
  // passed on at the end in the order of the groups, their sets and the
  // points. The results do not depend on the block size.
  const std::int64_t nrec = last - first;
  const auto ngroup = static_cast<std::int64_t>(groups.size());
  const std::int64_t threads = omp_get_max_threads();
  const std::int64_t per_block = std::clamp<std::int64_t>(nrec * ngroup / (64 * threads), 1, 64);
  const std::int64_t blocks = (nrec + per_block - 1) / per_block;
  std::vector<diagnostic_log> logs(static_cast<size_t>(blocks * ngroup));
  region_guard guard; // a caller's progress sink may stop the computation
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t task = 0; task < blocks * ngroup; ++task) {
    guard([&] {
      const auto grp = static_cast<size_t>(task / blocks);
      const std::int64_t begin = first + (task % blocks) * per_block;
      const std::int64_t stop = std::min(last, begin + per_block);
      sums[grp](ready[grp], st, begin, stop, logs[static_cast<size_t>(task)]);
      if (progress) progress->advance(grp == 0 ? stop - begin : 0);
    });
  }
  guard.rethrow();
  for (std::int64_t grp = 0; grp < ngroup; ++grp)
    for (std::size_t s = 0; s < groups[static_cast<size_t>(grp)].sets.size(); ++s)
      for (std::int64_t blk = 0; blk < blocks; ++blk) logs[static_cast<size_t>(grp * blocks + blk)].replay(sink);
}

} // namespace korva
