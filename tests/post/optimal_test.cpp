// Optimal planes: the cone of a uniaxial field at the angle
// atan(1/friction)/2, the three Andersonian regimes by hand, the unique pair
// of a triaxial field against an exhaustive search, and the invariances of
// the choice (rotation about the vertical, isotropic pressure, which part of
// the total is called regional).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "helpers.hpp"
#include "post/coulomb.hpp"

namespace korva::test {
namespace {

double optimal_angle(double friction) { return std::atan(1 / friction) / 2; } // radians; pi/4 at friction 0

struct plane_result {
  plane_angles a;
  double shear, normal, cfs;
};

std::array<plane_result, 2> planes_of(const optimal_result& r, std::size_t station) {
  std::array<plane_result, 2> p;
  for (std::size_t j = 0; j < 2; ++j) {
    const std::size_t k = 2 * station + j;
    p[j] = {{r.strike[k], r.dip[k], r.rake[k]}, r.shear[k], r.normal[k], r.cfs[k]};
  }
  return p;
}

std::array<plane_result, 2> optimal(const sym6& change, const sym6& regional, double friction, double skempton = 0.0) {
  return planes_of(optimal_planes(change, regional, friction, skempton), 0);
}

resolved_stress on(const sym6& stress, const plane_angles& a, double friction, double skempton = 0.0) {
  const coulomb_result r = coulomb(stress, {{&a.strike, 1}, {&a.dip, 1}, {&a.rake, 1}}, friction, skempton);
  return {r.shear[0], r.normal[0], r.cfs[0]};
}

sym6 scaled(double f, const sym6& t) {
  sym6 s;
  for (int c = 0; c < 6; ++c) s[c] = f * t[c];
  return s;
}

sym6 uniaxial(double value, const vec3& axis) {
  return from_principal({value, 0, 0}, {axis, vec3{0, 0, 0}, vec3{0, 0, 0}});
}

vec3 unit(vec3 v) {
  const double l = norm(v);
  return {v[0] / l, v[1] / l, v[2] / l};
}

// Uniaxial compression: the planes form a cone about the compression axis,
// each at the angle theta = atan(1/friction)/2 to it; of the cone, the pair
// whose common line is horizontal is taken (along x when the axis is
// vertical). A change along the same axis scales the total field, so its
// Coulomb stress on the planes is known by hand.
TEST(OptimalPlanes, UniaxialCompressionGivesPlanesAtTheOptimalAngle) {
  const vec3 axes[] = {{1, 0, 0},         unit({std::cos(0.5), std::sin(0.5), 0}),
                       unit({1, 2, 1.5}), unit({-0.3, 0.1, -2}),
                       {0, 0, 1},         unit({1e-3, 0, 1})};
  const double P = 1e7, c = 1e-3;
  for (const vec3& axis : axes) {
    for (double mu : {0.0, 0.4, 0.6, 1.0, 2.5}) {
      SCOPED_TRACE("axis " + std::to_string(axis[0]) + " " + std::to_string(axis[1]) + " " + std::to_string(axis[2]) +
                   ", friction " + std::to_string(mu));
      const double theta = optimal_angle(mu);
      const auto planes = optimal(uniaxial(-c * P, axis), uniaxial(-P, axis), mu, 0.5);
      vec3 normals[2];
      for (int j = 0; j < 2; ++j) {
        const plane_result& p = planes[j];
        const plane_vectors v = plane_from_angles(p.a);
        normals[j] = v.normal;
        EXPECT_NEAR(std::fabs(dot(v.normal, axis)), std::sin(theta), 1e-12) << "plane " << j;
        // The change is c times the total field: its shear drives the slip.
        EXPECT_NEAR(p.shear, c * P / 2 * std::sin(2 * theta), 1e-9 * c * P);
        EXPECT_NEAR(p.normal, -c * P * std::sin(theta) * std::sin(theta), 1e-9 * c * P);
        EXPECT_NEAR(p.cfs, c * P / 2 * (std::sqrt(1 + mu * mu) - mu) + mu * 0.5 * c * P / 3, 1e-9 * c * P);
        EXPECT_GE(p.a.strike, 0);
        EXPECT_LT(p.a.strike, 360);
        EXPECT_GE(p.a.dip, 0);
        EXPECT_LE(p.a.dip, 90);
      }
      const vec3 line = unit(cross(normals[0], normals[1]));
      if (std::hypot(axis[0], axis[1]) > 1e-12) {
        EXPECT_NEAR(line[2], 0.0, 1e-12);
      } else {
        EXPECT_NEAR(std::fabs(line[0]), 1.0, 1e-12);
      }
    }
  }
}

// Uniaxial tension: the cone is about the tension axis, the normals at theta
// to it, the slip opening the block away along it.
TEST(OptimalPlanes, UniaxialTensionGivesPlanesAtTheComplementaryAngle) {
  const double T = 5e6, c = 2e-3;
  for (const vec3& axis : {vec3{0, 1, 0}, unit({2, -1, 0.5}), vec3{0, 0, 1}}) {
    for (double mu : {0.2, 0.85}) {
      const double theta = optimal_angle(mu);
      const auto planes = optimal(uniaxial(c * T, axis), uniaxial(T, axis), mu);
      for (const plane_result& p : planes) {
        EXPECT_NEAR(std::fabs(dot(plane_from_angles(p.a).normal, axis)), std::cos(theta), 1e-12);
        EXPECT_NEAR(p.shear, c * T / 2 * std::sin(2 * theta), 1e-9 * c * T);
        EXPECT_NEAR(p.normal, c * T * std::cos(theta) * std::cos(theta), 1e-9 * c * T);
      }
    }
  }
}

void expect_plane(const plane_result& got, const plane_angles& want) {
  EXPECT_NEAR(got.a.strike, want.strike, 1e-11);
  EXPECT_NEAR(got.a.dip, want.dip, 1e-11);
  EXPECT_NEAR(got.a.rake, want.rake, 1e-11);
}

// Anderson's three regimes, by hand, with theta = 29.518 degrees (friction
// 0.6). x north, y east, z down; tension positive.
TEST(OptimalPlanes, AndersonianRegimesByHand) {
  const double t = optimal_angle(0.6) * 180 / pi;
  const sym6 none = {0, 0, 0, 0, 0, 0};
  struct regime {
    const char* label;
    sym6 regional;
    plane_angles first, second;
  };
  const regime regimes[] = {
      // Greatest compression north, least vertical: thrusts striking east
      // (dipping south) and west (dipping north).
      {"thrust", {-30e6, -20e6, -10e6, 0, 0, 0}, {90, t, 90}, {270, t, 90}},
      // Greatest compression vertical, least north: normal faults striking
      // east and west, dipping 90 - theta.
      {"normal", {-10e6, -20e6, -30e6, 0, 0, 0}, {90, 90 - t, -90}, {270, 90 - t, -90}},
      // Greatest compression north, least east: vertical strike-slip faults,
      // left-lateral at theta east of north, right-lateral at theta west of
      // north (written with the strike in [0, 180)).
      {"strike-slip", {-30e6, -10e6, -20e6, 0, 0, 0}, {t, 90, 0}, {180 - t, 90, 180}},
      // Uniaxial compression north: two thrusts, as for the thrust regime.
      {"uniaxial north", {-30e6, 0, 0, 0, 0, 0}, {90, t, 90}, {270, t, 90}},
      // Uniaxial vertical compression: normal faults whose common line is
      // taken along x (north): striking north and south.
      {"uniaxial vertical", {0, 0, -30e6, 0, 0, 0}, {0, 90 - t, -90}, {180, 90 - t, -90}},
      // Uniaxial tension east: normal faults striking north and south.
      {"uniaxial tension east", {0, 10e6, 0, 0, 0, 0}, {0, 90 - t, -90}, {180, 90 - t, -90}},
  };
  for (const regime& g : regimes) {
    SCOPED_TRACE(g.label);
    const auto planes = optimal(none, g.regional, 0.6);
    expect_plane(planes[0], g.first);
    expect_plane(planes[1], g.second);
  }
}

// A triaxial field has one pair of optimal planes. Built from known principal
// values and axes, they must reach the greatest Coulomb stress possible,
// (l3 - l1)/2 sqrt(1 + friction^2) + friction (l1 + l3)/2, which no plane of
// an exhaustive search exceeds and no small turn of the plane improves.
TEST(OptimalPlanes, TriaxialFieldHasTheUniquePairThatNoOtherPlaneBeats) {
  numbers r(41);
  for (int trial = 0; trial < 12; ++trial) {
    const mat3 rot = r.rotation();
    std::array<vec3, 3> axes;
    for (int k = 0; k < 3; ++k) axes[k] = {rot[0][k], rot[1][k], rot[2][k]};
    std::array<double, 3> values = {r.between(-5e7, 1e7), r.between(-5e7, 1e7), r.between(-5e7, 1e7)};
    std::sort(values.begin(), values.end());
    const double mu = r.between(0.1, 1.0);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", friction " + std::to_string(mu));
    const sym6 total = from_principal(values, axes);
    const sym6 change = r.stress(1e6);
    const sym6 regional = plus(total, scaled(-1, change));
    const auto planes = optimal(change, regional, mu, 0.3);

    const double theta = optimal_angle(mu);
    const double best = (values[2] - values[0]) / 2 * std::sqrt(1 + mu * mu) + mu * (values[0] + values[2]) / 2;
    const double scale = 5e7;
    for (const plane_result& p : planes) {
      const plane_vectors v = plane_from_angles(p.a);
      EXPECT_NEAR(dot(v.normal, axes[1]), 0.0, 1e-12);
      EXPECT_NEAR(std::fabs(dot(v.normal, axes[0])), std::sin(theta), 1e-12);
      const resolved_stress t = on(total, p.a, mu);
      EXPECT_GT(t.shear, 0);
      EXPECT_NEAR(t.cfs, best, 1e-12 * scale);
      // Of the change, with the pore pressure of its mean stress.
      const resolved_stress c = on(change, p.a, mu, 0.3);
      EXPECT_NEAR(p.shear, c.shear, 1e-12 * scale);
      EXPECT_NEAR(p.normal, c.normal, 1e-12 * scale);
      EXPECT_NEAR(p.cfs, c.cfs, 1e-12 * scale);
      for (double ds : {-0.2, 0.0, 0.2})
        for (double dd : {-0.2, 0.0, 0.2})
          for (double dr : {-0.2, 0.0, 0.2})
            EXPECT_LE(on(total, {p.a.strike + ds, p.a.dip + dd, p.a.rake + dr}, mu).cfs, best + 1e-12 * scale);
    }
    // The two planes are distinct (conjugate about the greatest compression).
    EXPECT_NEAR(std::fabs(dot(plane_from_angles(planes[0].a).normal, plane_from_angles(planes[1].a).normal)),
                std::cos(2 * theta), 1e-12);
    // Their changes of Coulomb stress are equal, though shear and normal
    // stress differ: the part of the change that tells them apart, its
    // e1-e3 shear, enters as cos 2 theta - friction sin 2 theta, the slope of
    // the total Coulomb stress with the angle, which vanishes at the optimum.
    EXPECT_NEAR(planes[0].cfs, planes[1].cfs, 1e-12 * scale);
    EXPECT_GT(std::fabs(planes[0].shear - planes[1].shear), 1e-6 * scale);

    // Every plane of a 5-degree grid of strikes, dips and rakes.
    std::vector<double> strikes, dips, rakes;
    for (double s = 0; s < 360; s += 5)
      for (double d = 0; d <= 90; d += 5)
        for (double k = -180; k < 180; k += 5) strikes.push_back(s), dips.push_back(d), rakes.push_back(k);
    std::vector<double> stress;
    for (std::size_t i = 0; i < strikes.size(); ++i) stress.insert(stress.end(), total.begin(), total.end());
    const coulomb_result grid = coulomb(stress, {strikes, dips, rakes}, mu);
    const double grid_best = *std::max_element(grid.cfs.begin(), grid.cfs.end());
    EXPECT_LE(grid_best, best + 1e-12 * scale);
    EXPECT_GT(grid_best, best - 0.03 * (values[2] - values[0])); // the grid comes close
  }
}

// The choice, degenerate cases included, turns with the field about the
// vertical: strikes shift by the angle of the turn, nothing else changes.
TEST(OptimalPlanes, TurningTheFieldAboutTheVerticalTurnsThePlanes) {
  numbers r(43);
  const sym6 fields[] = {
      r.stress(2e7),
      uniaxial(-2e7, unit({1, 0.3, 0})),
      uniaxial(-2e7, unit({1, 0.3, 0.8})),
      uniaxial(1e7, unit({-0.2, 1, 0.1})),
      {-30e6, -10e6, -20e6, 0, 0, 0},
  };
  for (const sym6& regional : fields) {
    const sym6 change = scaled(1e-3, r.stress(2e7));
    const auto before = optimal(change, regional, 0.5, 0.2);
    for (double turn : {17.0, 90.0, 163.5, 271.0}) {
      SCOPED_TRACE("turn " + std::to_string(turn));
      const mat3 rot = rotation({0, 0, 1}, radians(turn));
      const auto after = optimal(rotated(rot, change), rotated(rot, regional), 0.5, 0.2);
      // Compare as geometry: the turned normal and slip of each plane before
      // must be a plane after, up to the description of vertical planes.
      for (const plane_result& b : before) {
        const plane_vectors vb = plane_from_angles(b.a);
        const vec3 n = times(rot, vb.normal), u = times(rot, vb.slip);
        bool found = false;
        for (const plane_result& a : after) {
          const plane_vectors va = plane_from_angles(a.a);
          const double side = dot(n, va.normal);
          if (std::fabs(std::fabs(side) - 1) > 1e-10) continue;
          found = true;
          EXPECT_NEAR(std::copysign(1.0, side) * dot(u, va.slip), 1.0, 1e-10);
          EXPECT_NEAR(a.cfs, b.cfs, 1e-9 * 2e4);
          EXPECT_NEAR(a.shear, b.shear, 1e-9 * 2e4);
          EXPECT_NEAR(a.a.dip, b.a.dip, 1e-9);
          if (b.a.dip < 89.999) {
            const double shift = std::remainder(a.a.strike - b.a.strike - turn, 360.0);
            EXPECT_NEAR(shift, 0.0, 1e-9);
          }
        }
        EXPECT_TRUE(found);
      }
    }
  }
}

// Only the total field fixes the planes: an isotropic pressure added to the
// regional field, or a different split of the total into regional field and
// change, leaves them in place; an isotropic total field has none.
TEST(OptimalPlanes, OnlyTheDeviatoricTotalFieldFixesThePlanes) {
  numbers r(47);
  for (int trial = 0; trial < 50; ++trial) {
    const sym6 regional = r.stress(3e7), change = r.stress(3e6);
    const auto base = optimal(change, regional, 0.6, 0.5);
    const auto pressed = optimal(change, plus(regional, {-1e8, -1e8, -1e8, 0, 0, 0}), 0.6, 0.5);
    const auto swapped = optimal(regional, change, 0.6, 0.5);
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(pressed[j].a.strike, base[j].a.strike, 1e-8);
      EXPECT_NEAR(pressed[j].a.dip, base[j].a.dip, 1e-8);
      EXPECT_NEAR(pressed[j].a.rake, base[j].a.rake, 1e-8);
      EXPECT_NEAR(pressed[j].cfs, base[j].cfs, 1e-6);
      EXPECT_NEAR(swapped[j].a.strike, base[j].a.strike, 1e-10);
      EXPECT_NEAR(swapped[j].a.dip, base[j].a.dip, 1e-10);
      EXPECT_NEAR(swapped[j].a.rake, base[j].a.rake, 1e-10);
      // The values are those of the part called the change.
      EXPECT_NEAR(swapped[j].cfs, on(regional, swapped[j].a, 0.6, 0.5).cfs, 1e-6);
    }
  }
  const auto none = optimal({1e6, 1e6, 1e6, 0, 0, 0}, {-4e6, -4e6, -4e6, 0, 0, 0}, 0.6);
  for (const plane_result& p : none) {
    EXPECT_TRUE(std::isnan(p.a.strike) && std::isnan(p.a.dip) && std::isnan(p.a.rake));
    EXPECT_TRUE(std::isnan(p.shear) && std::isnan(p.normal) && std::isnan(p.cfs));
  }
  // A deviatoric part far below the pressure still decides.
  const auto slight = optimal({-1e-3, 0, 0, 0, 0, 0}, {-4e6, -4e6, -4e6, 0, 0, 0}, 0.6);
  const double t = optimal_angle(0.6) * 180 / pi;
  expect_plane(slight[0], {90, t, 90});
  expect_plane(slight[1], {270, t, 90});
}

