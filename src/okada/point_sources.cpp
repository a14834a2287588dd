#include "okada/point_sources.hpp"

#include <cmath>
#include <cstdio>

#include "base/constants.hpp"
#include "base/errors.hpp"

namespace korva {

namespace {

std::string shown(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// A point rectangle: zero length and width, its potency in slip or opening.
rectangle point_at(double x, double y, double depth, double slip, double strike, double dip, double rake,
                   double opening) {
  rectangle r;
  r.slip = slip;
  r.xs = x;
  r.ys = y;
  r.zs = depth;
  r.strike = strike;
  r.dip = dip;
  r.rake = rake;
  r.opening = opening;
  return r;
}

} // namespace

moment_tensor from_rtp(double rr, double tt, double pp, double rt, double rp, double tp) {
  moment_tensor m;
  m.xx = tt;
  m.yy = pp;
  m.zz = rr;
  m.xy = -tp;
  m.zx = rt;
  m.yz = -rp;
  return m;
}

double isotropic_part(const moment_tensor& m) { return (m.xx + m.yy + m.zz) / 3; }

moment_tensor deviatoric_part(const moment_tensor& m) {
  const double iso = isotropic_part(m);
  moment_tensor d = m;
  d.xx -= iso;
  d.yy -= iso;
  d.zz -= iso;
  return d;
}

moment_tensor opening_tensor(double p, double strike, double dip, const medium& elastic) {
  const double phi = strike * deg2rad_double, delta = dip * deg2rad_double;
  // The normal of the plane (x north, y east, z down), towards its hanging wall.
  const double n[3] = {-std::sin(delta) * std::sin(phi), std::sin(delta) * std::cos(phi), -std::cos(delta)};
  const double l = elastic.lambda, m2 = 2 * elastic.mu;
  moment_tensor t;
  t.xx = p * (l + m2 * n[0] * n[0]);
  t.yy = p * (l + m2 * n[1] * n[1]);
  t.zz = p * (l + m2 * n[2] * n[2]);
  t.xy = p * m2 * n[0] * n[1];
  t.yz = p * m2 * n[1] * n[2];
  t.zx = p * m2 * n[2] * n[0];
  return t;
}

double mogi_pot4(double dv, const medium& elastic) { return (elastic.lambda + 2 * elastic.mu) / elastic.mu * dv; }

void add_moment_tensor(double x, double y, double depth, const moment_tensor& m, const medium& elastic,
                       std::vector<rectangle>& out) {
  const double mu = elastic.mu, lambda = elastic.lambda;
  // Off-diagonal: double couples of potency -Mij/mu. Strike 90, dip 90: the
  // normal is -x, the slip (rake 0) +y. Strike 0, dip 90: normal +y, slip
  // (rake 90, up the dip) -z. Strike 0, dip 0: normal -z (up), slip +x.
  if (m.xy != 0) out.push_back(point_at(x, y, depth, -m.xy / mu, 90, 90, 0, 0));
  if (m.yz != 0) out.push_back(point_at(x, y, depth, -m.yz / mu, 0, 90, 90, 0));
  if (m.zx != 0) out.push_back(point_at(x, y, depth, -m.zx / mu, 0, 0, 0, 0));
  // Diagonal: openings on the planes normal to x (strike 90, dip 90), y
  // (strike 0, dip 90) and z (dip 0).
  const double sum = (m.xx + m.yy + m.zz) / (3 * lambda + 2 * mu);
  const double px = (m.xx - lambda * sum) / (2 * mu), py = (m.yy - lambda * sum) / (2 * mu);
  const double pz = (m.zz - lambda * sum) / (2 * mu);
  if (px != 0) out.push_back(point_at(x, y, depth, 0, 90, 90, 0, px));
  if (py != 0) out.push_back(point_at(x, y, depth, 0, 0, 90, 0, py));
  if (pz != 0) out.push_back(point_at(x, y, depth, 0, 0, 0, 0, pz));
}

rectangle point_opening(double x, double y, double depth, double p, double strike, double dip) {
  return point_at(x, y, depth, 0, strike, dip, 0, p);
}

void add_mogi(double x, double y, double depth, double dv, const medium& elastic, std::vector<rectangle>& out) {
  const double k = dv * (elastic.lambda + 2 * elastic.mu);
  add_moment_tensor(x, y, depth, {k, k, k, 0, 0, 0}, elastic, out);
}

void check_point_source(std::span<const double> values, std::span<const char* const> names, std::size_t index) {
  const std::string where = "source " + std::to_string(index + 1);
  for (std::size_t c = 0; c < values.size(); ++c)
    if (!std::isfinite(values[c])) throw stop_error(where + ": " + names[c] + " is not finite: " + shown(values[c]));
  // The third value is the depth: a point source lies in the medium.
  if (values.size() > 2 && !(values[2] > 0))
    throw stop_error(where + ": depth " + shown(values[2]) +
                     " m is not below the surface (a point source must lie at a depth > 0)");
}

} // namespace korva
