// Coulomb stress on given receiver planes: hand-worked stresses, the signs
// tied to korva's own dislocations, invariants of the description and the
// frame, pore pressure, the broadcasting of orientations and the refusal of
// bad arguments.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "helpers.hpp"
#include "model/hooke.hpp"
#include "okada/route.hpp"
#include "post/coulomb.hpp"

namespace korva::test {
namespace {

resolved_stress one(const sym6& stress, plane_angles a, double friction, double skempton = 0.0) {
  const double strike = a.strike, dip = a.dip, rake = a.rake;
  const coulomb_result r = coulomb(stress, {{&strike, 1}, {&dip, 1}, {&rake, 1}}, friction, skempton);
  return {r.shear[0], r.normal[0], r.cfs[0]};
}

// The stress change of korva's homogeneous route at stations (x, y) at depth
// z, station by station, from the unrounded strains.
std::vector<double> route_stress(const rectangle& source, const std::vector<double>& x, const std::vector<double>& y,
                                 double z) {
  const medium elastic{3e10, 3e10};
  const auto n = static_cast<std::int64_t>(x.size());
  result_columns res(n);
  discard_sink sink;
  okada_route({&source, 1}, elastic, z, station_arrays(x.data(), y.data(), n), 0, n, res.view(), sink);
  std::vector<double> stress(6 * x.size());
  for (std::int64_t i = 0; i < n; ++i) {
    double e[6];
    for (int c = 0; c < 6; ++c) e[c] = res.view().strn(i, c);
    stresses(e, elastic.lambda, elastic.mu, z == 0, &stress[static_cast<std::size_t>(6 * i)]);
  }
  return stress;
}

// Uniaxial compression P along x (north) on a plane striking east and
// dipping delta to the south, with thrust slip. By hand: n = (-sin delta, 0,
// -cos delta), u = (cos delta, 0, -sin delta); sigma n = (P sin delta, 0, 0);
// shear = P sin delta cos delta, normal = -P sin^2 delta; the mean stress is
// -P/3, so the pore pressure rises by skempton P/3.
TEST(Coulomb, UniaxialCompressionOnAThrustByHand) {
  const double P = 1e6, mu = 0.6, r3 = std::sqrt(3.0);
  const double optimal = std::atan(1 / mu) / 2 * 180 / pi; // 29.518 degrees
  const sym6 stress = {-P, 0, 0, 0, 0, 0};
  struct thrust_case {
    double dip, skempton, shear, normal;
  };
  const thrust_case cases[] = {
      {0, 0, 0, 0},
      {30, 0, P * r3 / 4, -P / 4},
      {30, 0.5, P * r3 / 4, -P / 4},
      {45, 0, P / 2, -P / 2},
      {60, 1, P * r3 / 4, -3 * P / 4},
      {90, 0, 0, -P},
      {optimal, 0, P / (2 * std::sqrt(1 + mu * mu)), -P / 2 * (1 - mu / std::sqrt(1 + mu * mu))},
  };
  for (const thrust_case& c : cases) {
    SCOPED_TRACE("dip " + std::to_string(c.dip) + " skempton " + std::to_string(c.skempton));
    const resolved_stress r = one(stress, {90, c.dip, 90}, mu, c.skempton);
    EXPECT_NEAR(r.shear, c.shear, 1e-9);
    EXPECT_NEAR(r.normal, c.normal, 1e-9);
    EXPECT_NEAR(r.cfs, c.shear + mu * (c.normal + c.skempton * P / 3), 1e-9);
  }
  // At the optimal dip the Coulomb stress is greatest, P/2 (sqrt(1 + mu^2) - mu),
  // 283 095 Pa for mu = 0.6 (283 013 Pa at dip 30).
  const double best = P / 2 * (std::sqrt(1 + mu * mu) - mu);
  EXPECT_NEAR(one(stress, {90, optimal, 90}, mu).cfs, best, 1e-9);
  EXPECT_NEAR(best, 283095.19, 0.01);
  EXPECT_NEAR(one(stress, {90, 30, 90}, mu).cfs, 283012.70, 0.01);
  for (double off : {-1.0, 1.0}) EXPECT_LT(one(stress, {90, optimal + off, 90}, mu).cfs, best);
  // The same plane with normal slip, or the conjugate plane dipping north.
  EXPECT_NEAR(one(stress, {90, 30, -90}, mu).shear, -P * r3 / 4, 1e-9);
  EXPECT_NEAR(one(stress, {270, 30, 90}, mu).shear, P * r3 / 4, 1e-9);
}

// Simple shear, whose sense of motion is read off the deformation: Sxy > 0
// stretches the north-east diagonal, moving the east side north relative to
// the west (and the north side east relative to the south); Szx > 0 moves
// deeper material north relative to shallower.
TEST(Coulomb, SimpleShearPromotesTheSlipItsDeformationShows) {
  const double S = 2e5;
  struct shear_case {
    const char* label;
    sym6 stress;
    plane_angles plane;
    double shear, normal;
  };
  const shear_case cases[] = {
      {"north-striking, east block north: left-lateral", {0, 0, 0, S, 0, 0}, {0, 90, 0}, S, 0},
      {"north-striking, right-lateral", {0, 0, 0, S, 0, 0}, {0, 90, 180}, -S, 0},
      {"north-striking, dip-slip", {0, 0, 0, S, 0, 0}, {0, 90, 90}, 0, 0},
      {"east-striking, south block west: right-lateral", {0, 0, 0, S, 0, 0}, {90, 90, 180}, S, 0},
      {"horizontal, upper block south", {0, 0, -3e5, 0, 0, S}, {0, 0, 180}, S, -3e5},
      {"horizontal, upper block north", {0, 0, -3e5, 0, 0, S}, {0, 0, 0}, -S, -3e5},
      {"vertical east-striking, Syz: north block down", {0, 0, 0, 0, S, 0}, {90, 90, -90}, 0, 0},
      {"vertical north-striking, Syz: east block up", {0, 0, 0, 0, S, 0}, {0, 90, 90}, -S, 0},
  };
  for (const shear_case& c : cases) {
    SCOPED_TRACE(c.label);
    const resolved_stress r = one(c.stress, c.plane, 0.5);
    EXPECT_NEAR(r.shear, c.shear, 1e-9);
    EXPECT_NEAR(r.normal, c.normal, 1e-9);
    EXPECT_NEAR(r.cfs, c.shear + 0.5 * c.normal, 1e-9);
  }
}

// The stress change of korva's own dislocation, resolved on the source's own
// plane and slip: slipping relieves the shear that drove it (a stress drop),
// on both sides of the plane alike (the traction is continuous across it).
// Ties the receiver convention to the source convention of the rectangles.
TEST(Coulomb, ADislocationRelievesShearOnItsOwnPlane) {
  struct source {
    const char* label;
    double strike, dip, rake;
  };
  const source sources[] = {
      {"vertical left-lateral", 20, 90, 0},
      {"vertical right-lateral", 200, 90, 180},
      {"thrust", 110, 30, 90},
      {"normal", 300, 60, -90},
      {"oblique reverse", 45, 45, 135},
      {"steep oblique normal", 250, 75, -30},
  };
  const double length = 10e3, width = 6e3, zs = 2e3;
  for (const source& s : sources) {
    SCOPED_TRACE(s.label);
    const double phi = radians(s.strike), delta = radians(s.dip);
    // The observation plane cuts the rectangle along its middle line; the
    // stations stand 20 m off it on either side, horizontally down the dip.
    const double zc = zs + width / 2 * std::sin(delta);
    const double xc = length / 2 * std::cos(phi) - width / 2 * std::cos(delta) * std::sin(phi);
    const double yc = length / 2 * std::sin(phi) + width / 2 * std::cos(delta) * std::cos(phi);
    const std::vector<double> stress = route_stress({1.0, 0, 0, zs, length, width, s.strike, s.dip, s.rake},
                                                    {xc - 20 * std::sin(phi), xc + 20 * std::sin(phi)},
                                                    {yc + 20 * std::cos(phi), yc - 20 * std::cos(phi)}, zc);
    const coulomb_result r = coulomb(stress, {{&s.strike, 1}, {&s.dip, 1}, {&s.rake, 1}}, 0.0);
    // The drop is of the order mu slip / width, 5 MPa here.
    EXPECT_LT(r.shear[0], -1e6);
    EXPECT_LT(r.shear[1], -1e6);
    EXPECT_NEAR(r.shear[0], r.shear[1], 0.02 * std::fabs(r.shear[0]));
    EXPECT_NEAR(r.normal[0], r.normal[1], 0.02 * std::fabs(r.shear[0]));
  }
}

// The lobes of a strike-slip fault on parallel receivers (King, Stein and Lin,
// 1994): raised beyond the ends of the fault, lowered beside it.
TEST(Coulomb, StrikeSlipFaultRaisesStressOffItsEndsAndLowersItBeside) {
  const double length = 20e3, strike = 0, dip = 90, rake = 0;
  const std::vector<double> stress = route_stress({1.0, 0, 0, 0, length, 10e3, strike, dip, rake},
                                                  {length + 5e3, -5e3, length / 2, length / 2}, {0, 0, 5e3, -5e3}, 5e3);
  const coulomb_result r = coulomb(stress, {{&strike, 1}, {&dip, 1}, {&rake, 1}}, 0.4);
  EXPECT_GT(r.cfs[0], 1e5);
  EXPECT_GT(r.cfs[1], 1e5);
  EXPECT_LT(r.cfs[2], -1e5);
  EXPECT_LT(r.cfs[3], -1e5);
}

// The same plane and motion described from the other side, or with whole
// turns added, is the same receiver.
TEST(Coulomb, EveryDescriptionOfAPlaneGivesTheSameValues) {
  numbers r(17);
  for (int i = 0; i < 500; ++i) {
    const sym6 stress = r.stress(1e7);
    // Angles in multiples of 1/64 degree: the shifted angles below are exact.
    const plane_angles a = {std::round(r.between(0, 360) * 64) / 64, std::round(r.between(0, 90) * 64) / 64,
                            std::round(r.between(-180, 180) * 64) / 64};
    SCOPED_TRACE(std::to_string(a.strike) + " " + std::to_string(a.dip) + " " + std::to_string(a.rake));
    const resolved_stress base = one(stress, a, 0.4, 0.3);
    const plane_angles others[] = {{a.strike + 180, 180 - a.dip, -a.rake},
                                   {a.strike - 180, 180 - a.dip, 360 - a.rake},
                                   {a.strike + 360, a.dip, a.rake - 720}};
    for (const plane_angles& o : others) {
      const resolved_stress other = one(stress, o, 0.4, 0.3);
      EXPECT_NEAR(other.shear, base.shear, 1e-15 * 4e7);
      EXPECT_NEAR(other.normal, base.normal, 1e-15 * 4e7);
      EXPECT_NEAR(other.cfs, base.cfs, 1e-15 * 4e7);
    }
    // Whole turns alone change no bit.
    const resolved_stress turned = one(stress, others[2], 0.4, 0.3);
    EXPECT_EQ(turned.shear, base.shear);
    EXPECT_EQ(turned.cfs, base.cfs);
  }
}

// A plane whose normal is a principal axis carries no shear in any direction,
// and its normal stress is that principal value.
TEST(Coulomb, PlaneNormalToAPrincipalAxisCarriesNoShear) {
  numbers r(23);
  for (int i = 0; i < 200; ++i) {
    const plane_angles a = {r.between(0, 360), r.between(0, 90), 0};
    const plane_vectors p = plane_from_angles(a);
    const std::array<double, 3> values = {r.between(-5e7, 5e7), r.between(-5e7, 5e7), r.between(-5e7, 5e7)};
    const sym6 stress = from_principal(values, {p.normal, p.strike_dir, p.down_dip});
    for (double rake : {-180.0, -90.0, -37.5, 0.0, 12.0, 90.0, 155.0}) {
      const resolved_stress res = one(stress, {a.strike, a.dip, rake}, 0.6, 0.4);
      EXPECT_NEAR(res.shear, 0.0, 1e-15 * 1e8);
      EXPECT_NEAR(res.normal, values[0], 1e-15 * 1e8);
      const double mean = (values[0] + values[1] + values[2]) / 3;
      EXPECT_NEAR(res.cfs, 0.6 * (values[0] - 0.4 * mean), 1e-15 * 1e8);
    }
  }
}

// Turning the stress and the plane together changes nothing: the values are
// properties of the plane, not of the frame.
TEST(Coulomb, RotatingStressAndPlaneTogetherChangesNothing) {
  numbers r(29);
  for (int i = 0; i < 500; ++i) {
    const sym6 stress = r.stress(1e7);
    const plane_angles a = {r.between(0, 360), r.between(0, 90), r.between(-180, 180)};
    const mat3 rot = r.rotation();
    const plane_vectors p = plane_from_angles(a);
    const plane_angles b = angles_from_vectors(times(rot, p.normal), times(rot, p.slip));
    const resolved_stress here = one(stress, a, 0.7, 0.2);
    const resolved_stress there = one(rotated(rot, stress), b, 0.7, 0.2);
    EXPECT_NEAR(there.shear, here.shear, 1e-13 * 1e7) << i;
    EXPECT_NEAR(there.normal, here.normal, 1e-13 * 1e7) << i;
    EXPECT_NEAR(there.cfs, here.cfs, 1e-13 * 1e7) << i;
  }
}

// An isotropic pressure p: no shear, normal -p on every plane, and the pore
// pressure rises by skempton p, undoing that share of the clamping.
TEST(Coulomb, IsotropicPressureClampsByTheUndrainedShare) {
  const double p = 3e6, mu = 0.5;
  for (double skempton : {0.0, 0.25, 0.5, 1.0}) {
    for (const plane_angles& a : {plane_angles{0, 90, 0}, plane_angles{137, 23, -61}, plane_angles{250, 0, 90}}) {
      const resolved_stress r = one({-p, -p, -p, 0, 0, 0}, a, mu, skempton);
      EXPECT_NEAR(r.shear, 0.0, 1e-9);
      EXPECT_NEAR(r.normal, -p, 1e-9);
      EXPECT_NEAR(r.cfs, -mu * p * (1 - skempton), 1e-9);
    }
  }
}

// One orientation for all, one per station, and many stations on all cores
// give what each station alone gives, bit for bit.
TEST(Coulomb, StationsAreComputedAloneWhateverTheOrientationsAndThreads) {
  numbers r(31);
  const std::size_t n = 10007; // more than one thread's share
  std::vector<double> stress(6 * n), strike(n), dip(n), rake(n);
  for (double& s : stress) s = r.between(-1e7, 1e7);
  for (std::size_t i = 0; i < n; ++i)
    strike[i] = r.between(0, 360), dip[i] = r.between(0, 180), rake[i] = r.between(-180, 180);

  const coulomb_result each = coulomb(stress, {strike, dip, rake}, 0.4, 0.5);
  const double fixed_dip = 55;
  const coulomb_result shared = coulomb(stress, {strike, {&fixed_dip, 1}, rake}, 0.4, 0.5);
  for (std::size_t i = 0; i < n; i += 97) {
    const sym6 s = {stress[6 * i],     stress[6 * i + 1], stress[6 * i + 2],
                    stress[6 * i + 3], stress[6 * i + 4], stress[6 * i + 5]};
    const resolved_stress alone = one(s, {strike[i], dip[i], rake[i]}, 0.4, 0.5);
    EXPECT_EQ(each.shear[i], alone.shear);
    EXPECT_EQ(each.normal[i], alone.normal);
    EXPECT_EQ(each.cfs[i], alone.cfs);
    EXPECT_EQ(shared.cfs[i], one(s, {strike[i], fixed_dip, rake[i]}, 0.4, 0.5).cfs);
  }
  // Into caller-owned memory, e.g. columns of a larger array.
  std::vector<double> out(3 * n);
  coulomb(stress, {strike, dip, rake}, 0.4, 0.5,
          {std::span(out).first(n), std::span(out).subspan(n, n), std::span(out).subspan(2 * n)});
  EXPECT_EQ(std::vector<double>(out.begin() + 2 * n, out.end()), each.cfs);
  // No stations.
  const double a = 0;
  EXPECT_TRUE(coulomb({}, {{&a, 1}, {&a, 1}, {&a, 1}}, 0.4).cfs.empty());
}

std::string refusal(const std::vector<double>& stress, const std::vector<double>& strike,
                    const std::vector<double>& dip, const std::vector<double>& rake, double friction, double skempton,
                    std::size_t room = 0) {
  const std::size_t n = stress.size() / 6 + room;
  std::vector<double> a(n), b(n), c(n);
  try {
    coulomb(stress, {strike, dip, rake}, friction, skempton, {a, b, c});
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "accepted";
}

TEST(Coulomb, RefusesWhatNoReceiverCanBe) {
  const std::vector<double> two(12, 1e5), one_value{10};
  const std::vector<double> bad_station = {0, 0, 0, 0, 0, 0, 1, 2, NAN, 4, 5, 6};
  const double inf = INFINITY;
  struct refusal_case {
    const char* label;
    std::string got, want;
  };
  const refusal_case cases[] = {
      {"partial station", refusal(std::vector<double>(13), one_value, one_value, one_value, 0.4, 0),
       "coulomb: stress holds 13 values, not six components per station (Sxx, Syy, Szz, Sxy, Syz, Szx)"},
      {"non-finite stress", refusal(bad_station, one_value, one_value, one_value, 0.4, 0),
       "coulomb: stress of station 1 (counted from 0) is not finite (Szz = nan)"},
      {"negative friction", refusal(two, one_value, one_value, one_value, -0.1, 0),
       "coulomb: friction must be a finite number >= 0, got -0.1"},
      {"infinite friction", refusal(two, one_value, one_value, one_value, inf, 0),
       "coulomb: friction must be a finite number >= 0, got inf"},
      {"skempton above 1", refusal(two, one_value, one_value, one_value, 0.4, 1.5),
       "coulomb: skempton (Skempton's coefficient B) must be within [0, 1], got 1.5"},
      {"skempton NaN", refusal(two, one_value, one_value, one_value, 0.4, NAN),
       "coulomb: skempton (Skempton's coefficient B) must be within [0, 1], got nan"},
      {"three strikes for two stations", refusal(two, {1, 2, 3}, one_value, one_value, 0.4, 0),
       "coulomb: strike holds 3 values for 2 stations (give one value for all or one per station)"},
      {"no rake", refusal(two, one_value, one_value, {}, 0.4, 0),
       "coulomb: rake holds 0 values for 2 stations (give one value for all or one per station)"},
      {"infinite strike", refusal(two, {inf}, one_value, one_value, 0.4, 0), "coulomb: strike is not finite: inf"},
      {"NaN rake of one station", refusal(two, one_value, one_value, {0, NAN}, 0.4, 0),
       "coulomb: rake of station 1 (counted from 0) is not finite: nan"},
      {"negative dip", refusal(two, one_value, {-1}, one_value, 0.4, 0),
       "coulomb: dip must be within [0, 180] degrees (above 90 the plane is seen from its other side), got -1"},
      {"dip beyond 180 at one station", refusal(two, one_value, {10, 180.5}, one_value, 0.4, 0),
       "coulomb: dip of station 1 (counted from 0) must be within [0, 180] degrees (above 90 the plane is seen "
       "from its other side), got 180.5"},
      {"output too long", refusal(two, one_value, one_value, one_value, 0.4, 0, 1),
       "coulomb: shear holds 3 values, 2 needed"},
      // The edges of what is accepted.
      {"dip 0, 180, friction 0, skempton 1", refusal(two, one_value, {0, 180}, one_value, 0, 1), "accepted"},
  };
  for (const refusal_case& c : cases) EXPECT_EQ(c.got, c.want) << c.label;
}

} // namespace
} // namespace korva::test