TEST(OptimalPlanes, StationsAreComputedAloneWhateverTheThreads) {
  numbers r(53);
  const std::size_t n = 6001;
  std::vector<double> stress(6 * n);
  for (double& s : stress) s = r.between(-1e6, 1e6);
  const sym6 regional = {-2e7, -1e7, -1.5e7, 3e6, -1e6, 2e6};
  const optimal_result all = optimal_planes(stress, regional, 0.4, 0.5);
  for (std::size_t i = 0; i < n; i += 101) {
    const std::vector<double> s(stress.begin() + 6 * i, stress.begin() + 6 * i + 6);
    const optimal_result alone = optimal_planes(s, regional, 0.4, 0.5);
    for (std::size_t j = 0; j < 2; ++j) {
      EXPECT_EQ(all.strike[2 * i + j], alone.strike[j]);
      EXPECT_EQ(all.dip[2 * i + j], alone.dip[j]);
      EXPECT_EQ(all.rake[2 * i + j], alone.rake[j]);
      EXPECT_EQ(all.cfs[2 * i + j], alone.cfs[j]);
    }
  }
}

TEST(OptimalPlanes, RefusesBadArguments) {
  const std::vector<double> two(12, 1e5);
  const sym6 regional = {-1e7, 0, 0, 0, 0, 0};
  const auto refusal = [&](std::span<const double> stress, const sym6& reg, double friction, double skempton,
                           std::size_t room) -> std::string {
    std::vector<std::vector<double>> o(6, std::vector<double>(room));
    try {
      optimal_planes(stress, reg, friction, skempton, {o[0], o[1], o[2], o[3], o[4], o[5]});
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    return "accepted";
  };
  EXPECT_EQ(refusal(two, {-1e7, 0, NAN, 0, 0, 0}, 0.4, 0, 4),
            "optimal_planes: regional stress is not finite (Szz = nan)");
  EXPECT_EQ(refusal(std::vector<double>(7), regional, 0.4, 0, 2),
            "optimal_planes: stress holds 7 values, not six components per station (Sxx, Syy, Szz, Sxy, Syz, Szx)");
  EXPECT_EQ(refusal(two, regional, -1, 0, 4), "optimal_planes: friction must be a finite number >= 0, got -1");
  EXPECT_EQ(refusal(two, regional, 0.4, -0.5, 4),
            "optimal_planes: skempton (Skempton's coefficient B) must be within [0, 1], got -0.5");
  EXPECT_EQ(refusal(two, regional, 0.4, 0, 2), "optimal_planes: strike holds 2 values, 4 needed");
  EXPECT_EQ(refusal(two, regional, 0.4, 0, 4), "accepted");
  EXPECT_EQ(refusal({}, regional, 0.4, 0, 0), "accepted");
}

} // namespace
} // namespace korva::test
