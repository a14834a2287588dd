// Geographic positions to korva's local frame through PROJ, against truth
// found without PROJ: a published worked example (Snyder 1987), Krueger's
// series for the transverse Mercator on the ellipsoid written out below
// (Karney 2011), the meridian arc integrated numerically, and the geometry
// of a short segment due north for the sign of the convergence.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.hpp"
#include "geo/projection.hpp"

namespace korva {
namespace {

#if KORVA_HAVE_PROJ

constexpr double degree = std::numbers::pi / 180.0;

struct ellipsoid {
  double a, f;
  double e2() const { return f * (2 - f); }
};
constexpr ellipsoid wgs84{6378137.0, 1 / 298.257223563};
// Clarke 1866 as Snyder gives it: a = 6378206.4 m, b = 6356583.8 m.
constexpr ellipsoid clarke1866{6378206.4, 1 - 6356583.8 / 6378206.4};

// The transverse Mercator on an ellipsoid by Krueger's series in the third
// flattening n, to n^4 (Karney 2011, "Transverse Mercator with an accuracy of
// a few nanometers", J. Geodesy 85, eqs. 7-9, 14, 25-27 and the alpha
// coefficients of eq. 35). The terms left out are of order n^5 a ~ 1e-7 m.
struct tm_value {
  double northing, easting;
  double convergence; // degrees, the grid azimuth of true north (-gamma of Karney)
  double k;           // point scale
};

tm_value krueger(const ellipsoid& el, double k0, double lon0, double lon, double lat) {
  const double n = el.f / (2 - el.f), n2 = n * n, n3 = n2 * n, n4 = n3 * n;
  const double e = std::sqrt(el.e2());
  const double A = el.a / (1 + n) * (1 + n2 / 4 + n4 / 64);
  const double alpha[5] = {0, n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180,
                           13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440, 61 * n3 / 240 - 103 * n4 / 140,
                           49561 * n4 / 161280};
  const double phi = lat * degree, lam = (lon - lon0) * degree;
  // The conformal latitude's tangent tau' from tau = tan(phi).
  const double tau = std::tan(phi);
  const double sigma = std::sinh(e * std::atanh(e * tau / std::hypot(1.0, tau)));
  const double taup = tau * std::hypot(1.0, sigma) - sigma * std::hypot(1.0, tau);
  // The spherical transverse Mercator of the conformal sphere ...
  const double xip = std::atan2(taup, std::cos(lam));
  const double etap = std::asinh(std::sin(lam) / std::hypot(taup, std::cos(lam)));
  // ... and Krueger's series from it to the ellipsoid's.
  double xi = xip, eta = etap, p = 1, q = 0;
  for (int j = 1; j <= 4; ++j) {
    const double c = std::cos(2 * j * xip), s = std::sin(2 * j * xip);
    const double ch = std::cosh(2 * j * etap), sh = std::sinh(2 * j * etap);
    xi += alpha[j] * s * ch;
    eta += alpha[j] * c * sh;
    p += 2 * j * alpha[j] * c * ch;
    q += 2 * j * alpha[j] * s * sh;
  }
  const double gamma = std::atan(taup / std::hypot(1.0, taup) * std::tan(lam)) + std::atan2(q, p);
  const double k = k0 * A / el.a * std::hypot(p, q) * std::hypot(1.0, tau) *
                   std::sqrt(1 - el.e2() * std::sin(phi) * std::sin(phi)) / std::hypot(taup, std::cos(lam));
  return {k0 * A * xi, k0 * A * eta, -gamma / degree, k};
}

// The longitude at distance d (m) east of lon0 along the parallel lat on WGS 84.
double lon_at(double lon0, double lat, double d) {
  const double s = std::sin(lat * degree);
  const double N = wgs84.a / std::sqrt(1 - wgs84.e2() * s * s);
  return lon0 + d / (N * std::cos(lat * degree)) / degree;
}

// A projection's origin and definition, with the series' parameters of the
// same map (central meridian, scale, false northing at the origin is taken
// out by differencing).
struct map_case {
  double lon0, lat0;
  std::string definition;
  double central_meridian, k0;
};

const std::vector<map_case>& maps() {
  static const std::vector<map_case> cases = {
      {-117, 45, "tmerc", -117, 1},
      {10, 0, "tmerc", 10, 1},
      {140, 70, "tmerc", 140, 1},
      {-70, -33, "tmerc", -70, 1},
      {-116, 34, "EPSG:32611", -117, 0.9996},
      {-116, 34, "+proj=utm +zone=11", -117, 0.9996},
      {-70, -33, "EPSG:32719", -69, 0.9996},
  };
  return cases;
}

// Positions out to 300 km either side of the central meridian, a little south
// and north of the origin.
struct geo_points {
  std::vector<double> lon, lat;
};
geo_points points_around(const map_case& m) {
  geo_points g;
  for (double dlat : {-2.0, 0.0, 1.5})
    for (double d : {-300e3, -150e3, 0.0, 75e3, 300e3}) {
      const double lat = m.lat0 + dlat;
      g.lon.push_back(lon_at(m.central_meridian, lat, d));
      g.lat.push_back(lat);
    }
  return g;
}

TEST(Projection, SnydersWorkedExampleOfTheEllipsoidalTransverseMercator) {
  // Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395
  // (1987), the numerical example of the transverse Mercator on the
  // ellipsoid: Clarke 1866, phi = 40 deg 30' N, lambda = 73 deg 30' W,
  // lambda0 = 75 deg W, phi0 = 0, k0 = 0.9996, gives x = 127 106.5 m,
  // y = 4 484 124.4 m and k = 0.9997989. PROJ knows no datum shift to a
  // system given by its ellipsoid alone and passes the latitude and
  // longitude unchanged, so the position is projected on Clarke 1866 as in
  // the example.
  const projection p(-75, 0, "+proj=tmerc +lat_0=0 +lon_0=-75 +k=0.9996 +x_0=0 +y_0=0 +ellps=clrk66 +type=crs");
  double x = 0, y = 0;
  p.to_local(-73.5, 40.5, x, y);
  EXPECT_NEAR(x, 4484124.4, 0.05 + 1e-6); // the published digits, half a unit of the last
  EXPECT_NEAR(y, 127106.5, 0.05 + 1e-6);
  // The series on the same ellipsoid agrees with the example, scale
  // included, and with PROJ to well within a millimetre.
  const tm_value s = krueger(clarke1866, 0.9996, -75, -73.5, 40.5);
  EXPECT_NEAR(s.northing, 4484124.4, 0.05);
  EXPECT_NEAR(s.easting, 127106.5, 0.05);
  EXPECT_NEAR(s.k, 0.9997989, 0.5e-7);
  EXPECT_NEAR(x, s.northing, 1e-4);
  EXPECT_NEAR(y, s.easting, 1e-4);
}

TEST(Projection, AgreesWithKruegersSeriesOutTo300kmFromTheCentralMeridian) {
  for (const map_case& m : maps()) {
    SCOPED_TRACE(m.definition + " at (" + std::to_string(m.lon0) + ", " + std::to_string(m.lat0) + ")");
    const projection p(m.lon0, m.lat0, m.definition);
    const geo_points g = points_around(m);
    const std::size_t n = g.lon.size();
    std::vector<double> x(n), y(n), c(n), k(n);
    p.to_local(g.lon, g.lat, x, y);
    p.convergence(g.lon, g.lat, c);
    p.scale_factor(g.lon, g.lat, k);
    const tm_value origin = krueger(wgs84, m.k0, m.central_meridian, m.lon0, m.lat0);
    for (std::size_t i = 0; i < n; ++i) {
      SCOPED_TRACE("point (" + std::to_string(g.lon[i]) + ", " + std::to_string(g.lat[i]) + ")");
      const tm_value s = krueger(wgs84, m.k0, m.central_meridian, g.lon[i], g.lat[i]);
      EXPECT_NEAR(x[i], s.northing - origin.northing, 1e-3);
      EXPECT_NEAR(y[i], s.easting - origin.easting, 1e-3);
      EXPECT_NEAR(c[i], s.convergence, 1e-8); // 1e-8 deg turns 300 km by 0.05 mm
      EXPECT_NEAR(k[i], s.k, 1e-9);
    }
  }
}

double meridian_radius(double lat) {
  const double s = std::sin(lat * degree);
  const double w = 1 - wgs84.e2() * s * s;
  return wgs84.a * (1 - wgs84.e2()) / (w * std::sqrt(w));
}

// The meridian arc between two latitudes (degrees), Simpson's rule on 64
// intervals: over a tenth of a degree the error is far below a nanometre.
double meridian_arc(double lat1, double lat2) {
  const int intervals = 64;
  const double h = (lat2 - lat1) / intervals;
  double sum = meridian_radius(lat1) + meridian_radius(lat2);
  for (int i = 1; i < intervals; ++i) sum += (i % 2 ? 4 : 2) * meridian_radius(lat1 + i * h);
  return sum * h / 3 * degree;
}

TEST(Projection, AStationTenKilometresDueNorthLiesOnTheXAxis) {
  // On the central meridian the default map has scale 1: x is the meridian
  // arc, y nothing at all.
  for (const auto& [lon0, lat0] : std::vector<std::pair<double, double>>{{-117, 45}, {10, 0}, {140, 70}, {-70, -33}}) {
    SCOPED_TRACE("origin (" + std::to_string(lon0) + ", " + std::to_string(lat0) + ")");
    const projection p(lon0, lat0, "tmerc");
    const double lat = lat0 + 10000 / meridian_radius(lat0) / degree;
    double x = 0, y = 0;
    p.to_local(lon0, lat, x, y);
    EXPECT_NEAR(y, 0, 1e-9);
    EXPECT_NEAR(x, meridian_arc(lat0, lat), 1e-6);
    EXPECT_NEAR(x, 10000, 1.0); // the radius at the origin, not along the arc
  }
}

TEST(Projection, ConvergenceTurnsTrueNorthTowardsTheCentralMeridian) {
  // Stations 150 km either side of the origin's meridian, north and south.
  // East of it in the northern hemisphere true north points west of grid
  // north (c < 0), to first order c = -dlambda sin(phi); the signs flip with
  // either the side or the hemisphere. The sign is measured independently by
  // the grid azimuth of a short segment due north through the station.
  struct station_case {
    double lat0, y;
    int sign;
  };
  for (const station_case& t :
       std::vector<station_case>{{45, 150e3, -1}, {45, -150e3, 1}, {-45, 150e3, 1}, {-45, -150e3, -1}, {45, 0, 0}}) {
    SCOPED_TRACE("origin latitude " + std::to_string(t.lat0) + ", y " + std::to_string(t.y));
    const double lon0 = -117;
    const projection p(lon0, t.lat0, "tmerc");
    double lon = 0, lat = 0;
    const double x0 = 0;
    p.to_geographic(std::span(&x0, 1), std::span(&t.y, 1), std::span(&lon, 1), std::span(&lat, 1));
    const double c = p.convergence(lon, lat);

    const tm_value s = krueger(wgs84, 1, lon0, lon, lat);
    EXPECT_NEAR(c, s.convergence, 1e-7);
    const double first_order = -(lon - lon0) * std::sin(lat * degree);
    EXPECT_NEAR(c, first_order, 1e-3 * std::abs(first_order) + 1e-12);

    const std::vector<double> lons = {lon, lon}, lats = {lat - 1e-5, lat + 1e-5};
    std::vector<double> xs(2), ys(2);
    p.to_local(lons, lats, xs, ys);
    const double segment = std::atan2(ys[1] - ys[0], xs[1] - xs[0]) / degree;
    EXPECT_NEAR(segment, c, 1e-6);
    if (t.sign == 0) {
      EXPECT_EQ(c, 0.0);
    } else {
      EXPECT_EQ(c > 0 ? 1 : -1, t.sign) << "c = " << c;
      EXPECT_EQ(segment > 0 ? 1 : -1, t.sign) << "segment azimuth = " << segment;
    }
  }
}

TEST(Projection, ToGeographicInvertsToLocal) {
  for (const map_case& m : maps()) {
    SCOPED_TRACE(m.definition + " at (" + std::to_string(m.lon0) + ", " + std::to_string(m.lat0) + ")");
    const projection p(m.lon0, m.lat0, m.definition);
    const geo_points g = points_around(m);
    const std::size_t n = g.lon.size();
    std::vector<double> x(n), y(n), lon(n), lat(n);
    p.to_local(g.lon, g.lat, x, y);
    p.to_geographic(x, y, lon, lat);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(lon[i], g.lon[i], 1e-9);
      EXPECT_NEAR(lat[i], g.lat[i], 1e-9);
    }
  }
}

TEST(Projection, APositionPROJCannotProjectIsNaNAndItsNeighboursAreNot) {
  const projection p(-117, 45, "tmerc");
  const std::vector<double> lon = {-117, -117, -116}, lat = {46, 95, 44};
  std::vector<double> x(3), y(3);
  p.to_local(lon, lat, x, y);
  EXPECT_TRUE(std::isnan(x[1]) && std::isnan(y[1]));
  EXPECT_NEAR(x[0], meridian_arc(45, 46), 1e-6);
  EXPECT_TRUE(std::isfinite(x[2]) && std::isfinite(y[2]));
}

TEST(Projection, ADefinitionPROJRefusesOrThatIsNoMapStopsNamingIt) {
  struct refusal {
    double lon0, lat0;
    std::string definition;
  };
  for (const refusal& r : std::vector<refusal>{{-117, 45, "EPSG:999999"},
                                               {-117, 45, "+proj=nonesuch"},
                                               {-117, 45, "EPSG:4326"}, // degrees, not a map
                                               {-117, 45, "tmerc "},
                                               {-117, 95, "EPSG:32611"}}) { // an origin beyond the pole
    SCOPED_TRACE(r.definition);
    try {
      projection p(r.lon0, r.lat0, r.definition);
      FAIL() << "accepted";
    } catch (const stop_error& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + r.definition + "\""), std::string::npos) << e.what();
    }
  }
}

