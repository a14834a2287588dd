#include "generators/stack_grn.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "base/parallel.hpp"
#include "generators/bessel.hpp"
#include "generators/depth_kernel.hpp"
#include "generators/finite_rows.hpp"
#include "generators/halfspace.hpp"
#include "generators/hankel_forms.hpp"
#include "generators/layer_stack.hpp"
#include "generators/wavenumber_grid.hpp"

namespace korva {

namespace {

// The eleven Hankel integrals of one azimuthal order m (layered_grn.hpp):
// Bessel order m + dorder, integrand k^(q+1) (combination of the kernel
// functions) k dk... written as I = integral of k^(q+1) f J dk.
struct integral_def {
  int dorder;
  int q;
};
constexpr int integrals = 11;
constexpr integral_def defs[integrals] = {
    {0, 0},  // 0  uz:        k U
    {0, 1},  // 1  ezz:       k^2 U'/k
    {0, 1},  // 2  div:       k^2 V
    {-1, 0}, // 3  A:         k A
    {1, 0},  // 4  B:         k B
    {-1, 1}, // 5  uzr-:      k^2 U
    {1, 1},  // 6  uzr+:      k^2 U
    {-1, 1}, // 7  Qa:        k^2 Qa/k
    {1, 1},  // 8  Qb:        k^2 Qb/k
    {-2, 1}, // 9  A2:        k^2 A
    {2, 1},  // 10 B2:        k^2 B
};
// Columns of the three tables' sources, and of all four with the explosion.
constexpr int three_columns = 3 * integrals;
constexpr int all_columns = kernel_sources * integrals;

// The combination of kernel functions in each integrand, for the medium at
// the observation depth: U' = k (2 mu0 Tz + lambda V) / (lambda + 2 mu),
// (Q +- Sigma) / (2 mu) = k mu0 (2 Tr +- Tt) / (2 mu).
struct integrand_matrix {
  double M[integrals][kernel_functions] = {};
  integrand_matrix(const medium& r, double mu0) {
    using namespace kf;
    const double p = r.lambda + 2 * r.mu;
    M[0][U] = 1;
    M[1][Tz] = 2 * mu0 / p;
    M[1][V] = r.lambda / p;
    M[2][V] = 1;
    M[3][V] = 0.5, M[3][W] = 0.5;
    M[4][V] = 0.5, M[4][W] = -0.5;
    M[5][U] = 1;
    M[6][U] = 1;
    M[7][Tr] = mu0 / r.mu, M[7][Tt] = 0.5 * mu0 / r.mu;
    M[8][Tr] = mu0 / r.mu, M[8][Tt] = -0.5 * mu0 / r.mu;
    M[9][V] = 0.5, M[9][W] = 0.5;
    M[10][V] = 0.5, M[10][W] = -0.5;
  }
};

// Bessel order and sign (J_-n = (-1)^n J_n) of column c = 11 m + j, m the
// source (depth_kernel.hpp).
struct column_def {
  int order;
  double sign;
  int m, j;
};
column_def column(int c) {
  const int m = c / integrals, j = c % integrals;
  const int o = order_of_source(m) + defs[j].dorder;
  return {std::abs(o), (o < 0 && (-o) % 2 == 1) ? -1.0 : 1.0, m, j};
}

// One source depth prepared for the sums over distances.
struct depth_data {
  double zs = 0;
  bool singular = false; // zs is the observation depth: r = 0 is the source itself
  int nodes = 0;
  int columns = 0;         // 33, or 44 with the explosion
  std::vector<double> col; // columns x nodes: weight k^(q+1) (integrand) at each node, Bessel sign included
  struct part {
    double D;
    double cc[all_columns][3]; // coefficient of L(q + 1 + i, order) for i = 0, 1, 2
  };
  std::vector<part> parts;
  // The remainder (layered less the homogeneous half-space of the source
  // layer's constants), asked for and the source in the observation's layer:
  // its integrand rcol (empty when it is col: the half-space parts are all
  // among the removed ones) and its closed parts.
  bool remainder = false;
  std::vector<double> rcol;
  std::vector<part> rparts;
  bool rimage_at_source = false; // a part of rparts has D = 0
};

bool same_part(const closed_part& a, const closed_part& b) {
  if (a.D != b.D) return false;
  for (int m = 0; m < kernel_sources; ++m)
    for (int i = 0; i < 3; ++i)
      for (int f = 0; f < kernel_functions; ++f)
        if (a.x[m][i][f] != b.x[m][i][f]) return false;
  return true;
}

depth_data::part column_part(const closed_part& p, const integrand_matrix& im, int columns) {
  depth_data::part q{};
  q.D = p.D;
  for (int c = 0; c < columns; ++c) {
    const column_def cd = column(c);
    for (int i = 0; i < 3; ++i) {
      double v = 0;
      for (int f = 0; f < kernel_functions; ++f) v += im.M[cd.j][f] * p.x[cd.m][i][f];
      q.cc[c][i] = cd.sign * v;
    }
  }
  return q;
}

depth_data prepare_depth(const layer_stack& st, const wavenumber_grid& grid, double zs, double zr, double near,
                         const integrand_matrix& im, int nodes, bool explosion, bool remainder) {
  depth_data d;
  d.zs = zs;
  d.singular = zs == zr;
  d.nodes = nodes;
  d.columns = explosion ? all_columns : three_columns;
  const int columns = d.columns;
  depth_kernel dk(st, zs, zr, near, explosion ? kernel_sources : 3);
  // The remainder: the removed parts that are not the half-space's stay in
  // closed form; the half-space's parts that were not removed are taken out
  // of the integrand too, so that the half-space leaves the remainder in the
  // wavenumber domain and a homogeneous model leaves it zero to rounding.
  std::vector<closed_part> extra;
  if (remainder) {
    const std::vector<closed_part> hs = dk.halfspace_parts();
    d.remainder = !hs.empty();
    auto among = [](const closed_part& p, const std::vector<closed_part>& list) {
      return std::any_of(list.begin(), list.end(), [&](const closed_part& q) { return same_part(p, q); });
    };
    for (const closed_part& p : hs)
      if (!among(p, dk.parts())) extra.push_back(p);
    for (const closed_part& p : dk.parts())
      if (!among(p, hs)) {
        d.rparts.push_back(column_part(p, im, columns));
        d.rimage_at_source = d.rimage_at_source || p.D == 0;
      }
  }
  d.col.assign(static_cast<size_t>(columns) * static_cast<size_t>(nodes), 0.0);
  if (!extra.empty()) d.rcol.assign(d.col.size(), 0.0);
  kernel_values X{}, E{};
  for (int n = 0; n < nodes; ++n) {
    const double k = grid.k[static_cast<size_t>(n)], w = grid.w[static_cast<size_t>(n)];
    dk.remainder(k, X);
    for (auto& row : E) row.fill(0);
    for (const closed_part& p : extra) {
      const double e = std::exp(-k * p.D);
      for (size_t m = 0; m < kernel_sources; ++m)
        for (size_t f = 0; f < kernel_functions; ++f)
          E[m][f] += e * (p.x[m][0][f] + k * (p.x[m][1][f] + k * p.x[m][2][f]));
    }
    for (int c = 0; c < columns; ++c) {
      const column_def cd = column(c);
      double v = 0, ve = 0;
      for (int f = 0; f < kernel_functions; ++f) {
        v += im.M[cd.j][f] * X[static_cast<size_t>(cd.m)][static_cast<size_t>(f)];
        ve += im.M[cd.j][f] * E[static_cast<size_t>(cd.m)][static_cast<size_t>(f)];
      }
      const double kq = defs[cd.j].q == 0 ? k : k * k;
      const size_t at = static_cast<size_t>(c) * static_cast<size_t>(nodes) + static_cast<size_t>(n);
      d.col[at] = cd.sign * w * kq * v;
      if (!d.rcol.empty()) d.rcol[at] = cd.sign * w * kq * (v - ve);
    }
  }
  for (const closed_part& p : dk.parts()) d.parts.push_back(column_part(p, im, columns));
  return d;
}

// J_0 ... J_4 at k r for the first n nodes, order by order (b[o * n + i]),
// from generators/bessel.hpp; with `library`, from the C++ standard library
// (std::cyl_bessel_j; above x = 8 J_2 ... J_4 by forward recurrence), the
// reference the tests hold the tables against.
void bessel_values(double r, const double* k, int n, double* b, bool library) {
  for (int i = 0; i < n; ++i) {
    const double x = k[i] * r;
    double j[bessel_orders];
    if (!library) {
      bessel_j0_to_j4(x, j);
    } else if (x == 0) {
      j[0] = 1, j[1] = j[2] = j[3] = j[4] = 0;
    } else {
      j[0] = std::cyl_bessel_j(0.0, x);
      j[1] = std::cyl_bessel_j(1.0, x);
      for (int o = 2; o < bessel_orders; ++o)
        j[o] = x >= 8 ? 2 * (o - 1) / x * j[o - 1] - j[o - 2] : std::cyl_bessel_j(static_cast<double>(o), x);
    }
    for (int o = 0; o < bessel_orders; ++o)
      b[static_cast<size_t>(o) * static_cast<size_t>(n) + static_cast<size_t>(i)] = j[o];
  }
}

// Sum of a[i] b[i] in four interleaved partial sums (a fixed order, which the
// compiler may put in vector lanes without changing any rounding).
double dot(const double* a, const double* b, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  double s = (s0 + s1) + (s2 + s3);
  for (; i < n; ++i) s += a[i] * b[i];
  return s;
}

// The record of one place from the 33 integrals (44 with the explosion). At
// the free surface the shear tractions vanish, so ezr and ezt are zero there;
// the integrals give them to rounding only.
green_record assemble(const double* I, bool free_surface, explosion_record* explosion) {
  struct parts {
    double uz, ur, ut, ezz, err, ett, ezr, ert, ezt, uzr;
  };
  auto order = [&](int m) {
    const double* v = I + m * integrals;
    parts p;
    p.uz = v[0];
    p.ur = v[3] - v[4];
    p.ut = -(v[3] + v[4]);
    p.ezz = v[1];
    p.err = 0.5 * (-v[2] + v[9] + v[10]);
    p.ett = 0.5 * (-v[2] - v[9] - v[10]);
    p.ert = -0.5 * (v[9] - v[10]);
    p.ezr = free_surface ? 0 : 0.5 * (v[7] - v[8]);
    p.ezt = free_surface ? 0 : -0.5 * (v[7] + v[8]);
    p.uzr = 0.5 * (v[5] - v[6]);
    return p;
  };
  green_record rec{};
  // Strike-slip: F columns from w4 = 1, G columns from w1 = 1, which is w4
  // turned by 45 degrees: its cos 2t parts are minus the sin 2t parts of w4.
  const parts ss = order(2);
  // (0 - x: a zero stays +0 in the tables.)
  const double ssv[10] = {ss.uz, ss.ur, 0 - ss.ut, ss.ezz, ss.err, ss.ett, ss.ezr, 0 - ss.ert, 0 - ss.ezt, ss.uzr};
  // Dip-slip: F columns from w2 = 1, G columns from w5 = -1, which is w2 turned
  // by 90 degrees: its cos t parts are the sin t parts of w2.
  const parts ds = order(1);
  const double dsv[10] = {ds.uz, ds.ur, ds.ut, ds.ezz, ds.err, ds.ett, ds.ezr, ds.ert, ds.ezt, ds.uzr};
  const parts cl = order(0);
  const double clv[7] = {cl.uz, cl.ur, cl.ezz, cl.err, cl.ett, cl.ezr, cl.uzr};
  std::copy(ssv, ssv + 10, rec.ss);
  std::copy(dsv, dsv + 10, rec.ds);
  std::copy(clv, clv + 7, rec.cl);
  if (explosion) {
    const parts ex = order(explosion_source);
    const double exv[7] = {ex.uz, ex.ur, ex.ezz, ex.err, ex.ett, ex.ezr, ex.uzr};
    std::copy(exv, exv + 7, explosion->ex);
  }
  return rec;
}

// Adds the closed parts at distance r to the integrals I.
void add_parts(double r, const std::vector<depth_data::part>& parts, int columns, double* I) {
  for (const depth_data::part& p : parts) {
    double L[hankel_max_power + 1][hankel_max_order + 1];
    hankel_exp_integrals(r, p.D, L);
    for (int c = 0; c < columns; ++c) {
      const column_def cd = column(c);
      const int q = defs[cd.j].q;
      I[c] += p.cc[c][0] * L[q + 1][cd.order] + p.cc[c][1] * L[q + 2][cd.order] + p.cc[c][2] * L[q + 3][cd.order];
    }
  }
}

// Memory for the prepared depths and rows of one batch.
constexpr double batch_budget_bytes = 256.0 * 1024 * 1024;
// The most nodes one depth may use: 262144 nodes, 69 MB of columns.
constexpr long long max_nodes = 1 << 18;

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

} // namespace

green_header stack_header(const earth_model& model, const green_header& grid) {
  green_header h = grid;
  const medium& m = model.layers[static_cast<size_t>(model.layer_at(grid.zrec0))].elastic;
  h.lambda = m.lambda;
  h.mu = m.mu;
  return h;
}

source_constants stack_sources(const earth_model& model, const green_header& h) {
  source_constants c;
  const double dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
  for (int j = 0; j < h.nzs; ++j) {
    const double z = h.zsmin + j * dzs;
    const medium& m = model.layers[static_cast<size_t>(model.layer_at(z))].elastic;
    c.zs.push_back(z);
    c.lambda.push_back(m.lambda);
    c.mu.push_back(m.mu);
  }
  return c;
}

namespace {

// What a table set needs: the prepared model, the wavenumber grid and the
// nodes of every depth.
struct layered_plan {
  layer_stack st;
  wavenumber_grid grid;
  double near = 0;
  std::vector<double> zs;
  std::vector<int> nodes;
  long long most = 0;
};

layered_plan plan_of(const earth_model& model, const green_header& h, const stack_settings& settings,
                     const std::vector<double>& depths) {
  const double accuracy = settings.accuracy > 0 ? settings.accuracy : default_accuracy;
  layered_plan p{prepare_stack(model), {}, 0, {}, {}, 0};
  const double zr = h.zrec0;
  const double pmax = h.zsmax + zr + 2 * p.st.deepest_boundary();
  p.grid = make_wavenumber_grid(h.rmax, pmax, accuracy);
  // Images with shorter paths than this are removed in closed form: a path P
  // needs about x_end / (P width) panels, which this keeps below a few hundred.
  p.near = std::max(h.rmax, pmax) / 16;
  p.zs = depths;
  p.nodes.resize(depths.size());
  for (size_t j = 0; j < depths.size(); ++j) {
    const double z = depths[j];
    const depth_kernel dk(p.st, z, zr, p.near);
    const long long n = p.grid.panels_for(dk.decay_length()) * nodes_per_panel;
    if (n > max_nodes)
      throw io_error(model.name + ": source depth " + number(z) + " m needs " +
                     (n < 1000000000 ? std::to_string(n) : std::string("about ") + number(static_cast<double>(n))) +
                     " wavenumbers, more than " + std::to_string(max_nodes) + ": a layer boundary lies within " +
                     number(dk.decay_length() / 2) +
                     " m of the source and observation depths, too close for distances up to " + number(h.rmax) + " m");
    p.nodes[j] = static_cast<int>(n);
    p.most = std::max(p.most, n);
  }
  return p;
}

// The source depths of h's grid.
std::vector<double> grid_depths(const green_header& h) {
  const double dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
  std::vector<double> z(static_cast<size_t>(h.nzs));
  for (int j = 0; j < h.nzs; ++j) z[static_cast<size_t>(j)] = h.zsmin + j * dzs;
  return z;
}

} // namespace

void check_stack_grid(const earth_model& model, const green_header& h, const stack_settings& settings) {
  plan_of(model, h, settings, grid_depths(h));
}

void check_stack_depths(const earth_model& model, const green_header& h, const std::vector<double>& zs,
                        const stack_settings& settings) {
  plan_of(model, h, settings, zs);
}

void stack_rows(const earth_model& model, const green_header& h, const stack_settings& settings, green_row_sink& out,
                progress_sink* progress) {
  stack_depth_rows(model, h, grid_depths(h), settings, out, nullptr, progress);
}

void stack_depth_rows(const earth_model& model, const green_header& h, const std::vector<double>& source_depths,
                      const stack_settings& settings, green_row_sink& out, green_row_sink* remainder,
                      progress_sink* progress) {
  finite_rows checked(h, out); // no infinity or NaN reaches a table
  layered_plan plan = plan_of(model, h, settings, source_depths);
  const int nzs = static_cast<int>(source_depths.size());
  const layer_stack& st = plan.st;
  wavenumber_grid& grid = plan.grid;
  const double zr = h.zrec0, near = plan.near;
  const double dr = (h.rmax - h.rmin) / (h.nr - 1);
  const std::vector<double>& zs = plan.zs;
  const std::vector<int>& nodes = plan.nodes;
  const integrand_matrix im(st.material[static_cast<size_t>(st.layer_at(zr))], st.mu0);
  const green_header local = stack_header(model, h);
  grid.extend(plan.most / nodes_per_panel);
  const bool explosion = settings.explosion;
  const int columns = explosion ? all_columns : three_columns;

  const size_t nr = static_cast<size_t>(h.nr);
  for (int first = 0; first < nzs;) {
    // As many depths as the budget holds, at least one.
    int count = 0;
    double bytes = 0;
    int batch_nodes = 0;
    while (first + count < nzs) {
      const int n = nodes[static_cast<size_t>(first + count)];
      const double record = static_cast<double>(sizeof(green_record) + (explosion ? sizeof(explosion_record) : 0));
      const double more = static_cast<double>(n) * columns * 8 * (remainder ? 2 : 1) +
                          static_cast<double>(nr) * record * (remainder ? 2 : 1);
      if (count > 0 && bytes + more > batch_budget_bytes) break;
      bytes += more;
      batch_nodes = std::max(batch_nodes, n);
      ++count;
    }
    std::vector<depth_data> depths(static_cast<size_t>(count));
    // Exceptions (memory running out, a caller's progress sink) are carried
    // out of the parallel regions and thrown after them.
    region_guard guard;
#pragma omp parallel for schedule(dynamic, 1)
    for (int d = 0; d < count; ++d)
      guard([&] {
        depths[static_cast<size_t>(d)] =
            prepare_depth(st, grid, zs[static_cast<size_t>(first + d)], zr, near, im,
                          nodes[static_cast<size_t>(first + d)], explosion, remainder != nullptr);
      });
    guard.rethrow();

    std::vector<green_record> rows(static_cast<size_t>(count) * nr);
    std::vector<explosion_record> ex(explosion ? static_cast<size_t>(count) * nr : 0);
    std::vector<green_record> rrows(remainder ? static_cast<size_t>(count) * nr : 0);
    std::vector<explosion_record> rex_rows(remainder && explosion ? static_cast<size_t>(count) * nr : 0);
    // Distances in blocks: the Bessel values of a block serve every depth of
    // the batch, and each depth's columns stay in cache across the block.
    const int block = std::clamp(400000 / (5 * std::max(batch_nodes, 1)), 1, 16);
    const int blocks = (h.nr + block - 1) / block;
#pragma omp parallel
    {
      std::vector<double> bessel;
      guard([&] { bessel.resize(static_cast<size_t>(block) * 5 * static_cast<size_t>(std::max(batch_nodes, 1))); });
#pragma omp for schedule(dynamic, 1)
      for (int b = 0; b < blocks; ++b)
        guard([&] {
          const int i0 = b * block, i1 = std::min(h.nr, i0 + block);
          const size_t stride = 5 * static_cast<size_t>(batch_nodes);
          for (int i = i0; i < i1; ++i)
            bessel_values(h.rmin + i * dr, grid.k.data(), batch_nodes,
                          bessel.data() + static_cast<size_t>(i - i0) * stride, settings.library_bessel);
          for (int d = 0; d < count; ++d) {
            const depth_data& dd = depths[static_cast<size_t>(d)];
            for (int i = i0; i < i1; ++i) {
              const double r = h.rmin + i * dr;
              const size_t at = static_cast<size_t>(d) * nr + static_cast<size_t>(i);
              green_record& rec = rows[at];
              explosion_record* rex = explosion ? &ex[at] : nullptr;
              const double* bes = bessel.data() + static_cast<size_t>(i - i0) * stride;
              double numeric[all_columns];
              auto integrate = [&](const std::vector<double>& col, const std::vector<depth_data::part>& parts,
                                   double* I) {
                for (int c = 0; c < columns; ++c) {
                  const column_def cd = column(c);
                  I[c] = dot(col.data() + static_cast<size_t>(c) * static_cast<size_t>(dd.nodes),
                             bes + static_cast<size_t>(cd.order) * static_cast<size_t>(batch_nodes), dd.nodes);
                }
                add_parts(r, parts, columns, I);
              };
              if (dd.remainder && dd.singular && r == 0 && dd.rimage_at_source) {
                // A source on an interface: its image there is the source itself.
                rrows[at] = green_record{};
                if (explosion) rex_rows[at] = explosion_record{};
              } else if (dd.remainder) {
                // The remainder is finite at the source itself.
                double I[all_columns];
                if (dd.rcol.empty()) {
                  integrate(dd.col, {}, numeric);
                  std::copy(numeric, numeric + columns, I);
                  add_parts(r, dd.rparts, columns, I);
                } else {
                  integrate(dd.rcol, dd.rparts, I);
                }
                rrows[at] = assemble(I, zr == 0, explosion ? &rex_rows[at] : nullptr);
              }
              if (dd.singular && r == 0) {
                rec = halfspace_values(local, 0, dd.zs, rex);
                continue;
              }
              double I[all_columns];
              if (dd.remainder && dd.rcol.empty()) {
                std::copy(numeric, numeric + columns, I);
                add_parts(r, dd.parts, columns, I);
              } else {
                integrate(dd.col, dd.parts, I);
              }
              rec = assemble(I, zr == 0, rex);
            }
          }
          if (progress) progress->advance(static_cast<std::int64_t>(i1 - i0) * count);
        });
    }
    guard.rethrow();
    checked.rows(first, count, rows.data(), explosion ? ex.data() : nullptr);
    if (remainder) {
      finite_rows rchecked(h, *remainder);
      rchecked.rows(first, count, rrows.data(), explosion ? rex_rows.data() : nullptr);
    }
    first += count;
  }
}

} // namespace korva
