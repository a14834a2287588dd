// Physical laws that dc3d and dc3d0 must obey whatever the source: a
// traction-free surface, derivatives that are the derivatives of the
// displacements, elastic equilibrium inside the medium, and a small
// rectangle far away acting as a point source of the same potency.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "helpers.hpp"

namespace korva::test {
namespace {

using field = std::function<result(float, float, float)>;

struct source_case {
  std::string label;
  field f;
};

std::vector<source_case> sources() {
  std::vector<source_case> s;
  const rect rects[] = {
      {2.0f / 3.0f, 4, 70, 0, 3, 0, 2, 1, 0.5f},
      {2.0f / 3.0f, 2, 30, -1, 2, -3, 0, 0.7f, -1.2f},
      {0.75f, 3, 90, -2, 2, -2, 0, 1, 1},
      {0.6f, 5, 120, 0, 4, -2, 1, -0.3f, 1},
  };
  for (const rect& r : rects) {
    s.push_back(
        {"rectangle dip " + std::to_string(r.dip), [r](float x, float y, float z) { return eval(r, x, y, z); }});
  }
  const point points[] = {
      {2.0f / 3.0f, 4, 70, 1, 0.5f},
      {0.75f, 3, 90, -0.4f, 1},
      {0.6f, 2.5f, 30, 1, -2},
  };
  for (const point& p : points) {
    s.push_back({"point dip " + std::to_string(p.dip), [p](float x, float y, float z) { return eval(p, x, y, z); }});
  }
  // Openings, alone and with slip, at a dip of the general forms, a
  // near-vertical one (the forms without the division by cos(dip)) and the
  // vertical.
  const rect openings[] = {
      {2.0f / 3.0f, 4, 70, 0, 3, 0, 2, 0, 0, 1},
      {0.6f, 3, 40, -1, 2, -2.5f, 0.5f, 0.5f, -0.3f, 0.8f},
      {0.75f, 3, 89.5f, -2, 2, -2, 0, 0, 0, -1},
      {2.0f / 3.0f, 2.5f, 90, -1, 1, -1.5f, 0, 0.2f, 0, 1},
  };
  for (const rect& r : openings) {
    s.push_back({"opening dip " + std::to_string(r.dip), [r](float x, float y, float z) { return eval(r, x, y, z); }});
  }
  // Tensile and inflation point sources, alone and with slip.
  const point new_points[] = {
      {2.0f / 3.0f, 4, 70, 0, 0, 1, 0},
      {0.6f, 3, 90, 0.5f, 0, -1, 0},
      {0.75f, 2.5f, 25, 0, 0, 0, 1},
      {2.0f / 3.0f, 3.5f, 55, 0.3f, -0.2f, 0.7f, -0.4f},
  };
  for (const point& p : new_points) {
    s.push_back({"tensile/inflation point dip " + std::to_string(p.dip),
                 [p](float x, float y, float z) { return eval(p, x, y, z); }});
  }
  return s;
}

double alpha_of(const std::string& label, int index) {
  (void)label;
  const double alphas[] = {2.0 / 3.0, 2.0 / 3.0, 0.75,      0.6,       2.0 / 3.0, 0.75, 0.6,      2.0 / 3.0,
                           0.6,       0.75,      2.0 / 3.0, 2.0 / 3.0, 0.6,       0.75, 2.0 / 3.0};
  return static_cast<double>(static_cast<float>(alphas[index]));
}

struct station {
  float x, y;
};
const station stations[] = {{2, 3}, {-1.5f, 0.75f}, {5, -4}, {0.25f, -2.5f}, {6.5f, 1.25f}};

// At z = 0 the tractions on horizontal planes, sigma_xz, sigma_yz and sigma_zz
// (here over mu), vanish.
TEST(HalfSpaceLaws, FreeSurfaceIsTractionFree) {
  const auto src = sources();
  for (size_t n = 0; n < src.size(); ++n) {
    SCOPED_TRACE(src[n].label);
    const double lm = lambda_over_mu(alpha_of(src[n].label, static_cast<int>(n)));
    for (const station& st : stations) {
      SCOPED_TRACE(testing::Message() << "station " << st.x << " " << st.y);
      const result o = src[n].f(st.x, st.y, 0.0f);
      ASSERT_EQ(o.iret, 0);
      const double scale = max_abs(o, 3, 12);
      const double div = o.grad(0, 0) + o.grad(1, 1) + o.grad(2, 2);
      EXPECT_LT(std::fabs(o.grad(0, 2) + o.grad(2, 0)), 1e-5 * scale);
      EXPECT_LT(std::fabs(o.grad(1, 2) + o.grad(2, 1)), 1e-5 * scale);
      EXPECT_LT(std::fabs(lm * div + 2 * o.grad(2, 2)), 1e-5 * scale);
    }
  }
}

// The nine derivative outputs against central differences of the
// displacement outputs (steps of 1/64, exact in single precision).
TEST(HalfSpaceLaws, DerivativesMatchCentralDifferences) {
  const float h = 1.0f / 64;
  for (const source_case& s : sources()) {
    SCOPED_TRACE(s.label);
    for (const station& st : stations) {
      for (float z : {-0.5f, -1.5f}) {
        SCOPED_TRACE(testing::Message() << "station " << st.x << " " << st.y << " " << z);
        const result o = s.f(st.x, st.y, z);
        const double scale = max_abs(o, 3, 12);
        for (int j = 0; j < 3; ++j) {
          float p[3] = {st.x, st.y, z}, m[3] = {st.x, st.y, z};
          p[j] += h;
          m[j] -= h;
          const result up = s.f(p[0], p[1], p[2]);
          const result down = s.f(m[0], m[1], m[2]);
          for (int i = 0; i < 3; ++i) {
            const double fd = (static_cast<double>(up.u[i]) - down.u[i]) / (2.0 * h);
            EXPECT_NEAR(o.grad(i, j), fd, 2e-4 * scale) << "d u" << i << " / d x" << j;
          }
        }
      }
    }
  }
}

// Navier's equation without body force: (lambda + mu) grad div u +
// mu laplacian u = 0, from second differences of the displacements alone.
// The residual of the differences at steps h and h/2 is extrapolated to step
// 0 (Richardson), which removes the h^2 truncation near the sources.
struct navier_residual {
  double r[3];
  double scale; // the largest second derivative
  double noise; // what single-precision rounding of u can contribute
};

navier_residual navier(const field& f, const float x0[3], float h, double lm) {
  auto at = [&](int j, int sj, int k, int sk) {
    float x[3] = {x0[0], x0[1], x0[2]};
    x[j] += static_cast<float>(sj) * h;
    x[k] += static_cast<float>(sk) * h;
    return f(x[0], x[1], x[2]);
  };
  const result c = f(x0[0], x0[1], x0[2]);
  // second[i][j][k] = d2 u_i / dx_j dx_k
  double second[3][3][3];
  for (int j = 0; j < 3; ++j) {
    for (int k = j; k < 3; ++k) {
      const result pp = at(j, 1, k, 1), pm = at(j, 1, k, -1), mp = at(j, -1, k, 1), mm = at(j, -1, k, -1);
      const result p = at(j, 1, k, 0), m = at(j, -1, k, 0);
      for (int i = 0; i < 3; ++i) {
        const double v = j == k ? (static_cast<double>(p.u[i]) - 2.0 * c.u[i] + m.u[i]) / (h * h)
                                : (static_cast<double>(pp.u[i]) - pm.u[i] - mp.u[i] + mm.u[i]) / (4.0 * h * h);
        second[i][j][k] = second[i][k][j] = v;
      }
    }
  }
  // Each second difference combines up to four outputs rounded to single
  // precision (relative 6e-8) over h^2; the residual adds seven of them.
  navier_residual out{{0, 0, 0}, 0, 7 * 4 * 6e-8 * max_abs(c, 0, 3) / (h * h) * (lm + 2)};
  for (auto& a : second)
    for (auto& b : a)
      for (double v : b) out.scale = std::max(out.scale, std::fabs(v));
  for (int i = 0; i < 3; ++i) {
    double grad_div = 0, laplacian = 0;
    for (int k = 0; k < 3; ++k) grad_div += second[k][i][k];
    for (int j = 0; j < 3; ++j) laplacian += second[i][j][j];
    out.r[i] = (lm + 1) * grad_div + laplacian;
  }
  return out;
}

TEST(HalfSpaceLaws, StressIsInEquilibriumInsideTheMedium) {
  const float h = 1.0f / 8;
  const auto src = sources();
  for (size_t n = 0; n < src.size(); ++n) {
    SCOPED_TRACE(src[n].label);
    const double lm = lambda_over_mu(alpha_of(src[n].label, static_cast<int>(n)));
    for (const station& st : stations) {
      SCOPED_TRACE(testing::Message() << "station " << st.x << " " << st.y);
      const float x0[3] = {st.x, st.y, -1.0f};
      const navier_residual coarse = navier(src[n].f, x0, h, lm);
      const navier_residual fine = navier(src[n].f, x0, h / 2, lm);
      for (int i = 0; i < 3; ++i) {
        EXPECT_LT(std::fabs((4 * fine.r[i] - coarse.r[i]) / 3), 5e-4 * fine.scale + 2 * fine.noise)
            << "component " << i;
      }
    }
  }
}

// Across the plane of a rectangle, well inside it (at least 10 band widths
// from its edges), the displacement jumps by the dislocation: u+ - u- is the
// slip vector for shear and b n for an opening, with n = (0, -sin dip,
// cos dip) the normal towards the side +. Stations at +-1e-5 of the width
// from the plane (more than the 1e-6 m within which a station is on it).
TEST(HalfSpaceLaws, DisplacementJumpsByTheDislocationAcrossThePlane) {
  struct jump_case {
    float dip, d1, d2, d3;
  };
  const jump_case cases[] = {{70, 0, 0, 1}, {40, 0, 0, -0.5f}, {89.5f, 0, 0, 1},        {90, 0, 0, 2}, {120, 0, 0, 1},
                             {30, 1, 0, 0}, {30, 0, 1, 0},     {55, 0.3f, -0.4f, 0.7f}, {15, 0, 0, 1}};
  const float width = 4, length = 6, depth = 5;
  for (const jump_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dip " << c.dip << " dislocation " << c.d1 << " " << c.d2 << " " << c.d3);
    const rect r{2.0f / 3.0f, depth, c.dip, 0, length, -width, 0, c.d1, c.d2, c.d3};
    const double dip = static_cast<double>(c.dip) * 3.141592653589793 / 180;
    const double sd = std::sin(dip), cd = std::cos(dip);
    const double n[3] = {0, -sd, cd}, up_dip[3] = {0, cd, sd};
    const double off = 1e-5 * width;
    for (double s : {1.5, 3.0, 4.5}) {
      for (double w : {-1.0, -2.0, -3.0}) {
        const double p[3] = {s, w * cd, -depth + w * sd};
        auto at = [&](double sign) {
          return eval(r, static_cast<float>(p[0] + sign * off * n[0]), static_cast<float>(p[1] + sign * off * n[1]),
                      static_cast<float>(p[2] + sign * off * n[2]));
        };
        const result plus = at(1), minus = at(-1);
        ASSERT_EQ(plus.iret, 0);
        ASSERT_EQ(minus.iret, 0);
        const double b = std::sqrt(static_cast<double>(c.d1 * c.d1 + c.d2 * c.d2 + c.d3 * c.d3));
        for (int i = 0; i < 3; ++i) {
          const double want = static_cast<double>(c.d1) * (i == 0) + static_cast<double>(c.d2) * up_dip[i] +
                              static_cast<double>(c.d3) * n[i];
          EXPECT_NEAR(static_cast<double>(plus.u[i]) - minus.u[i], want, 1e-4 * b)
              << "component " << i << " at s " << s << " w " << w;
        }
      }
    }
  }
}

// Mogi's small spherical source at depth d changing its volume by dV: at the
// free surface, with Poisson's ratio 0.3, u_r = (1 - nu) dV r/(pi R^3) and
// the uplift u_z = (1 - nu) dV d/(pi R^3) (z up here), R^2 = r^2 + d^2. Its
// moment tensor (lambda + 2 mu) dV I is that of pot4 = (lambda + 2 mu)/mu dV.
TEST(HalfSpaceLaws, InflationAtTheSurfaceIsMogisSource) {
  const double nu = 0.3, lm = 2 * nu / (1 - 2 * nu);
  const float alpha = static_cast<float>((lm + 1) / (lm + 2));
  const double dv = 1e6, d = 2500;
  const point mogi{alpha, static_cast<float>(d), 50, 0, 0, 0, static_cast<float>((lm + 2) * dv)};
  for (const station& st : {station{0, 0}, station{1000, 0}, station{-700, 2400}, station{3000, -4000}}) {
    SCOPED_TRACE(testing::Message() << "station " << st.x << " " << st.y);
    const result o = eval(mogi, st.x, st.y, 0);
    ASSERT_EQ(o.iret, 0);
    const double r2 = static_cast<double>(st.x * st.x + st.y * st.y), big_r3 = std::pow(r2 + d * d, 1.5);
    const double f = (1 - nu) * dv / (3.141592653589793 * big_r3);
    EXPECT_NEAR(o.u[0], f * static_cast<double>(st.x), 1e-6 * f * d);
    EXPECT_NEAR(o.u[1], f * static_cast<double>(st.y), 1e-6 * f * d);
    EXPECT_NEAR(o.u[2], f * d, 1e-6 * f * d);
  }
}

// A rectangle of side 2a = 0.1 with dislocation D, seen from several metres,
// is a point source of potency D (2a)^2 at its centre.
TEST(HalfSpaceLaws, SmallRectangleFarAwayIsAPointSource) {
  const float a = 0.05f;
  struct small_case {
    float depth, dip, d1, d2, d3;
  };
  const small_case cases[] = {{4, 70, 1, 0, 0},       {4, 70, 0, 1, 0},  {3, 90, 0.5f, -1, 0}, {6, 25, -1, 0.3f, 0},
                              {4, 70, 0, 0, 1},       {3, 90, 0, 0, -1}, {5, 40, 0, 0, 1},     {6, 25, 0.2f, 0, 0.8f},
                              {3.5f, 89.5f, 0, 0, 1}, {4, 0, 0, 0, 1}};
  const station far[] = {{5, 3}, {-4, -2}, {1, 6}};
  for (const small_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dip " << c.dip << " slip " << c.d1 << " " << c.d2 << " opening " << c.d3);
    const rect r{2.0f / 3.0f, c.depth, c.dip, -a, a, -a, a, c.d1, c.d2, c.d3};
    const float area = (2 * a) * (2 * a);
    const point p{2.0f / 3.0f, c.depth, c.dip, c.d1 * area, c.d2 * area, c.d3 * area};
    for (const station& st : far) {
      for (float z : {0.0f, -2.0f}) {
        SCOPED_TRACE(testing::Message() << "station " << st.x << " " << st.y << " " << z);
        const result fr = eval(r, st.x, st.y, z);
        const result fp = eval(p, st.x, st.y, z);
        const double disp_scale = max_abs(fp, 0, 3), grad_scale = max_abs(fp, 3, 12);
        for (int i = 0; i < 12; ++i) {
          EXPECT_NEAR(fr.u[i], fp.u[i], 1e-3 * (i < 3 ? disp_scale : grad_scale)) << "output " << i;
        }
      }
    }
  }
}

} // namespace
} // namespace korva::test
