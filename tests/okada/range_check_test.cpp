// Arguments of the single-precision kernels that would not be finite refuse
// the run, naming the rectangle, the point and the value; values that are
// large but stay within single precision once formed as the route forms them
// are accepted. Before, such runs gave NaN tables with exit status 0.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "model/fields.hpp"
#include "okada/range_check.hpp"
#include "okada/route.hpp"
#include "support/text_sink.hpp"

namespace korva {
namespace {

struct run_case {
  const char* label;
  std::vector<rectangle> rects;
  std::vector<double> x, y;
  double zrec0;
  std::string message; // empty: accepted
};

std::string refusal(const run_case& c) {
  try {
    check_single_precision(c.rects, {3e10, 3e10}, c.zrec0,
                           station_arrays(c.x.data(), c.y.data(), static_cast<std::int64_t>(c.x.size())), 0,
                           static_cast<std::int64_t>(c.x.size()));
  } catch (const stop_error& e) {
    return e.what();
  }
  return "";
}

const rectangle area{1.0, 0, 0, 1000, 2000, 1000, 30, 45, 90};

rectangle with(rectangle r, double rectangle::*field, double v) {
  r.*field = v;
  return r;
}

TEST(SinglePrecisionRange, RefusesWhatWouldNotBeFiniteAndNamesIt) {
  const std::string e = " Error in okada: ";
  const std::string beyond = " is beyond single precision!";
  const std::vector<double> near_x = {0, 500}, near_y = {0, 250};
  // One case a row, as the table it is (not laid out by clang-format).
  // clang-format off
  const run_case cases[] = {
      {"a plain run", {area, area}, near_x, near_y, 0, ""},
      {"slip 1e39", {area, with(area, &rectangle::slip, 1e39)}, near_x, near_y, 0,
       e + "rectangle 2: dip-slip component of the slip 1e+39" + beyond},
      {"rake 0: the strike-slip component", {with(with(area, &rectangle::slip, -1e39), &rectangle::rake, 0)}, near_x,
       near_y, 0, e + "rectangle 1: strike-slip component of the slip -1e+39" + beyond},
      {"zs 1e39", {with(area, &rectangle::zs, 1e39)}, near_x, near_y, 0, e + "rectangle 1: depth zs 1e+39" + beyond},
      {"length 1e39", {with(area, &rectangle::length, 1e39)}, near_x, near_y, 0,
       e + "rectangle 1: length 1e+39" + beyond},
      {"width 1e39", {with(area, &rectangle::width, 1e39)}, near_x, near_y, 0, e + "rectangle 1: width 1e+39" + beyond},
      {"dip 1e39", {with(area, &rectangle::dip, 1e39)}, near_x, near_y, 0, e + "rectangle 1: dip 1e+39" + beyond},
      {"zrec0 1e39", {area}, near_x, near_y, 1e39, e + "observation depth zrec0 1e+39" + beyond},
      {"a line of slip 1e35 and length 1 divides to 1e41",
       {{1e35, 0, 0, 1000, 1, 0, 0, 90, 0}}, near_x, near_y, 0,
       e + "rectangle 1: strike-slip dislocation of the line 1e+41" + beyond},
      {"a vertical line whose thin extent rounds to 0",
       {{1.0, 0, 0, 1000, 0, 1e-40, 0, 90, 90}}, near_x, near_y, 0,
       e + "rectangle 1: strike-slip dislocation of the line inf" + beyond},
      {"a point of potency 1e39", {{1e39, 0, 0, 1000, 0, 0, 0, 90, 0}}, near_x, near_y, 0,
       e + "rectangle 1: strike-slip component of the slip 1e+39" + beyond},
      {"source below the observation plane by 6e38", {with(area, &rectangle::zs, 3e38)}, near_x, near_y, -3e38,
       e + "rectangle 1: zs - zrec0 6e+38" + beyond},
      {"image above it by 6e38", {with(area, &rectangle::zs, 3e38)}, near_x, near_y, 3e38,
       e + "rectangle 1: zs + zrec0 6e+38" + beyond},
      {"xs -3e38 with a station at 3e38",
       {area, {1.0, -3e38, 0, 1000, 2000, 1000, 0, 45, 90}}, {0, 3e38, 5}, {0, 0, 0}, 0,
       e + "rectangle 2, observation point 2: offset along strike 6e+38" + beyond},
      {"the offset across strike", {{1.0, 0, 3e38, 1000, 2000, 1000, 0, 45, 90}}, {1, 2}, {2e38, -3e38}, 0,
       e + "rectangle 1, observation point 2: offset across strike 6e+38" + beyond},
      {"the kernel's offset from the far end", {{1.0, 0, 0, 1000, 3e38, 1000, 0, 45, 90}}, {0, -3e38}, {0, 0}, 0,
       e + "rectangle 1, observation point 2: offset along strike from the far end -6e+38" + beyond},
      // Of several faults the first in point order is named (a run split
      // into blocks of points names the same), a rectangle's own before any.
      {"point 2 beyond for rectangle 1, point 1 for rectangle 2",
       {area, {1.0, -3e38, 0, 1000, 2000, 1000, 0, 45, 90}}, {1e38, 3.5e38}, {0, 0}, 0,
       e + "rectangle 2, observation point 1: offset along strike 4e+38" + beyond},
      {"rectangle 1 at point 1, the depth of rectangle 2",
       {{1.0, -3e38, 0, 1000, 2000, 1000, 0, 45, 90}, with(area, &rectangle::zs, 1e39)}, {1e38}, {0}, 0,
       e + "rectangle 2: depth zs 1e+39" + beyond},
      // Large coordinates whose offsets are small: the bound over the box of
      // the stations does not settle it, the stations one by one do.
      {"all at 3e38 but a kilometre apart", {{1.0, 3e38, -3e38, 1000, 2000, 1000, 30, 45, 90}},
       {3e38, 3e38 + 1000, 3e38 - 500}, {-3e38, -3e38, -3e38 + 100}, 0, ""},
      {"offsets just within single precision", {{1.0, -1.7e38, 0, 1000, 2000, 1000, 0, 45, 90}}, {1.7e38}, {0}, 0,
       ""},
      {"and just beyond", {{1.0, -1.7e38, 0, 1000, 2000, 1000, 0, 45, 90}}, {1.71e38}, {0}, 0,
       e + "rectangle 1, observation point 1: offset along strike 3.41e+38" + beyond},
      {"no stations: nothing to compute", {with(area, &rectangle::slip, 1e39)}, {}, {}, 0, ""},
      {"opening 1e39", {with(area, &rectangle::opening, -1e39)}, near_x, near_y, 0,
       e + "rectangle 1: opening -1e+39" + beyond},
      {"a line of opening 1e35 and length 1 divides to 1e41",
       {{0, 0, 0, 1000, 1, 0, 0, 90, 0, 1e35}}, near_x, near_y, 0,
       e + "rectangle 1: opening of the line 1e+41" + beyond},
  };
  // clang-format on
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(refusal(c), c.message);
  }
}

// The route refuses before it computes: the results it was handed are left
// as they were.
TEST(SinglePrecisionRange, TheRouteRefusesBeforeComputing) {
  const std::vector<rectangle> rects = {area, {1e35, 0, 0, 1000, 1, 0, 0, 90, 0}};
  const std::vector<double> x = {0, 1000}, y = {0, 500};
  result_columns out(2);
  for (double& v : out.disp) v = 7;
  korva_test::text_sink sink;
  EXPECT_THROW(okada_route(rects, {3e10, 3e10}, 0, station_arrays(x.data(), y.data(), 2), 0, 2, out.view(), sink),
               stop_error);
  for (double v : out.disp) EXPECT_EQ(v, 7.0);
}

} // namespace
} // namespace korva
