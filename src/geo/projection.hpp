#pragma once
// Geographic positions (longitude, latitude in degrees on WGS 84) and
// korva's local frame (x north, y east, m), through PROJ: the projected
// northing and easting minus those of the origin. The default projection is
// a transverse Mercator centred on the origin with scale 1; any PROJ
// definition ("EPSG:32611", "+proj=utm +zone=11") may replace it.
//
// Azimuths: the meridian convergence c at a point is the grid azimuth of
// true north there, degrees clockwise, so that a direction of true azimuth a
// has the grid azimuth a + c (east of the central meridian in the northern
// hemisphere c < 0).

#include <memory>
#include <span>
#include <string>

namespace korva {

class projection {
public:
  // The projection of the definition ("tmerc" for the default) with the
  // local origin at (lon0, lat0). stop_error naming the definition when PROJ
  // refuses it, or when this build has no PROJ.
  projection(double lon0, double lat0, const std::string& definition);
  ~projection();
  projection(projection&&) noexcept;
  projection& operator=(projection&&) noexcept;

  // Positions, arrays of equal length; every thread may call these at once.
  // A position PROJ cannot project gives NaN.
  void to_local(std::span<const double> lon, std::span<const double> lat, std::span<double> x,
                std::span<double> y) const;
  void to_geographic(std::span<const double> x, std::span<const double> y, std::span<double> lon,
                     std::span<double> lat) const;
  // The meridian convergence (degrees) and the point scale factor at each
  // geographic position.
  void convergence(std::span<const double> lon, std::span<const double> lat, std::span<double> c) const;
  void scale_factor(std::span<const double> lon, std::span<const double> lat, std::span<double> k) const;

  // Single positions, for sources.
  void to_local(double lon, double lat, double& x, double& y) const;
  double convergence(double lon, double lat) const;

private:
  struct state;
  std::unique_ptr<state> s_;
};

} // namespace korva
