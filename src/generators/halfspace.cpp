#include "generators/halfspace.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "base/errors.hpp"
#include "base/parallel.hpp"
#include "generators/finite_rows.hpp"
#include "model/medium.hpp"
#include "okada/dc3d0.hpp"

namespace korva {

namespace {

// Displacement and gradient in the observation frame (x, y, z down):
// g[i][j] = d(u_i)/d(x_j).
struct response {
  double u[3];
  double g[3][3];
};

// A point source of dc3d0 at depth zs below the origin, strike along (c, s),
// dip in degrees, potencies pot (strike-slip, dip-slip, tensile, inflation),
// seen at (r, 0, zrec0). dc3d0 works in the source frame x' along strike,
// y' = (s, -c, 0), z' up; its results are turned back with the same matrix,
// which is its own inverse.
response point_source(const green_header& h, double r, double zs, double c, double s, double dip,
                      const float (&pot)[4]) {
  const double alpha = (h.lambda + h.mu) / (h.lambda + 2 * h.mu);
  dc3d0_scratch w;
  dccon0(static_cast<double>(static_cast<float>(alpha)), static_cast<double>(static_cast<float>(dip)), w.c0);
  out12 v;
  int iret = 0;
  dc3d0(w, static_cast<float>(r * c), static_cast<float>(r * s), static_cast<float>(-h.zrec0), static_cast<float>(zs),
        pot[0], pot[1], pot[2], pot[3], v, iret);
  const double rot[3][3] = {{c, s, 0}, {s, -c, 0}, {0, 0, -1}};
  // d[a][b] = d(u'_a)/d(x'_b) from the order ux uy uz, d/dx', d/dy', d/dz'.
  double d[3][3];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) d[a][b] = v[3 + 3 * b + a];
  response out{};
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a) out.u[i] += rot[i][a] * v[a];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) out.g[i][j] += rot[i][a] * rot[j][b] * d[a][b];
  return out;
}

// A point double couple of unit potency: strike-slip and dip-slip potencies
// pot1 and pot2.
response double_couple(const green_header& h, double r, double zs, double c, double s, double dip, double pot1,
                       double pot2) {
  const float pot[4] = {static_cast<float>(pot1), static_cast<float>(pot2), 0.0f, 0.0f};
  return point_source(h, r, zs, c, s, dip, pot);
}

// The explosion: the isotropic moment tensor M = Ks I of one unit of
// transformational volume change, Ks = lambda + 2 mu / 3. dc3d0's inflation
// source pot4 has the moment tensor mu pot4 I, so M is pot4 = Ks / mu (the
// same as three tensile sources of pot3 = 1/3 on orthogonal planes, whose
// moment tensors pot3 (lambda I + 2 mu n n) sum to (3 lambda + 2 mu) / 3 I).
// The source is evaluated with pot4 = 1, exact in single precision, and
// scaled in double precision; being isotropic, it needs no strike or dip.
response explosion(const green_header& h, double r, double zs) {
  const float pot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const double ks = bulk_modulus({h.lambda, h.mu});
  const response unit = point_source(h, r, zs, 1, 0, 90, pot);
  const double f = ks / h.mu;
  response out{};
  for (int i = 0; i < 3; ++i) {
    out.u[i] = f * unit.u[i];
    for (int j = 0; j < 3; ++j) out.g[i][j] = f * unit.g[i][j];
  }
  return out;
}

response combine(const response& p, double fp, const response& q, double fq) {
  response out{};
  for (int i = 0; i < 3; ++i) {
    out.u[i] = fp * p.u[i] + fq * q.u[i];
    for (int j = 0; j < 3; ++j) out.g[i][j] = fp * p.g[i][j] + fq * q.g[i][j];
  }
  return out;
}

// Cylindrical components on the x axis (t = 0): r along x, t along y.
void fill_f(const response& v, double* rec, const int (&at)[7]) {
  const double value[7] = {v.u[2], v.u[0], v.g[2][2], v.g[0][0], v.g[1][1], 0.5 * (v.g[2][0] + v.g[0][2]), v.g[2][0]};
  for (int m = 0; m < 7; ++m) rec[at[m]] = value[m];
}

void fill_g(const response& v, double* rec, const int (&at)[3]) {
  const double value[3] = {v.u[1], 0.5 * (v.g[0][1] + v.g[1][0]), 0.5 * (v.g[2][1] + v.g[1][2])};
  for (int m = 0; m < 3; ++m) rec[at[m]] = value[m];
}