TEST(Projection, TheScaleOfAMapThatIsNotConformalIsItsLargerLengthError) {
  // The equidistant cylindrical map of PROJ (x = a lambda, y = a phi) has
  // the scale a / M along the meridian and a / (N cos phi) along the
  // parallel, and keeps meridians parallel to grid north.
  const projection p(10, 50, "+proj=eqc +ellps=WGS84 +type=crs");
  for (double lat : {0.0, 30.0, 60.0, -75.0}) {
    SCOPED_TRACE("latitude " + std::to_string(lat));
    const double w = 1 - wgs84.e2() * std::sin(lat * degree) * std::sin(lat * degree);
    const double h = w * std::sqrt(w) / (1 - wgs84.e2()), k = std::sqrt(w) / std::cos(lat * degree);
    const double lon = 11;
    double scale = 0;
    p.scale_factor(std::span(&lon, 1), std::span(&lat, 1), std::span(&scale, 1));
    EXPECT_NEAR(scale, std::abs(h - 1) >= std::abs(k - 1) ? h : k, 1e-9);
    EXPECT_NEAR(p.convergence(lon, lat), 0, 1e-12);
  }
}

TEST(Projection, ManyThreadsAtOnceGetTheResultsOfOne) {
  // Each thread projects the same positions while the others do; every
  // result is bit for bit the one of a call made alone.
  const projection p(-116, 34, "EPSG:32611");
  const std::size_t n = 20000;
  std::vector<double> lon(n), lat(n);
  for (std::size_t i = 0; i < n; ++i) {
    lon[i] = -119 + 4.0 * static_cast<double>(i) / n;
    lat[i] = 32 + 3.0 * static_cast<double>(i % 97) / 97;
  }
  std::vector<double> x(n), y(n), c(n);
  p.to_local(lon, lat, x, y);
  p.convergence(lon, lat, c);

  const int threads = 8;
  std::vector<std::vector<double>> tx(threads, std::vector<double>(n)), ty = tx, tc = tx, tlon = tx, tlat = tx;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        p.to_local(lon, lat, tx[t], ty[t]);
        p.convergence(lon, lat, tc[t]);
        p.to_geographic(tx[t], ty[t], tlon[t], tlat[t]);
      }
    });
  for (auto& th : pool) th.join();
  for (int t = 0; t < threads; ++t) {
    EXPECT_EQ(tx[t], x);
    EXPECT_EQ(ty[t], y);
    EXPECT_EQ(tc[t], c);
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(tlat[t][i], lat[i], 1e-9);
  }
}

TEST(Projection, WithoutPROJTheConstructorSaysWhatIsMissing) { GTEST_SKIP() << "this build has PROJ"; }

#else

TEST(Projection, NeedsPROJ) { GTEST_SKIP() << "this build has no PROJ (Debian: libproj-dev)"; }

TEST(Projection, WithoutPROJTheConstructorSaysWhatIsMissing) {
  try {
    projection p(-117, 45, "tmerc");
    FAIL() << "made a projection without PROJ";
  } catch (const stop_error& e) {
    EXPECT_STREQ(e.what(), "korva: geographic coordinates need PROJ, which this build lacks (Debian: libproj-dev)");
  }
}

#endif

} // namespace
} // namespace korva
