#pragma once
// The point sources that the layered route cuts the rectangles into.

#include <array>
#include <cstddef>
#include <vector>

namespace korva {

// Source k at (x[k], y[k]) and depth z[k] (m, positive down) with the five
// weights w[k]: the moment-tensor components xy, xz, zz, (xx - yy)/2 and yz of
// its double couple (x along strike 0, z down) times slip and patch area, or
// of any deviatoric potency tensor; and ex[k], its explosion weight (volume
// change, m^3: tables/green_tables.hpp), zero for a source without one.
struct point_sources {
  std::vector<double> x, y, z;
  std::vector<std::array<double, 5>> w;
  std::vector<double> ex;

  std::size_t size() const { return x.size(); }
  void reserve(std::size_t n) {
    x.reserve(n);
    y.reserve(n);
    z.reserve(n);
    w.reserve(n);
    ex.reserve(n);
  }
  void push_back(double xk, double yk, double zk, const std::array<double, 5>& wk, double exk = 0) {
    x.push_back(xk);
    y.push_back(yk);
    z.push_back(zk);
    w.push_back(wk);
    ex.push_back(exk);
  }
};

} // namespace korva