// Positions in a file record of uz ur ezz err ett ezr uzr and of ut ert ezt.
constexpr int dc_f[7] = {0, 1, 3, 4, 5, 6, 9};
constexpr int dc_g[3] = {2, 7, 8};
constexpr int cl_f[7] = {0, 1, 2, 3, 4, 5, 6};

// The point-source kernel takes its coordinates in single precision: a grid
// value beyond its range becomes infinite, and a distance or depth below its
// smallest normal number becomes zero, so that the table would hold the
// values of another place (the zero distance's for a distance of 1e-300 m).
// Every distance, depth and step must therefore be zero or within that
// range; the grid's ends and steps bound all its values.
void check_single_range(const green_header& h) {
  const double dr = (h.rmax - h.rmin) / (h.nr - 1), dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
  const struct {
    const char* what;
    double value;
    bool may_be_zero;
  } values[] = {{"first distance", h.rmin, true},      {"last distance", h.rmax, false},
                {"distance step", dr, false},          {"first source depth", h.zsmin, true},
                {"last source depth", h.zsmax, false}, {"source depth step", dzs, false},
                {"observation depth", h.zrec0, true}};
  const double smallest = std::numeric_limits<float>::min(), largest = std::numeric_limits<float>::max();
  for (const auto& v : values) {
    const double a = std::fabs(v.value);
    if ((a == 0 && v.may_be_zero) || (a >= smallest && a <= largest)) continue;
    char text[200];
    std::snprintf(text, sizeof text,
                  "the %s %.6g m lies outside single precision (%.6g to %.6g m, or 0), in which "
                  "the point-source kernel takes the grid",
                  v.what, v.value, smallest, largest);
    throw io_error(text);
  }
}

} // namespace

halfspace_record halfspace_values(const green_header& h, double r, double zs, explosion_record* explosion_out) {
  const response w1 = double_couple(h, r, zs, 1, 0, 90, 1, 0);
  const response thrust_x = double_couple(h, r, zs, 1, 0, 45, 0, 1);
  const response thrust_y = double_couple(h, r, zs, 0, 1, 45, 0, 1);
  const response w2 = double_couple(h, r, zs, 0, 1, 90, 0, 1);
  const response w5_minus = double_couple(h, r, zs, 1, 0, 90, 0, 1); // Myz = -1: the east side up
  halfspace_record rec{};
  fill_f(combine(thrust_x, 1, thrust_y, -1), rec.ss, dc_f);
  fill_g(w1, rec.ss, dc_g);
  fill_f(w2, rec.ds, dc_f);
  fill_g(w5_minus, rec.ds, dc_g);
  fill_f(combine(thrust_x, 0.5, thrust_y, 0.5), rec.cl, cl_f);
  if (explosion_out) fill_f(explosion(h, r, zs), explosion_out->ex, cl_f);
  return rec;
}

source_constants halfspace_sources(const green_header& h) {
  source_constants c;
  const double dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
  for (int j = 0; j < h.nzs; ++j) {
    c.zs.push_back(h.zsmin + j * dzs);
    c.lambda.push_back(h.lambda);
    c.mu.push_back(h.mu);
  }
  return c;
}

void halfspace_rows(const green_header& h, green_row_sink& out, progress_sink* progress, bool with_explosion) {
  check_single_range(h);
  finite_rows checked(h, out); // no infinity or NaN reaches a table
  const double dr = (h.rmax - h.rmin) / (h.nr - 1);
  const double dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
  const size_t nr = static_cast<size_t>(h.nr);
  // Depths in batches of twice as many as there are threads, computed on all
  // cores and handed on in their order.
  const int batch = 2 * std::max(1, omp_get_max_threads());
  std::vector<green_record> rows(static_cast<size_t>(batch) * nr);
  std::vector<explosion_record> ex(with_explosion ? static_cast<size_t>(batch) * nr : 0);
  for (int first = 0; first < h.nzs; first += batch) {
    const int count = std::min(batch, h.nzs - first);
    region_guard guard; // a caller's progress sink may throw
#pragma omp parallel for schedule(dynamic, 1)
    for (int d = 0; d < count; ++d) {
      guard([&] {
        const double zs = h.zsmin + (first + d) * dzs;
        for (int i = 0; i < h.nr; ++i) {
          const size_t p = static_cast<size_t>(d) * nr + static_cast<size_t>(i);
          rows[p] = halfspace_values(h, h.rmin + i * dr, zs, with_explosion ? &ex[p] : nullptr);
        }
        if (progress) progress->advance(h.nr);
      });
    }
    guard.rethrow();
    checked.rows(first, count, rows.data(), with_explosion ? ex.data() : nullptr);
  }
}

} // namespace korva
