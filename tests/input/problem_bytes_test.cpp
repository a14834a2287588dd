// A problem handed to another process as bytes arrives whole: every member
// as it was read, the points with it or left behind, and bytes that are cut
// short are refused rather than read as a smaller problem.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "input/problem_bytes.hpp"

using namespace korva;

namespace {

// Neighbouring members get different values, so that two swapped or shifted in the bytes show up.
// The counts nrec and nrect agree with the lengths of the vectors; the rest need not make a
// problem the input reader would accept.
problem every_member_set() {
  problem p;
  p.ixyrec = 1, p.nrec = 3, p.nxrec = 4, p.nyrec = 5;
  p.xrec1 = 1.5, p.xrec2 = -2.25, p.yrec1 = 3e7, p.yrec2 = -0.0;
  p.x = {1, 2, 3}, p.y = {4, 5, 6.125};
  p.outdir = make_name80("'out dir/' rest");
  p.iout = {1, 0, 1, 2};
  for (int k = 0; k < 4; ++k) p.outfile[static_cast<std::size_t>(k)] = make_name80("table" + std::to_string(k));
  p.nrect = 2;
  p.rects = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0.5, -1e4, 2e4, 0, 0, 3e3, 359.5, 90, -180}};
  p.iearth = 1, p.zrec0 = 123.5, p.elastic = {3.2e10, 2.9e10};
  p.grndir = make_name80("grn/");
  p.grnfile = {make_name80("ss.dat"), make_name80("ds.dat"), make_name80("cl.dat")};
  return p;
}

// Compares the representation, because == takes -0.0 and 0.0 as equal and would miss a lost sign
// in yrec2.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Leaves out x and y, which the callers check themselves, as one of them expects the points to be
// missing.
void expect_same_settings(const problem& a, const problem& b) {
  EXPECT_EQ(a.ixyrec, b.ixyrec);
  EXPECT_EQ(a.nrec, b.nrec);
  EXPECT_EQ(a.nxrec, b.nxrec);
  EXPECT_EQ(a.nyrec, b.nyrec);
  // The first element names the pair type, which the braced ones after it take on.
  for (auto [u, v] : {std::pair{a.xrec1, b.xrec1},
                      {a.xrec2, b.xrec2},
                      {a.yrec1, b.yrec1},
                      {a.yrec2, b.yrec2},
                      {a.zrec0, b.zrec0},
                      {a.elastic.lambda, b.elastic.lambda},
                      {a.elastic.mu, b.elastic.mu}})
    EXPECT_TRUE(same_bits(u, v)) << u << " " << v;
  EXPECT_EQ(a.outdir, b.outdir);
  EXPECT_EQ(a.iout, b.iout);
  EXPECT_EQ(a.outfile, b.outfile);
  EXPECT_EQ(a.nrect, b.nrect);
  // Stops here on different sizes, since the loop indexes both vectors by the length of the first.
  // It leaves only this function; the calling test goes on.
  ASSERT_EQ(a.rects.size(), b.rects.size());
  // Comparing whole rectangles as bytes is valid only while the type has no padding.
  for (std::size_t j = 0; j < a.rects.size(); ++j)
    EXPECT_EQ(std::memcmp(&a.rects[j], &b.rects[j], sizeof(rectangle)), 0);
  EXPECT_EQ(a.iearth, b.iearth);
  EXPECT_EQ(a.grndir, b.grndir);
  EXPECT_EQ(a.grnfile, b.grnfile);
}

} // namespace

TEST(ProblemBytes, EveryMemberArrives) {
  const problem p = every_member_set();
  const problem with = problem_from_bytes(problem_bytes(p));
  expect_same_settings(p, with);
  EXPECT_EQ(with.x, p.x);
  EXPECT_EQ(with.y, p.y);
  // Without the points nrec still arrives as 3, so it does not tell the length of x and y here.
  const problem without = problem_from_bytes(problem_bytes(p, with_points::no));
  expect_same_settings(p, without);
  EXPECT_TRUE(without.x.empty() && without.y.empty());
}

// The cuts range from no bytes at all to just the last one missing, and one byte too many is
// refused too: the reader must use up the bytes exactly.
TEST(ProblemBytes, CutOrLengthenedBytesAreRefused) {
  const std::string b = problem_bytes(every_member_set());
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, b.size() / 2, b.size() - 1})
    EXPECT_THROW(problem_from_bytes(b.substr(0, n)), std::length_error) << n;
  EXPECT_THROW(problem_from_bytes(b + "x"), std::length_error);
}
