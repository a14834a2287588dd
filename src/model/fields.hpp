#pragma once
// Stations and result fields as views over storage the caller owns, with a
// layout parameter: the driver's records hold each component in a column of
// its own (component k of point i at k * leading + i), a numpy array of shape
// (n, 3) holds each point's components together (at 3 * i + k). The routes
// read and write through these views and never assume a layout.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace korva {

// Values at data[i * stride].
template <class T>
struct strided {
  T* data = nullptr;
  std::ptrdiff_t stride = 1;
  T& operator[](std::int64_t i) const { return data[i * stride]; }
};

// The positions of the observation points, m (x north, y east, depth
// positive down). Without a depth of their own (depth.data == nullptr, what
// the aggregate {{x, 1}, {y, 1}, n} leaves) every station lies at the
// route's observation depth zrec0; with one, station i lies at depth[i] and
// the route's zrec0 is not used. The homogeneous routes take such depths
// (each station's results the bits of a run with its depth as zrec0); the
// layered tables hold one observation depth and take the stations' common
// one.
struct stations {
  strided<const double> x, y;
  std::int64_t count = 0;
  strided<const double> depth{};

  bool own_depths() const { return depth.data != nullptr; }
  // The depth of station i, zrec0 for stations without depths of their own.
  double depth_of(std::int64_t i, double zrec0) const { return own_depths() ? depth[i] : zrec0; }
  // Stations first .. first + n - 1 as stations 0 .. n - 1 of a view.
  stations part(std::int64_t first, std::int64_t n) const {
    return {{x.data + first * x.stride, x.stride},
            {y.data + first * y.stride, y.stride},
            n,
            {own_depths() ? depth.data + first * depth.stride : nullptr, depth.stride}};
  }
};

inline stations station_arrays(const double* x, const double* y, std::int64_t count) { return {{x, 1}, {y, 1}, count}; }
// Stations each at its own depth (m, positive down; nullptr: at zrec0).
inline stations station_arrays(const double* x, const double* y, const double* depth, std::int64_t count) {
  return {{x, 1}, {y, 1}, count, {depth, 1}};
}

// K components per point: component k of point i at data[i * point_stride +
// k * component_stride].
template <int K, class T = double>
struct field {
  T* data = nullptr;
  std::ptrdiff_t point_stride = 1;
  std::ptrdiff_t component_stride = 0;
  T& operator()(std::int64_t i, int k) const { return data[i * point_stride + k * component_stride]; }

  // Each component in a column of `leading` values.
  static field columns(T* base, std::int64_t leading) { return {base, 1, static_cast<std::ptrdiff_t>(leading)}; }
  // Each point's K components together (row-major (n, K)).
  static field rows(T* base) { return {base, K, 1}; }
};

// The results of the routes at the observation points, in the observation
// frame (x north, y east, z down).
template <class T = double>
struct results_of {
  field<3, T> disp; // ux, uy, uz, m; uz positive down
  field<6, T> strn; // exx, eyy, ezz, exy, eyz, ezx (tensor components)
  field<2, T> tilt; // d(ux)/dz, d(uy)/dz
  // When given, one value per station, set to 1 where the station lies in a
  // rectangle's edge band (the kernels' singular stations, whose pair with
  // that rectangle adds exact zeros) and to 0 elsewhere; the homogeneous
  // route writes it, the layered one leaves it alone.
  unsigned char* edge = nullptr;
};
using results_view = results_of<double>;
using const_results_view = results_of<const double>;

inline const_results_view as_const(const results_view& r) {
  return {{r.disp.data, r.disp.point_stride, r.disp.component_stride},
          {r.strn.data, r.strn.point_stride, r.strn.component_stride},
          {r.tilt.data, r.tilt.point_stride, r.tilt.component_stride}};
}

// Storage of result columns that the routes fill: allocated without being
// cleared, so that its pages are first touched by the threads that compute
// them, and a run pays for no second pass over memory it is about to write
// (and no page touched twice from different threads).
template <class T>
struct uncleared_allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = uncleared_allocator<U>;
  };
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// Results owned, one column per component, sized to the run: zeros with the
// standard allocator, uncleared with uncleared_allocator (for storage a
// route fills whole before anything reads it).
template <class Allocator = std::allocator<double>>
struct basic_result_columns {
  std::int64_t count = 0;
  std::vector<double, Allocator> disp, strn, tilt;

  explicit basic_result_columns(std::int64_t n = 0)
      : count(n), disp(3 * static_cast<std::size_t>(n)), strn(6 * static_cast<std::size_t>(n)),
        tilt(2 * static_cast<std::size_t>(n)) {}
  results_view view() {
    return {field<3>::columns(disp.data(), count), field<6>::columns(strn.data(), count),
            field<2>::columns(tilt.data(), count)};
  }
  const_results_view view() const {
    return {field<3, const double>::columns(disp.data(), count), field<6, const double>::columns(strn.data(), count),
            field<2, const double>::columns(tilt.data(), count)};
  }
};
using result_columns = basic_result_columns<>;
using uncleared_result_columns = basic_result_columns<uncleared_allocator<double>>;

} // namespace korva
