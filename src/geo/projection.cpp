// The projection of a problem's origin through PROJ's C API.
//
// A PJ and its context belong to one thread at a time, so the projection
// keeps a small pool of them: a call leases one (making a new one only when
// every pooled one is in use by another thread), runs its whole batch through
// one proj_trans_generic call and hands it back. Each thread that calls at
// the same time thus works on its own PJ without a lock around the
// transformation itself; the pool is the only shared state and its mutex
// guards only the lease.
//
// Convergence and scale come from the projection itself, by central
// differences along the meridian and the parallel, with true lengths measured
// on WGS 84 (the ellipsoid of the geographic positions): the same numbers for
// "tmerc", an EPSG projected system or a PROJ string, without relying on
// which kinds of object proj_factors accepts.

#include "geo/projection.hpp"

#include <stdexcept>

#include "base/errors.hpp"

#if KORVA_HAVE_PROJ

#include "geo/proj_functions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <vector>

namespace korva {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// WGS 84.
constexpr double wgs84_a = 6378137.0;
constexpr double wgs84_f = 1.0 / 298.257223563;
constexpr double wgs84_e2 = wgs84_f * (2.0 - wgs84_f);

constexpr double degree = std::numbers::pi / 180.0;

// The half step of the central differences, degrees (about 11 m). The
// truncation error of the difference is of order (step in radians)^2, ~3e-12
// relative; the rounding of projected coordinates of up to 1e7 m over a 22 m
// base adds ~1e-10. Both far below what an azimuth or a length error needs.
constexpr double half_step = 1e-4;

// Shortest text that reads back to the same double, independent of the locale.
std::string number_text(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return {buf, r.ptr};
}

std::string tmerc_pipeline(double lon0, double lat0) {
  return "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=tmerc +lat_0=" + number_text(lat0) +
         " +lon_0=" + number_text(lon0) + " +k=1 +x_0=0 +y_0=0 +ellps=WGS84";
}

std::string proj_error_text(PJ_CONTEXT* ctx) {
  const proj_functions& proj = proj_functions::get();
  const char* text = proj.proj_context_errno_string(ctx, proj.proj_context_errno(ctx));
  return text ? text : "no reason given";
}

// The refusals name the definition as the problem gave it.
stop_error refused(const std::string& definition, const std::string& why) {
  return stop_error("korva: PROJ cannot make the projection \"" + definition + "\": " + why);
}
stop_error unusable(const std::string& definition, const std::string& why) {
  return stop_error("korva: the projection \"" + definition + "\" " + why);
}

bool is_geographic_or_geocentric(PJ_TYPE t) {
  return t == PJ_TYPE_GEOGRAPHIC_CRS || t == PJ_TYPE_GEOGRAPHIC_2D_CRS || t == PJ_TYPE_GEOGRAPHIC_3D_CRS ||
         t == PJ_TYPE_GEODETIC_CRS || t == PJ_TYPE_GEOCENTRIC_CRS;
}

// One context with the transformation from (lon, lat) degrees on WGS 84 to
// (easting, northing) made in it.
struct worker {
  PJ_CONTEXT* ctx = nullptr;
  PJ* pj = nullptr;
  worker() = default;
  worker(const worker&) = delete;
  worker& operator=(const worker&) = delete;
  ~worker() {
    const proj_functions& proj = proj_functions::get();
    if (pj) proj.proj_destroy(pj);
    if (ctx) proj.proj_context_destroy(ctx);
  }
};

// The transformation of a definition in a fresh context, or stop_error
// naming the definition.
std::unique_ptr<worker> make_worker(double lon0, double lat0, const std::string& definition) {
  const proj_functions& proj = proj_functions::get();
  auto w = std::make_unique<worker>();
  w->ctx = proj.proj_context_create();
  if (!w->ctx) throw refused(definition, "no PROJ context could be made");
  // PROJ writes its complaints on standard error by default; korva reports
  // failures itself (a refused definition here, NaN for a position).
  proj.proj_log_level(w->ctx, PJ_LOG_NONE);
  if (definition == "tmerc") {
    w->pj = proj.proj_create(w->ctx, tmerc_pipeline(lon0, lat0).c_str());
    if (!w->pj) throw refused(definition, proj_error_text(w->ctx));
    return w;
  }
  PJ* raw = proj.proj_create_crs_to_crs(w->ctx, "EPSG:4326", definition.c_str(), nullptr);
  if (!raw) throw refused(definition, proj_error_text(w->ctx));
  PJ* target = proj.proj_get_target_crs(w->ctx, raw);
  const bool angular = target && is_geographic_or_geocentric(proj.proj_get_type(target));
  if (target) proj.proj_destroy(target);
  if (angular) {
    proj.proj_destroy(raw);
    throw unusable(definition, "is a geographic or geocentric system, not a map projection");
  }
  // Longitude, latitude in and easting, northing out, whatever axis order
  // the systems' definitions state.
  w->pj = proj.proj_normalize_for_visualization(w->ctx, raw);
  proj.proj_destroy(raw);
  if (!w->pj) throw refused(definition, proj_error_text(w->ctx));
  return w;
}

// Projects n positions in place: lon[i] becomes the easting, lat[i] the
// northing; a position PROJ cannot project becomes NaN.
void forward_in_place(PJ* pj, double* lon, double* lat, std::size_t n) {
  if (n == 0) return;
  const proj_functions& proj = proj_functions::get();
  proj.proj_trans_generic(pj, PJ_FWD, lon, sizeof(double), n, lat, sizeof(double), n, nullptr, 0, 0, nullptr, 0, 0);
  proj.proj_errno_reset(pj);
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(lon[i]) || !std::isfinite(lat[i])) lon[i] = lat[i] = nan;
}

