#include "okada/okada.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "okada/dc3d.hpp"
#include "okada/dc3d0.hpp"
#include "okada/dccon.hpp"
#include "base/constants.hpp"
#include "app/progress.hpp"
#include "app/terminal.hpp"

namespace korva {

namespace {

// How a rectangle is evaluated: a rectangle with a zero extent becomes a thin
// rectangle of extent eps = 1e-6 of the other one carrying slip/eps (a line),
// or, with both extents zero, a point source of potency slip.
enum class shape { area, horizontal_line, vertical_line, point };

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

source prepare(float alpha, double slip, double xs, double ys, double zs, double length, double width, double strike,
               double dip, double rake) {
  source r{};
  r.xs = xs;
  r.ys = ys;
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
  if (length != 0 && width != 0) {
    r.kind = shape::area;
  } else if (length != 0) {
    r.kind = shape::horizontal_line;
    const float eps = static_cast<float>(length * 1e-6);
    r.aw1 = -eps;
    r.disl1 = d1 / eps;
    r.disl2 = d2 / eps;
  } else if (width != 0) {
    r.kind = shape::vertical_line;
    const float eps = static_cast<float>(width * 1e-6);
    r.al2 = eps;
    r.disl1 = d1 / eps;
    r.disl2 = d2 / eps;
  } else {
    r.kind = shape::point;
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
// Warning lines of stations above the surface are appended to log.
point_sum sum_point(double xrec, double yrec, float z, const std::vector<source>& sources, std::string* log) {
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
      if (w0.positive_z && log) log->append(dc3d0_positive_z_line).push_back('\n');
    } else {
      w.c0 = r.c0;
      dc3d(w, x, y, z, r.depth, 0.0f, r.al2, r.aw1, 0.0f, r.disl1, r.disl2, 0.0f, u, iret);
      if (w.positive_z && log) log->append(dc3d_positive_z_line).push_back('\n');
    }
    // iret is not examined: a singular pair returns zeros and adds nothing.
    add_rotated(p, r, u);
  }
  return p;
}

void store(const point_sum& p, int i, int nrecmax, double* disp, double* strn, double* tilt) {
  for (int k = 0; k < 3; ++k) disp[k * nrecmax + i] = p.disp[k];
  for (int k = 0; k < 6; ++k) strn[k * nrecmax + i] = p.strn[k];
  for (int k = 0; k < 2; ++k) tilt[k * nrecmax + i] = p.tilt[k];
}

// Observation points are handed to the threads in blocks; each point is
// summed by one thread in rectangle order, so the results do not depend on
// the thread count.
constexpr int points_per_block = 32;

} // namespace

void okada(int nrect, int /*nrectmax*/, int nrec, int nrecmax, double lambda, double mu, const double* slip,
           const double* xs, const double* ys, const double* zs, const double* length, const double* width,
           const double* strike, const double* dip, const double* rake, const double* xrec, const double* yrec,
           double zrec0, double* disp, double* strn, double* tilt) {
  const float alpha = static_cast<float>((lambda + mu) / (lambda + 2 * mu));
  const float z = static_cast<float>(-zrec0);
  if (nrec < 1) return;

  std::vector<source> sources;
  sources.reserve(static_cast<size_t>(std::max(nrect, 0)));
  for (int j = 0; j < nrect; ++j) {
    sources.push_back(prepare(alpha, slip[j], xs[j], ys[j], zs[j], length[j], width[j], strike[j], dip[j], rake[j]));
  }

  const int nblock = (nrec + points_per_block - 1) / points_per_block;
  progress bar(nrec);
  std::atomic<long long> done{0};
  auto finished = [&](int first, int end) { bar.update(done.fetch_add(end - first) + (end - first)); };
  if (!(z > 0)) {
#pragma omp parallel for schedule(dynamic)
    for (int b = 0; b < nblock; ++b) {
      const int first = b * points_per_block, end = std::min(nrec, first + points_per_block);
      for (int i = first; i < end; ++i) {
        store(sum_point(xrec[i], yrec[i], z, sources, nullptr), i, nrecmax, disp, strn, tilt);
      }
      finished(first, end);
    }
    return;
  }

  // A station above the surface: every evaluation prints its warning line.
  // Each block collects its lines, and the blocks emit them in point order,
  // as a one-thread run prints them.
#pragma omp parallel for schedule(dynamic) ordered
  for (int b = 0; b < nblock; ++b) {
    std::string log;
    const int first = b * points_per_block, end = std::min(nrec, first + points_per_block);
    for (int i = first; i < end; ++i) {
      store(sum_point(xrec[i], yrec[i], z, sources, &log), i, nrecmax, disp, strn, tilt);
    }
#pragma omp ordered
    exact_text(log);
    finished(first, end);
  }
}

} // namespace korva
