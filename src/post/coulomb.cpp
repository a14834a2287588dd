/*
 * Turns stress tensors into shear, normal and Coulomb stress, either on planes the caller gives or
 * on the two planes that the total field favours at each station. The span functions check their
 * arguments first, then compute in a parallel loop where a station writes only its own output
 * slots, and last scan serially for overflow, since an exception may not leave an OpenMP region.
 * The outputs are therefore already filled when an overflow is refused. The vector forms only
 * allocate and call the span forms.
 */
#include "post/coulomb.hpp"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace korva {

namespace {

using index = std::ptrdiff_t;

// Stations from which the loops share the work among threads; below it the
// start of a parallel region costs more than it saves.
constexpr index parallel_from = 2048;

// Uses %g because std::to_string prints six fixed decimals, which would show 1e-9 as 0.000000.
std::string show(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

[[noreturn]] void refuse(const char* function, const std::string& what) {
  throw std::invalid_argument(std::string(function) + ": " + what);
}

std::string station(index i) { return "station " + std::to_string(i) + " (counted from 0)"; }

// Names the station of value i, unless one value serves all stations.
std::string of_station(std::span<const double> values, std::size_t i) {
  return values.size() == 1 ? std::string() : " of " + station(static_cast<index>(i));
}

// Returns the number of stations, 0 for an empty span, which is accepted. The scan is serial and
// in input order, so the message names the first bad component.
index stations_of(const char* function, std::span<const double> stress) {
  if (stress.size() % 6 != 0)
    refuse(function, "stress holds " + std::to_string(stress.size()) +
                         " values, not six components per station (Sxx, Syy, Szz, Sxy, Syz, Szx)");
  const index n = static_cast<index>(stress.size() / 6);
  constexpr const char* names[6] = {"Sxx", "Syy", "Szz", "Sxy", "Syz", "Szx"};
  for (index i = 0; i < n; ++i)
    for (int c = 0; c < 6; ++c)
      if (!std::isfinite(stress[static_cast<std::size_t>(6 * i + c)]))
        refuse(function, "stress of " + station(i) + " is not finite (" + names[c] + " = " +
                             show(stress[static_cast<std::size_t>(6 * i + c)]) + ")");
  return n;
}

void check_friction(const char* function, double friction, double skempton) {
  // Both conditions are written as negations so that a NaN, which fails every ordered comparison,
  // is refused too. Friction needs isfinite as well because infinity passes >= 0; the upper bound
  // of skempton already excludes it.
  if (!(std::isfinite(friction) && friction >= 0))
    refuse(function, "friction must be a finite number >= 0, got " + show(friction));
  if (!(skempton >= 0 && skempton <= 1))
    refuse(function, "skempton (Skempton's coefficient B) must be within [0, 1], got " + show(skempton));
}

// The size must match exactly: a longer span is refused as well as a shorter one.
void check_output(const char* function, const char* name, std::span<double> out, index needed) {
  if (out.size() != static_cast<std::size_t>(needed))
    refuse(function, std::string(name) + " holds " + std::to_string(out.size()) + " values, " + std::to_string(needed) +
                         " needed");
}

sym6 stress_at(std::span<const double> stress, index i) {
  sym6 s;
  for (int c = 0; c < 6; ++c) s[static_cast<std::size_t>(c)] = stress[static_cast<std::size_t>(6 * i + c)];
  return s;
}

// Product of the symmetric tensor with n. The storage order is xx, yy, zz, xy, yz, zx, so each
// off-diagonal entry (3, 4, 5) appears in two rows.
vec3 apply(const sym6& t, const vec3& n) {
  return {t[0] * n[0] + t[3] * n[1] + t[5] * n[2], t[3] * n[0] + t[1] * n[1] + t[4] * n[2],
          t[5] * n[0] + t[4] * n[1] + t[2] * n[2]};
}

// Divides without a check, so v must not be zero.
vec3 normalised(const vec3& v) {
  const double l = std::sqrt(dot(v, v));
  return {v[0] / l, v[1] / l, v[2] / l};
}

// A horizontal unit vector perpendicular to the unit vector a: z x a, or, when
// a is vertical, x made perpendicular to a.
vec3 horizontal_across(const vec3& a) {
  // The length of h is the sine of the angle between a and the vertical, so it tends to zero as a
  // turns vertical and its direction is then lost to rounding.
  const vec3 h = {-a[1], a[0], 0.0};
  if (std::sqrt(dot(h, h)) > 1e-12) return normalised(h);
  // This is x - (x . a) a. With a nearly vertical its length is close to 1, so the division is
  // harmless.
  return normalised({1.0 - a[0] * a[0], -a[0] * a[1], -a[0] * a[2]});
}

} // namespace

// Example: Sxx = -100 alone, n = (-0.7071, 0, -0.7071), u = (0.7071, 0, -0.7071) gives t = (70.71,
// 0, 0), shear 50 and normal -50. With friction 0.4 and skempton 0.5 the mean is -33.33 and cfs =
// 50 + 0.4 (-50 + 16.67) = 36.67.
resolved_stress resolve(const sym6& stress, const vec3& normal, const vec3& slip, double friction, double skempton) {
  const vec3 t = apply(stress, normal);
  resolved_stress r;
  r.shear = dot(slip, t);
  r.normal = dot(normal, t);
  const double mean = (stress[0] + stress[1] + stress[2]) / 3.0;
  r.cfs = r.shear + friction * (r.normal - skempton * mean);
  return r;
}

void coulomb(std::span<const double> stress, const receiver_orientation& receiver, double friction, double skempton,
             const coulomb_out& out) {
  constexpr const char* f = "coulomb";
  const index n = stations_of(f, stress);
  check_friction(f, friction, skempton);
  const std::pair<const char*, std::span<const double>> angles[3] = {
      {"strike", receiver.strike}, {"dip", receiver.dip}, {"rake", receiver.rake}};
  for (const auto& [name, values] : angles) {
    // A span of one value passes for any n, which is what the lambda at relies on below.
    if (values.size() != 1 && values.size() != static_cast<std::size_t>(n))
      refuse(f, std::string(name) + " holds " + std::to_string(values.size()) + " values for " + std::to_string(n) +
                    " stations (give one value for all or one per station)");
    for (std::size_t i = 0; i < values.size(); ++i)
      if (!std::isfinite(values[i]))
        refuse(f, std::string(name) + of_station(values, i) + " is not finite: " + show(values[i]));
  }
  // Runs after the finiteness check, so a NaN dip is reported as not finite rather than as out of
  // range.
  for (std::size_t i = 0; i < receiver.dip.size(); ++i)
    if (!(receiver.dip[i] >= 0 && receiver.dip[i] <= 180))
      refuse(f, "dip" + of_station(receiver.dip, i) +
                    " must be within [0, 180] degrees (above 90 the plane is seen from its other side), got " +
                    show(receiver.dip[i]));
  check_output(f, "shear", out.shear, n);
  check_output(f, "normal", out.normal, n);
  check_output(f, "cfs", out.cfs, n);

  const auto at = [](std::span<const double> v, index i) {
    return v.size() == 1 ? v[0] : v[static_cast<std::size_t>(i)];
  };
  // With one orientation for all stations the trigonometry is done once, and the threads only read
  // the shared plane.
  const bool one_plane = receiver.strike.size() == 1 && receiver.dip.size() == 1 && receiver.rake.size() == 1;
  const plane_vectors common =
      one_plane ? plane_from_angles({receiver.strike[0], receiver.dip[0], receiver.rake[0]}) : plane_vectors{};

#pragma omp parallel for schedule(static) if (n >= parallel_from)
  for (index i = 0; i < n; ++i) {
    const plane_vectors p =
        one_plane ? common : plane_from_angles({at(receiver.strike, i), at(receiver.dip, i), at(receiver.rake, i)});
    const resolved_stress r = resolve(stress_at(stress, i), p.normal, p.slip, friction, skempton);
    const auto k = static_cast<std::size_t>(i);
    out.shear[k] = r.shear;
    out.normal[k] = r.normal;
    out.cfs[k] = r.cfs;
  }
  // Finite stresses and friction can still overflow in the traction and the
  // friction term (1e308 Pa on two components): refused, never returned as
  // NaN or infinities that look like results.
  for (index i = 0; i < n; ++i) {
    // A serial pass in station order, so the station named is the first one whatever the number of
    // threads.
    const auto k = static_cast<std::size_t>(i);
    if (!std::isfinite(out.shear[k]) || !std::isfinite(out.normal[k]) || !std::isfinite(out.cfs[k]))
      refuse(f, "the stress of " + station(i) + " resolves beyond the range of a double (shear " + show(out.shear[k]) +
                    ", normal " + show(out.normal[k]) + ", cfs " + show(out.cfs[k]) +
                    " Pa): the stress or the friction is too large");
  }
}

coulomb_result coulomb(std::span<const double> stress, const receiver_orientation& receiver, double friction,
                       double skempton) {
  // A size that is not a multiple of six rounds down here; the call below refuses it before it
  // looks at the outputs.
  const std::size_t n = stress.size() / 6;
  coulomb_result r{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
  coulomb(stress, receiver, friction, skempton, {r.shear, r.normal, r.cfs});
  return r;
}

// Expects a finite tensor and eigenvalues in ascending order, so that with tension positive l0 is
// the greatest compression. When it returns false, pair is left untouched.
bool optimal_vectors(const sym6& total, double friction, optimal_pair& pair) {
  const eigen_system e = eigen_symmetric(total);
  const double l0 = e.values[0], l1 = e.values[1], l2 = e.values[2];
  // Relative to the largest magnitude: for principal values near 1e6 Pa it is about 1.4e-8 Pa.
  const double tolerance = 64 * std::numeric_limits<double>::epsilon() * std::fmax(std::fabs(l0), std::fabs(l2));

  // e1 the axis of greatest compression, e3 of least compression.
  vec3 e1, e3;
  // Twice the tolerance, because l2 - l0 is the sum of the two gaps: past this test at most one
  // gap can be within the tolerance, so the next two branches cannot both apply. The <= also
  // catches the zero tensor, whose tolerance is 0.
  if (l2 - l0 <= 2 * tolerance) {
    return false;
  } else if (l1 - l0 <= tolerance) { // equal greatest compressions: e3 alone is fixed
    // The solver's other two vectors are an arbitrary pair in the plane across e3, so they are
    // replaced by a horizontal e2 and the e1 that completes the frame.
    e3 = e.vectors[2];
    const vec3 e2 = horizontal_across(e3);
    e1 = cross(e2, e3);
  } else if (l2 - l1 <= tolerance) { // equal least compressions: e1 alone is fixed
    e1 = e.vectors[0];
    const vec3 e2 = horizontal_across(e1);
    e3 = cross(e1, e2);
  } else {
    // The signs of the eigenvectors do not matter: reversing e1 or e3 gives the same two planes,
    // at most in the other order or with n and u both reversed.
    e1 = e.vectors[0];
    e3 = e.vectors[2];
  }

  // The planes contain e2 and the direction cos(theta) e1 +- sin(theta) e3.
  // With n = -k sin(theta) e1 + cos(theta) e3 and u = k cos(theta) e1 +
  // sin(theta) e3 (k = +-1) the total shear u . sigma n is
  // sin(theta) cos(theta) (l2 - l0) >= 0 on both: u is the slip the total
  // field drives.
  const double theta = 0.5 * std::atan2(1.0, friction);
  // atan2 needs no division, so friction 0 gives theta = 45 degrees; friction 0.6 gives about
  // 29.5.
  const double st = std::sin(theta), ct = std::cos(theta);
  for (int j = 0; j < 2; ++j) {
    const double k = j == 0 ? 1.0 : -1.0;
    for (int c = 0; c < 3; ++c) {
      // n and u stay perpendicular unit vectors for either k: their product is -sin(theta)
      // cos(theta) + cos(theta) sin(theta) = 0.
      pair.normal[j][c] = -k * st * e1[c] + ct * e3[c];
      pair.slip[j][c] = k * ct * e1[c] + st * e3[c];
    }
  }
  return true;
}

void optimal_planes(std::span<const double> stress, const sym6& regional, double friction, double skempton,
                    const optimal_out& out) {
  constexpr const char* f = "optimal_planes";
  const index n = stations_of(f, stress);
  constexpr const char* names[6] = {"Sxx", "Syy", "Szz", "Sxy", "Syz", "Szx"};
  for (int c = 0; c < 6; ++c)
    if (!std::isfinite(regional[static_cast<std::size_t>(c)]))
      refuse(f, std::string("regional stress is not finite (") + names[c] + " = " +
                    show(regional[static_cast<std::size_t>(c)]) + ")");
  check_friction(f, friction, skempton);
  const std::pair<const char*, std::span<double>> outputs[6] = {{"strike", out.strike}, {"dip", out.dip},
                                                                {"rake", out.rake},     {"shear", out.shear},
                                                                {"normal", out.normal}, {"cfs", out.cfs}};
  // Two values per station, one for each conjugate plane.
  for (const auto& [name, values] : outputs) check_output(f, name, values, 2 * n);
  // Stations whose values overflowed: only an isotropic field is NaN by
  // definition; any other non-finite value is refused after the loop.
  std::vector<unsigned char> overflowed(static_cast<std::size_t>(n), 0);

#pragma omp parallel for schedule(static) if (n >= parallel_from)
  for (index i = 0; i < n; ++i) {
    const sym6 change = stress_at(stress, i);
    sym6 total;
    // Two finite stresses can still add up to infinity, hence the test of total below before the
    // eigen-solver sees it.
    for (std::size_t c = 0; c < 6; ++c) total[c] = regional[c] + change[c];
    optimal_pair pair;
    plane_angles a[2];
    resolved_stress r[2];
    bool total_finite = true;
    for (double c : total) total_finite = total_finite && std::isfinite(c);
    // Each station has a byte of its own, so threads can mark without locking; the packed bits of
    // a std::vector<bool> would share words between stations.
    if (!total_finite) overflowed[static_cast<std::size_t>(i)] = 1;
    if (total_finite && optimal_vectors(total, friction, pair)) {
      for (int j = 0; j < 2; ++j) {
        a[j] = angles_from_vectors(pair.normal[j], pair.slip[j]);
        // The total field only chooses the planes; the stresses reported on them are those of the
        // change alone.
        r[j] = resolve(change, pair.normal[j], pair.slip[j], friction, skempton);
        for (double v : {a[j].strike, a[j].dip, a[j].rake, r[j].shear, r[j].normal, r[j].cfs})
          if (!std::isfinite(v)) overflowed[static_cast<std::size_t>(i)] = 1;
      }
      // optimal_vectors gives the pair in an order that depends on the eigenvectors' signs, so it
      // is sorted here: strikes 270 and 90 come out as 90, 270. Angles and stresses are swapped
      // together to stay matched.
      if (a[1].strike < a[0].strike || (a[1].strike == a[0].strike && a[1].dip < a[0].dip)) {
        std::swap(a[0], a[1]);
        std::swap(r[0], r[1]);
      }
    } else {
      constexpr double nan = std::numeric_limits<double>::quiet_NaN();
      // Reached by isotropic and by overflowed totals alike; only the latter carry a mark and are
      // refused after the loop.
      for (int j = 0; j < 2; ++j) a[j] = {nan, nan, nan}, r[j] = {nan, nan, nan};
    }
    for (int j = 0; j < 2; ++j) {
      // Station 3, for example, fills slots 6 and 7.
      const auto k = static_cast<std::size_t>(2 * i + j);
      out.strike[k] = a[j].strike;
      out.dip[k] = a[j].dip;
      out.rake[k] = a[j].rake;
      out.shear[k] = r[j].shear;
      out.normal[k] = r[j].normal;
      out.cfs[k] = r[j].cfs;
    }
  }
  for (index i = 0; i < n; ++i)
    if (overflowed[static_cast<std::size_t>(i)])
      refuse(f, "the stress of " + station(i) +
                    " with the regional stress lies beyond the range of a double in its principal axes or on its "
                    "optimal planes: the stresses or the friction are too large");
}

optimal_result optimal_planes(std::span<const double> stress, const sym6& regional, double friction, double skempton) {
  // Counts planes, not stations. As in the vector form of coulomb, an incomplete last station is
  // refused by the call below.
  const std::size_t n = 2 * (stress.size() / 6);
  optimal_result r{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n),
                   std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
  optimal_planes(stress, regional, friction, skempton, {r.strike, r.dip, r.rake, r.shear, r.normal, r.cfs});
  return r;
}

} // namespace korva