void inverse_in_place(PJ* pj, double* easting, double* northing, std::size_t n) {
  if (n == 0) return;
  const proj_functions& proj = proj_functions::get();
  proj.proj_trans_generic(pj, PJ_INV, easting, sizeof(double), n, northing, sizeof(double), n, nullptr, 0, 0, nullptr,
                          0, 0);
  proj.proj_errno_reset(pj);
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(easting[i]) || !std::isfinite(northing[i])) easting[i] = northing[i] = nan;
}

void check_lengths(std::size_t a, std::size_t b, std::size_t c, std::size_t d, const char* what) {
  if (a != b || a != c || a != d)
    throw std::invalid_argument(std::string("korva: projection::") + what + ": arrays of unequal length");
}

// The latitudes lat - h and lat + h, kept within the poles.
struct meridian_step {
  double south, north;
};
meridian_step step_along_meridian(double lat) {
  return {std::max(lat - half_step, -90.0), std::min(lat + half_step, 90.0)};
}

// Radii of curvature of WGS 84 at latitude phi (radians): along the meridian
// and in the prime vertical.
double meridian_radius(double phi) {
  const double w = 1.0 - wgs84_e2 * std::sin(phi) * std::sin(phi);
  return wgs84_a * (1.0 - wgs84_e2) / (w * std::sqrt(w));
}
double prime_vertical_radius(double phi) { return wgs84_a / std::sqrt(1.0 - wgs84_e2 * std::sin(phi) * std::sin(phi)); }

} // namespace

struct projection::state {
  double lon0 = 0, lat0 = 0;
  std::string definition;
  double easting0 = 0, northing0 = 0;

  std::mutex pool_mutex;
  std::vector<std::unique_ptr<worker>> pool;

  // A worker for the caller's thread alone, handed back when it ends.
  class lease {
  public:
    explicit lease(state& s) : s_(s) {
      {
        std::lock_guard lock(s_.pool_mutex);
        if (!s_.pool.empty()) {
          w_ = std::move(s_.pool.back());
          s_.pool.pop_back();
        }
      }
      if (!w_) w_ = make_worker(s_.lon0, s_.lat0, s_.definition);
    }
    ~lease() {
      std::lock_guard lock(s_.pool_mutex);
      s_.pool.push_back(std::move(w_));
    }
    lease(const lease&) = delete;
    lease& operator=(const lease&) = delete;
    PJ* pj() const { return w_->pj; }

  private:
    state& s_;
    std::unique_ptr<worker> w_;
  };
};

projection::projection(double lon0, double lat0, const std::string& definition) : s_(std::make_unique<state>()) {
  s_->lon0 = lon0;
  s_->lat0 = lat0;
  s_->definition = definition;
  auto first = make_worker(lon0, lat0, definition);
  double e = lon0, n = lat0;
  forward_in_place(first->pj, &e, &n, 1);
  if (!std::isfinite(e))
    throw unusable(definition, "cannot project the origin (" + number_text(lon0) + ", " + number_text(lat0) + ")");
  s_->easting0 = e;
  s_->northing0 = n;
  s_->pool.push_back(std::move(first));
}

projection::~projection() = default;
projection::projection(projection&&) noexcept = default;
projection& projection::operator=(projection&&) noexcept = default;

void projection::to_local(std::span<const double> lon, std::span<const double> lat, std::span<double> x,
                          std::span<double> y) const {
  check_lengths(lon.size(), lat.size(), x.size(), y.size(), "to_local");
  // y receives the longitudes and x the latitudes, then both are projected in
  // place (y the easting, x the northing).
  std::copy(lon.begin(), lon.end(), y.begin());
  std::copy(lat.begin(), lat.end(), x.begin());
  {
    state::lease w(*s_);
    forward_in_place(w.pj(), y.data(), x.data(), x.size());
  }
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] -= s_->northing0;
    y[i] -= s_->easting0;
  }
}

void projection::to_geographic(std::span<const double> x, std::span<const double> y, std::span<double> lon,
                               std::span<double> lat) const {
  check_lengths(x.size(), y.size(), lon.size(), lat.size(), "to_geographic");
  for (std::size_t i = 0; i < x.size(); ++i) {
    lon[i] = y[i] + s_->easting0;
    lat[i] = x[i] + s_->northing0;
  }
  state::lease w(*s_);
  inverse_in_place(w.pj(), lon.data(), lat.data(), lon.size());
}

