// Okada (1985), Table 2: published surface values (z = 0) for a point source
// and three finite faults in a Poisson medium (lambda = mu, alpha = 2/3).
//
// The paper's finite fault spans 0 <= s <= L along strike and 0 <= w <= W up
// the dip from the reference point (0, 0, -d), which is a corner of its deep
// edge. dc3d's rectangle is (s, w cos(dip), -depth + w sin(dip)) for
// al1 <= s <= al2 and aw1 <= w <= aw2, so the paper's fault is depth = d,
// al1 = 0, al2 = L, aw1 = 0, aw2 = W.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "app/okada_entry.hpp"
#include "okada/dc3d.hpp"
#include "okada/dc3d0.hpp"

namespace korva {
namespace {

constexpr float alpha = 2.0f / 3.0f;

// Columns of the table: ux, uy, uz, dux/dx, dux/dy, duy/dx, duy/dy, duz/dx, duz/dy.
using row9 = std::array<double, 9>;

struct check_case {
  const char* label;
  bool point;
  float x, y, depth, dip, al1, al2, aw1, aw2;
  float strike_sign; // applied to the strike-slip dislocation
  row9 strike, dip_slip;
};

// The twelve outputs of one evaluation, in the order of dc3d's arguments.
struct outputs {
  std::array<float, 12> u;
  int iret;
};

outputs evaluate(const check_case& c, float d1, float d2) {
  outputs o{};
  auto& u = o.u;
  if (c.point) {
    dc3d0(alpha, c.x, c.y, 0.0f, c.depth, c.dip, d1, d2, 0.0f, 0.0f, u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7],
          u[8], u[9], u[10], u[11], o.iret);
  } else {
    dc3d(alpha, c.x, c.y, 0.0f, c.depth, c.dip, c.al1, c.al2, c.aw1, c.aw2, d1, d2, 0.0f, u[0], u[1], u[2], u[3], u[4],
         u[5], u[6], u[7], u[8], u[9], u[10], u[11], o.iret);
  }
  return o;
}

row9 table_columns(const std::array<float, 12>& u) {
  // ux uy uz uxx uyx uzx uxy uyy uzy uxz uyz uzz  ->  table order
  return {u[0], u[1], u[2], u[3], u[6], u[4], u[7], u[5], u[8]};
}

// A printed value with four significant figures: the computed one must round
// to it. A printed 0 is a zero by symmetry.
void expect_printed(double want, double got, int column) {
  SCOPED_TRACE("column " + std::to_string(column));
  if (want == 0) {
    EXPECT_NEAR(got, 0.0, 1e-9);
    return;
  }
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(want))) - 3);
  EXPECT_NEAR(got, want, 0.5 * unit * 1.0001) << "printed " << want;
}

// One case a row, as the table it is (not laid out by clang-format).
// clang-format off
const check_case cases[] = {
    {"case 1, point source", true, 2, 3, 4, 70, 0, 0, 0, 0, 1,
     {-9.447E-4, -1.023E-3, -7.420E-4, -2.286E-4, -1.425E-4, -2.051E-4, -3.007E-4, -6.259E-5, -1.693E-4},
     {-1.172E-3, -2.082E-3, -2.532E-3, -1.526E-4, -3.544E-4, +6.983E-4, -1.154E-3, +8.707E-4, -6.345E-4}},
    {"case 2, dip 70", false, 2, 3, 4, 70, 0, 3, 0, 2, 1,
     {-8.689E-3, -4.298E-3, -2.747E-3, -1.220E-3, +2.470E-4, -8.191E-3, -5.814E-4, -5.175E-3, +2.945E-4},
     {-4.682E-3, -3.527E-2, -3.564E-2, -8.867E-3, -1.519E-4, +4.057E-3, -1.035E-2, +4.088E-3, +2.626E-3}},
    {"case 3, dip 90", false, 0, 0, 4, 90, 0, 3, 0, 2, 1,
     {0, +5.253E-3, 0, 0, -1.864E-2, -2.325E-3, 0, 0, +2.289E-2},
     {0, 0, 0, 0, +2.748E-2, 0, 0, 0, -7.166E-2}},
    // Dip -90 puts the fault between depths 4 and 6. The same rectangle with
    // dip +90 has its reference point at depth 6 (w from 0 to 2 up the dip);
    // the fault normal flips, which reverses the sense of the strike slip.
    {"case 4, dip -90 as dip 90 from depth 6", false, 0, 0, 6, 90, 0, 3, 0, 2, -1,
     {0, -1.303E-3, 0, 0, +2.726E-3, +7.345E-4, 0, 0, -4.422E-3},
     {0, 0, 0, 0, +5.157E-3, 0, 0, 0, -1.901E-2}},
    // The same fault hanging down from depth 4 (aw1 = -2, aw2 = 0), the
    // placement the route uses.
    {"case 4, dip -90 as dip 90 hanging from depth 4", false, 0, 0, 4, 90, 0, 3, -2, 0, -1,
     {0, -1.303E-3, 0, 0, +2.726E-3, +7.345E-4, 0, 0, -4.422E-3},
     {0, 0, 0, 0, +5.157E-3, 0, 0, 0, -1.901E-2}},
};
// clang-format on

TEST(Okada85Table2, StrikeAndDipSlipAtTheSurface) {
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      SCOPED_TRACE("strike slip");
      const outputs o = evaluate(c, c.strike_sign, 0.0f);
      EXPECT_EQ(o.iret, 0);
      const row9 got = table_columns(o.u);
      for (int k = 0; k < 9; ++k) expect_printed(c.strike[k], got[k], k);
    }
    {
      SCOPED_TRACE("dip slip");
      const outputs o = evaluate(c, 0.0f, 1.0f);
      EXPECT_EQ(o.iret, 0);
      const row9 got = table_columns(o.u);
      for (int k = 0; k < 9; ++k) expect_printed(c.dip_slip[k], got[k], k);
    }
  }
}

// The paper's case 4 itself, at dip -90: the clamp gives sd = -1 exactly and
// the fault hangs from depth 4 to 6 with w running down (aw1 = 0, aw2 = 2).
TEST(Okada85Table2, Case4AtDipMinus90) {
  const check_case& c = cases[3];
  check_case direct = c;
  direct.depth = 4;
  direct.dip = -90;
  {
    const outputs o = evaluate(direct, 1.0f, 0.0f);
    const row9 got = table_columns(o.u);
    for (int k = 0; k < 9; ++k) expect_printed(c.strike[k], got[k], k);
  }
  {
    const outputs o = evaluate(direct, 0.0f, 1.0f);
    const row9 got = table_columns(o.u);
    for (int k = 0; k < 9; ++k) expect_printed(c.dip_slip[k], got[k], k);
  }
}

} // namespace
} // namespace korva
