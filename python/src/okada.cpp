// The homogeneous half-space: the route over stations, the unit responses of
// rectangles, and the two dislocation routines one source at a time.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "aliasing.hpp"
#include "arrays.hpp"
#include "bindings.hpp"
#include "diagnostics.hpp"
#include "interrupt.hpp"
#include "point_rows.hpp"
#include "results.hpp"

#include "base/constants.hpp"
#include "base/errors.hpp"
#include "okada/dc3d.hpp"
#include "okada/dc3d0.hpp"
#include "okada/dccon.hpp"
#include "okada/point_sources.hpp"
#include "okada/route.hpp"
#include "okada/unit_responses.hpp"

namespace korva::python {

namespace {

// A NaN compares false with 0, so the sign test alone would let one through; that is why finite is
// called first. Depth 0, the free surface itself, is accepted.
double observation_depth(double depth) {
  finite(depth, "depth");
  if (depth < 0)
    refuse("depth = " + show(depth) +
           " m puts the stations above the surface (the observation depth is positive down)");
  return depth;
}

// The stations at their observation depth: depth a number (one depth for
// all, checked as observation_depth does) or a one-dimensional array with a
// depth per station (each checked so); held keeps that array alive.
struct placed_stations {
  stations st;
  double common = 0;
  std::optional<doubles> held;
};

placed_stations placed(const doubles& x, const doubles& y, const py::object& depth) {
  placed_stations p;
  if (py::isinstance<py::array>(depth)) {
    p.held = doubles::ensure(depth);
    if (!*p.held) refuse("depth must be a number or an array of numbers");
    p.st = stations_of(x, y, *p.held);
  } else {
    p.st = stations_of(x, y);
    p.common = observation_depth(depth.cast<double>());
  }
  return p;
}

// The route over the stations for the rectangles rs (checked), into out's
// arrays (field_arrays) or new ones.
py::dict route(const placed_stations& p, const std::vector<rectangle>& rs, const medium& m, double lam, double mu,
               const py::object& out) {
  const stations& st = p.st;
  field_arrays f(st.count, out);
  summary_sink sink;
  interruption stop;
  // The stations in a rectangle's edge band, where the kernels return exact
  // zeros (a Python array only when there are any, so that repeated calls
  // with out= allocate none).
  std::vector<unsigned char> edge(static_cast<std::size_t>(st.count), 0);
  {
    py::gil_scoped_release free;
    results_view v = f.view();
    v.edge = edge.data();
    okada_route(rs, m, p.common, st, 0, st.count, v, sink, stop.sink());
    f.form_stresses(m, st, p.common);
  }
  py::dict d = f.to_dict(sink);
  d["edge"] = py::none();
  if (std::any_of(edge.begin(), edge.end(), [](unsigned char e) { return e != 0; })) {
    py::array_t<bool> mask(static_cast<py::ssize_t>(edge.size()));
    for (std::size_t i = 0; i < edge.size(); ++i) mask.mutable_data()[i] = edge[i] != 0;
    d["edge"] = mask;
  }
  if (p.held)
    d["depth"] = *p.held;
  else
    d["depth"] = p.common;
  d["lam"] = lam;
  d["mu"] = mu;
  return d;
}

py::dict okada(const doubles& x, const doubles& y, const contiguous_doubles& rects, double lam, double mu,
               const py::object& depth, const py::object& out) {
  const placed_stations p = placed(x, y, depth);
  const std::vector<rectangle> rs = rectangles_of(rects, true);
  const medium m = medium_of(lam, mu);
  return route(p, rs, m, lam, mu, out);
}

// Point sources (okada/point_sources.hpp), one row each: kind 0 moment tensors
// (x, y, depth, Mxx, Myy, Mzz, Mxy, Myz, Mzx; with rtp the catalogue's Mrr,
// Mtt, Mpp, Mrt, Mrp, Mtp), kind 1 Mogi sources (x, y, depth, dV), kind 2
// openings (x, y, depth, potency, strike, dip); each value finite, the depth
// above 0 (a stop_error, ValueError, naming the source).
std::vector<rectangle> point_rectangles(const contiguous_doubles& sources, int kind, bool rtp, const medium& m) {
  std::vector<rectangle> out;
  for_each_point_row(sources, static_cast<point_kind>(kind), rtp, [&](const double* v, std::size_t) {
    if (kind == 0)
      add_moment_tensor(v[0], v[1], v[2], tensor_of_row(v, rtp), m, out);
    else if (kind == 1)
      add_mogi(v[0], v[1], v[2], v[3], m, out);
    else
      out.push_back(point_opening(v[0], v[1], v[2], v[3], v[4], v[5]));
  });
  return out;
}

py::dict point_sources(const doubles& x, const doubles& y, const contiguous_doubles& sources, int kind, bool rtp,
                       double lam, double mu, const py::object& depth, const py::object& out) {
  const placed_stations p = placed(x, y, depth);
  const medium m = medium_of(lam, mu);
  return route(p, point_rectangles(sources, kind, rtp, m), m, lam, mu, out);
}

py::array unit_responses(const doubles& x, const doubles& y, const contiguous_doubles& rects, double lam, double mu,
                         const py::object& depth, const py::object& out, bool opening) {
  // Coordinates (and depths) that share memory with out are read from a copy
  // (aliasing.hpp).
  const doubles xs = apart_from(x, out), ys = apart_from(y, out);
  const py::object ds = py::isinstance<py::array>(depth) ? py::object(apart_from(doubles::ensure(depth), out)) : depth;
  const placed_stations p = placed(xs, ys, ds);
  const stations& st = p.st;
  const std::vector<rectangle> rs = rectangles_of(rects, true);
  const medium m = medium_of(lam, mu);
  unit_response_view view;
  py::array matrix = unit_matrix(out, st.count, static_cast<std::int64_t>(rs.size()), view, opening ? 3 : 2);
  summary_sink sink;
  interruption stop;
  {
    py::gil_scoped_release free;
    okada_unit_responses(rs, m, p.common, st, 0, st.count, view, sink, stop.sink(), opening);
  }
  return matrix;
}

// The single-precision arguments of the routines: each value rounded to
// float, as the route hands it over, and refused when it is not finite there.
float single(double v, const char* name) {
  // A value such as 1e39 is finite in double but overflows to infinity in float, so both forms are
  // tested; 1e-50 underflows to 0 and passes.
  const auto f = static_cast<float>(v);
  if (!std::isfinite(v) || !std::isfinite(f))
    refuse(std::string(name) + " must be a finite number in single precision, not " + show(v));
  return f;
}

// "x[i]", "y[i]" or "z[i]", for messages.
std::string station_name(int c, std::int64_t i) {
  std::string name(1, "xyz"[c]);
  name += '[';
  name += std::to_string(i);
  name += ']';
  return name;
}

struct station_floats {
  std::vector<float> x, y, z;
};

station_floats station_floats_of(const doubles& x, const doubles& y, const doubles& z) {
  const stations st = stations_of(x, y);
  if (z.ndim() != 1 || z.shape(0) != st.count) refuse("z must be one-dimensional with as many values as x and y");
  station_floats s;
  const auto n = static_cast<std::size_t>(st.count);
  s.x.resize(n), s.y.resize(n), s.z.resize(n);
  auto zs = z.unchecked<1>();
  for (std::int64_t i = 0; i < st.count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double v[3] = {st.x[i], st.y[i], zs(i)};
    float* const to[3] = {&s.x[k], &s.y[k], &s.z[k]};
    for (int c = 0; c < 3; ++c) {
      *to[c] = static_cast<float>(v[c]);
      // The test is made here and single is called just to throw, so no name string is built for a
      // good value.
      if (!std::isfinite(v[c]) || !std::isfinite(*to[c])) single(v[c], station_name(c, i).c_str());
    }
    // The sign is tested on the rounded value while the message shows the double given; z = 1e-50
    // becomes 0 and counts as on the surface.
    if (s.z[k] > 0)
      refuse(station_name(2, i) + " = " + show(zs(i)) +
             ": the station lies above the surface (z is up, the medium is z <= 0)");
  }
  return s;
}

// alpha = (lambda + mu)/(lambda + 2 mu) of an elastic solid lies in (1/4, 1);
// 1 is the incompressible limit.
float medium_constant(double alpha) {
  // The range is tested after rounding: lambda = mu gives 2/3 and passes, while 0.25 + 1e-9 rounds
  // to 0.25f and is refused.
  const float a = single(alpha, "alpha");
  if (!(a > 0.25f && a <= 1.0f))
    refuse("alpha = " + show(alpha) +
           " belongs to no elastic solid: (lambda + mu)/(lambda + 2 mu) lies above 1/4 and at most 1");
  return a;
}

float source_depth(double depth) {
  const float d = single(depth, "depth");
  if (d < 0) refuse("depth = " + show(depth) + " m puts the source above the surface (depth is positive down)");
  return d;
}

py::tuple dc3d_all(double alpha, const doubles& x, const doubles& y, const doubles& z, double depth, double dip,
                   double al1, double al2, double aw1, double aw2, double disl1, double disl2, double disl3) {
  const float a = medium_constant(alpha);
  const station_floats s = station_floats_of(x, y, z);
  const float d = source_depth(depth), dp = single(dip, "dip");
  const float l1 = single(al1, "al1"), l2 = single(al2, "al2"), w1 = single(aw1, "aw1"), w2 = single(aw2, "aw2");
  const float d1 = single(disl1, "disl1"), d2 = single(disl2, "disl2"), d3 = single(disl3, "disl3");
  if (!(l1 <= l2)) refuse("al1 = " + show(al1) + " must not exceed al2 = " + show(al2) + " (the extent along strike)");
  if (!(w1 <= w2)) refuse("aw1 = " + show(aw1) + " must not exceed aw2 = " + show(aw2) + " (the extent up dip)");
  // The rectangle's points lie at z = -depth + w sin(dip), w from aw1 to aw2:
  // all must lie in the medium, to the rounding of single precision.
  const double sd = std::sin(static_cast<double>(dp) * deg2rad_double);
  const double top = std::max(static_cast<double>(w1) * sd, static_cast<double>(w2) * sd) - d;
  const double rounding =
      4 * std::numeric_limits<float>::epsilon() *
      std::max({static_cast<double>(d), std::fabs(static_cast<double>(w1)), std::fabs(static_cast<double>(w2))});
  if (top > rounding)
    refuse("the rectangle reaches above the surface: its highest edge lies at z = " + show(top) +
           " (depth - w sin(dip) must stay >= 0 for w = aw1 and aw2)");

  const auto n = static_cast<std::int64_t>(s.x.size());
  py::array_t<double> u({n, std::int64_t{12}});
  py::array_t<int> iret(n);
  double* up = u.mutable_data();
  int* ip = iret.mutable_data();
  {
    py::gil_scoped_release free;
    c0_t c0;
    dccon0(static_cast<double>(a), static_cast<double>(dp), c0);
#pragma omp parallel for schedule(static) if (n > 256)
    for (std::int64_t i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      dc3d_scratch w;
      w.c0 = c0;
      out12 v;
      int r = 0;
      dc3d(w, s.x[k], s.y[k], s.z[k], d, l1, l2, w1, w2, d1, d2, d3, v, r);
      for (int c = 0; c < 12; ++c) up[12 * i + c] = static_cast<double>(v[static_cast<std::size_t>(c)]);
      ip[i] = r;
    }
  }
  return py::make_tuple(u, iret);
}

py::tuple dc3d0_all(double alpha, const doubles& x, const doubles& y, const doubles& z, double depth, double dip,
                    double pot1, double pot2, double pot3, double pot4) {
  const float a = medium_constant(alpha);
  const station_floats s = station_floats_of(x, y, z);
  const float d = source_depth(depth), dp = single(dip, "dip");
  const float p1 = single(pot1, "pot1"), p2 = single(pot2, "pot2"), p3 = single(pot3, "pot3");
  const float p4 = single(pot4, "pot4");
  const auto n = static_cast<std::int64_t>(s.x.size());
  py::array_t<double> u({n, std::int64_t{12}});
  py::array_t<int> iret(n);
  double* up = u.mutable_data();
  int* ip = iret.mutable_data();
  {
    py::gil_scoped_release free;
    c0_t c0;
    dccon0(static_cast<double>(a), static_cast<double>(dp), c0);
#pragma omp parallel for schedule(static) if (n > 256)
    for (std::int64_t i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      dc3d0_scratch w;
      w.c0 = c0;
      out12 v;
      int r = 0;
      dc3d0(w, s.x[k], s.y[k], s.z[k], d, p1, p2, p3, p4, v, r);
      for (int c = 0; c < 12; ++c) up[12 * i + c] = static_cast<double>(v[static_cast<std::size_t>(c)]);
      ip[i] = r;
    }
  }
  return py::make_tuple(u, iret);
}

} // namespace

void bind_okada(py::module_& m) {
  m.def("okada", &okada, py::arg("x"), py::arg("y"), py::arg("rects"), py::arg("lam"), py::arg("mu"), py::arg("depth"),
        py::arg("out") = py::none());
  m.def("unit_responses", &unit_responses, py::arg("x"), py::arg("y"), py::arg("rects"), py::arg("lam"), py::arg("mu"),
        py::arg("depth"), py::arg("out"), py::arg("opening"));
  m.def("point_sources", &point_sources, py::arg("x"), py::arg("y"), py::arg("sources"), py::arg("kind"),
        py::arg("rtp"), py::arg("lam"), py::arg("mu"), py::arg("depth"), py::arg("out") = py::none());
  m.def("dc3d", &dc3d_all, py::arg("alpha"), py::arg("x"), py::arg("y"), py::arg("z"), py::arg("depth"), py::arg("dip"),
        py::arg("al1"), py::arg("al2"), py::arg("aw1"), py::arg("aw2"), py::arg("disl1"), py::arg("disl2"),
        py::arg("disl3"));
  m.def("dc3d0", &dc3d0_all, py::arg("alpha"), py::arg("x"), py::arg("y"), py::arg("z"), py::arg("depth"),
        py::arg("dip"), py::arg("pot1"), py::arg("pot2"), py::arg("pot3"), py::arg("pot4"));
}

} // namespace korva::python