namespace {

// The grid images of the steps along the meridian (and, when asked, along the
// parallel) through each position: for position i, at 2i and 2i + 1 the
// meridian's south and north ends, or at 4i .. 4i + 3 those and then the
// parallel's west and east ends.
struct differences {
  std::vector<double> e, n;
};

constexpr std::size_t chunk = 4096;

differences project_steps(PJ* pj, std::span<const double> lon, std::span<const double> lat, bool parallel) {
  const std::size_t per = parallel ? 4 : 2;
  differences d;
  d.e.resize(per * lon.size());
  d.n.resize(per * lon.size());
  for (std::size_t i = 0; i < lon.size(); ++i) {
    const meridian_step m = step_along_meridian(lat[i]);
    double* e = &d.e[per * i];
    double* n = &d.n[per * i];
    e[0] = e[1] = lon[i];
    n[0] = m.south;
    n[1] = m.north;
    if (parallel) {
      e[2] = lon[i] - half_step;
      e[3] = lon[i] + half_step;
      n[2] = n[3] = lat[i];
    }
  }
  forward_in_place(pj, d.e.data(), d.n.data(), d.e.size());
  return d;
}

} // namespace

void projection::convergence(std::span<const double> lon, std::span<const double> lat, std::span<double> c) const {
  check_lengths(lon.size(), lat.size(), c.size(), c.size(), "convergence");
  state::lease w(*s_);
  for (std::size_t start = 0; start < lon.size(); start += chunk) {
    const std::size_t count = std::min(chunk, lon.size() - start);
    const differences d = project_steps(w.pj(), lon.subspan(start, count), lat.subspan(start, count), false);
    for (std::size_t i = 0; i < count; ++i) {
      // The grid azimuth of the meridian's image, clockwise from grid north.
      const double de = d.e[2 * i + 1] - d.e[2 * i];
      const double dn = d.n[2 * i + 1] - d.n[2 * i];
      c[start + i] = std::atan2(de, dn) / degree;
    }
  }
}

void projection::scale_factor(std::span<const double> lon, std::span<const double> lat, std::span<double> k) const {
  check_lengths(lon.size(), lat.size(), k.size(), k.size(), "scale_factor");
  state::lease w(*s_);
  for (std::size_t start = 0; start < lon.size(); start += chunk) {
    const std::size_t count = std::min(chunk, lon.size() - start);
    const differences d = project_steps(w.pj(), lon.subspan(start, count), lat.subspan(start, count), true);
    for (std::size_t i = 0; i < count; ++i) {
      const double phi = lat[start + i] * degree;
      const meridian_step m = step_along_meridian(lat[start + i]);
      const double* e = &d.e[4 * i];
      const double* n = &d.n[4 * i];
      // Grid length over true length along the meridian (h) and the parallel
      // (k); the arcs are those of the radius at the centre, which differs
      // from the exact arc by (step)^2 relative.
      const double h = std::hypot(e[1] - e[0], n[1] - n[0]) / (meridian_radius(phi) * (m.north - m.south) * degree);
      const double kp =
          std::hypot(e[3] - e[2], n[3] - n[2]) / (prime_vertical_radius(phi) * std::cos(phi) * 2 * half_step * degree);
      // Equal for a conformal projection; otherwise the larger length error
      // of the two. Within a step of a pole the parallel has no length to
      // measure, and h alone counts.
      if (90.0 - std::abs(lat[start + i]) <= half_step || !std::isfinite(kp))
        k[start + i] = h;
      else
        k[start + i] = std::abs(h - 1) >= std::abs(kp - 1) ? h : kp;
    }
  }
}

void projection::to_local(double lon, double lat, double& x, double& y) const {
  to_local(std::span(&lon, 1), std::span(&lat, 1), std::span(&x, 1), std::span(&y, 1));
}

double projection::convergence(double lon, double lat) const {
  double c = 0;
  convergence(std::span(&lon, 1), std::span(&lat, 1), std::span(&c, 1));
  return c;
}

} // namespace korva

#else // no PROJ in this build

namespace korva {

struct projection::state {};

projection::projection(double, double, const std::string&) {
  throw stop_error("korva: geographic coordinates need PROJ, which this build lacks (Debian: libproj-dev)");
}
projection::~projection() = default;
projection::projection(projection&&) noexcept = default;
projection& projection::operator=(projection&&) noexcept = default;

// A projection is never made in this build; these are never reached.
void projection::to_local(std::span<const double>, std::span<const double>, std::span<double>,
                          std::span<double>) const {}
void projection::to_geographic(std::span<const double>, std::span<const double>, std::span<double>,
                               std::span<double>) const {}
void projection::convergence(std::span<const double>, std::span<const double>, std::span<double>) const {}
void projection::scale_factor(std::span<const double>, std::span<const double>, std::span<double>) const {}
void projection::to_local(double, double, double&, double&) const {}
double projection::convergence(double, double) const { return 0; }

} // namespace korva

#endif
