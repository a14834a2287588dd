#include "okada/route.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/constants.hpp"
#include "base/parallel.hpp"
#include "okada/dc3d.hpp"
#include "okada/dc3d0.hpp"
#include "okada/dccon.hpp"
#include "okada/range_check.hpp"

namespace korva {

namespace {

// Everything about one rectangle that does not depend on the observation
// point, formed once per call. Each value is the one the per-pair evaluation
// would form, by the same operations, so the results are unchanged.
struct source {
  shape kind;
  double xs, ys;
  double c, s, cc, ss, s2, c2;  // strike: cos, sin, their squares, sin 2phi, cos 2phi
  float depth, al2, aw1;
  float disl1, disl2;  // dislocations of dc3d (divided by eps for a line)
  float pot1, pot2;    // potencies of dc3d0
  c0_t c0;
};

// How a rectangle is evaluated: a rectangle with a zero extent becomes a thin
// rectangle of extent eps = 1e-6 of the other one carrying slip/eps (a line),
// or, with both extents zero, a point source of potency slip.
source prepare(float alpha, const rectangle& rect) {
  const double slip = rect.slip, zs = rect.zs, length = rect.length, width = rect.width;
  const double strike = rect.strike, dip = rect.dip, rake = rect.rake;
  source r{};
  r.xs = rect.xs;
  r.ys = rect.ys;
  const double phi = strike * deg2rad_single;
  r.c = std::cos(phi);
  r.s = std::sin(phi);
  r.cc = r.c * r.c;
  r.ss = r.s * r.s;
  r.s2 = std::sin(2 * phi);
  r.c2 = std::cos(2 * phi);
  const double rho = rake * deg2rad_single;
  const float d1 = static_cast<float>(slip * std::cos(rho));
  const float d2 = static_cast<float>(slip * std::sin(rho));
  r.depth = static_cast<float>(zs);
  r.pot1 = d1;
  r.pot2 = d2;
  r.disl1 = d1;
  r.disl2 = d2;
  r.al2 = static_cast<float>(length);
  r.aw1 = static_cast<float>(-width);
  r.kind = shape_of(rect);
  if (r.kind == shape::horizontal_line) {
    const float eps = static_cast<float>(length * 1e-6);
    r.aw1 = -eps;
    r.disl1 = d1 / eps;
    r.disl2 = d2 / eps;
  } else if (r.kind == shape::vertical_line) {
    const float eps = static_cast<float>(width * 1e-6);
    r.al2 = eps;
    r.disl1 = d1 / eps;
    r.disl2 = d2 / eps;
  }
  dccon0(static_cast<double>(alpha), static_cast<double>(static_cast<float>(dip)), r.c0);
  return r;
}

// The results of one observation point in the observation frame (z down).
struct point_sum {
  double disp[3] = {0, 0, 0};
  double strn[6] = {0, 0, 0, 0, 0, 0};  // exx, eyy, ezz, exy, eyz, ezx
  double tilt[2] = {0, 0};              // d(ux)/dz, d(uy)/dz
};

// Adds one evaluation, given in the source frame (x along strike, y to the
// right of it, z up), rotated into the observation frame. The shear sums are
// formed in single precision from the single-precision outputs.
void add_rotated(point_sum& p, const source& r, const out12& u) {
  const double ux = u[0], uy = u[1], uz = u[2];
  const double uxx = u[3], uyy = u[7], uzz = u[11];
  const double uxz = u[9], uyz = u[10];
  const double exy = 0.5 * static_cast<double>(u[6] + u[4]);
  const double eyz = 0.5 * static_cast<double>(u[10] + u[8]);
  const double ezx = 0.5 * static_cast<double>(u[9] + u[5]);
  const double c = r.c, s = r.s;

  p.disp[0] += ux * c + uy * s;
  p.disp[1] += ux * s - uy * c;
  p.disp[2] -= uz;
  p.strn[0] += uxx * r.cc + uyy * r.ss + exy * r.s2;
  p.strn[1] += uxx * r.ss + uyy * r.cc - exy * r.s2;
  p.strn[2] += uzz;
  p.strn[3] += 0.5 * static_cast<double>(u[3] - u[7]) * r.s2 - exy * r.c2;
  p.strn[4] += eyz * c - ezx * s;
  p.strn[5] += -ezx * c - eyz * s;
  p.tilt[0] -= uxz * c + uyz * s;
  p.tilt[1] -= uxz * s - uyz * c;
}

// The sum over all rectangles, in index order, for one observation point.
// Evaluations of a station above the surface are noted in log.
point_sum sum_point(double xrec, double yrec, float z, const std::vector<source>& sources, diagnostic_log* log) {
  point_sum p;
  dc3d_scratch w;
  dc3d0_scratch w0;
  out12 u;
  int iret;
  for (const source& r : sources) {
    const double dx = xrec - r.xs, dy = yrec - r.ys;
    const float x = static_cast<float>(dx * r.c + dy * r.s);
    const float y = static_cast<float>(dx * r.s - dy * r.c);
    if (r.kind == shape::point) {
      w0.c0 = r.c0;
      dc3d0(w0, x, y, z, r.depth, r.pot1, r.pot2, 0.0f, 0.0f, u, iret);
      if (w0.positive_z && log) log->add(diag::positive_z_dc3d0);
    } else {
      w.c0 = r.c0;
      dc3d(w, x, y, z, r.depth, 0.0f, r.al2, r.aw1, 0.0f, r.disl1, r.disl2, 0.0f, u, iret);
      if (w.positive_z && log) log->add(diag::positive_z_dc3d);
    }
    // iret is not examined: a singular pair returns zeros and adds nothing.
    add_rotated(p, r, u);
  }
  return p;
}

void store(const point_sum& p, std::int64_t i, const results_view& out) {
  for (int k = 0; k < 3; ++k) out.disp(i, k) = p.disp[k];
  for (int k = 0; k < 6; ++k) out.strn(i, k) = p.strn[k];
  for (int k = 0; k < 2; ++k) out.tilt(i, k) = p.tilt[k];
}

// Observation points are handed to the threads in blocks; each point is
// summed by one thread in rectangle order, so the results do not depend on
// the thread count.
constexpr std::int64_t points_per_block = 32;

} // namespace

void okada_route(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                 std::int64_t first, std::int64_t last, const results_view& out, diagnostics_sink& sink,
                 progress_sink* progress) {
  if (last <= first) return;
  // Before anything is computed (or rounded): no argument of the kernels may
  // overflow single precision (a fatal stop_error naming the rectangle and
  // the value).
  check_single_precision(rects, elastic, zrec0, st, first, last);
  const double lambda = elastic.lambda, mu = elastic.mu;
  const float alpha = static_cast<float>((lambda + mu) / (lambda + 2 * mu));
  const float z = static_cast<float>(-zrec0);

  std::vector<source> sources;
  sources.reserve(rects.size());
  for (const rectangle& r : rects) sources.push_back(prepare(alpha, r));

  const std::int64_t nblock = (last - first + points_per_block - 1) / points_per_block;
  auto block_of = [&](std::int64_t b) {
    const std::int64_t begin = first + b * points_per_block;
    return std::pair{begin, std::min(last, begin + points_per_block)};
  };
  if (!(z > 0)) {
#pragma omp parallel for schedule(dynamic)
    for (std::int64_t b = 0; b < nblock; ++b) {
      const auto [begin, end] = block_of(b);
      for (std::int64_t i = begin; i < end; ++i) store(sum_point(st.x[i], st.y[i], z, sources, nullptr), i, out);
      if (progress) progress->advance(end - begin);
    }
    return;
  }

  // A station above the surface: every evaluation reports it. Each block
  // notes its reports, and the blocks pass them on in point order, as a
  // one-thread run makes them. Noting and passing them on may fail (memory,
  // a caller's sink): the guard carries that out of the region.
  region_guard guard;
#pragma omp parallel for schedule(dynamic) ordered
  for (std::int64_t b = 0; b < nblock; ++b) {
    diagnostic_log log;
    const std::int64_t begin = block_of(b).first, end = block_of(b).second; // plain names: the lambdas capture them
    guard([&] {
      for (std::int64_t i = begin; i < end; ++i) store(sum_point(st.x[i], st.y[i], z, sources, &log), i, out);
    });
#pragma omp ordered
    guard([&] {
      log.replay(sink);
      if (progress) progress->advance(end - begin);
    });
  }
  guard.rethrow();
}

} // namespace korva
