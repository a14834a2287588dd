// The grid rules of every table grid: which rule a header breaks first, and
// the one wording of it, with the capacities this build was made with.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/constants.hpp"
#include "tables/grid_rules.hpp"

namespace korva::test {
namespace {

// A header that keeps every rule, from which each case departs. Six distances over 0 to 5000 make
// five steps of 1000, and five depths over 0 to 4000 make four steps of 1000.
green_header good() {
  green_header h;
  h.nr = 6, h.rmin = 0, h.rmax = 5000, h.nzs = 5, h.zsmin = 0, h.zsmax = 4000;
  h.zrec0 = 0, h.lambda = 3e10, h.mu = 3e10;
  return h;
}

TEST(GridRules, TheFirstRuleBrokenAndItsWords) {
  const std::string nd = std::to_string(max_green_distances), nz = std::to_string(max_green_depths);
  struct Case {
    const char* label;
    // A plain function pointer, so the lambdas in the rows can't capture: they use constants only,
    // while nd and nz go into the expected texts.
    void (*change)(green_header&);
    grid_checks checks;
    std::string text; // "" when the header keeps every rule
  };
  // The rows below rely on the defaults of table: a negative first distance passes, yet bad moduli
  // are refused.
  const grid_checks table{}, generator{.from_zero = true, .moduli = true};
  const grid_checks layered{.from_zero = true, .moduli = false};
  // Rows that break two rules pin the order of the checks. With nr = 1 and too many depths, the
  // capacity message must win over the one for too few distances. In the row with rmax = 4.9e-324,
  // the smallest positive double, the range still increases, but a fifth of it rounds to 0, so
  // only the step rule can catch it.
  const Case cases[] = {
      {"good", [](green_header&) {}, generator, ""},
      {"a distance beyond the capacity", [](green_header& h) { h.nr = max_green_distances + 1; }, table,
       "the number of distances must be from 2 to " + nd + ", not " + std::to_string(max_green_distances + 1)},
      {"both capacities exceeded: the distances first",
       [](green_header& h) { h.nr = max_green_distances + 1, h.nzs = max_green_depths + 1; }, table,
       "the number of distances must be from 2 to " + nd + ", not " + std::to_string(max_green_distances + 1)},
      {"one distance, depths beyond the capacity: the capacity first",
       [](green_header& h) { h.nr = 1, h.nzs = max_green_depths + 1; }, table,
       "the number of source depths must be from 2 to " + nz + ", not " + std::to_string(max_green_depths + 1)},
      {"a negative first distance in a table", [](green_header& h) { h.rmin = -100; }, table, ""},
      {"a negative first distance to compute on", [](green_header& h) { h.rmin = -100; }, generator,
       "distances run from a first >= 0 to a last one beyond it, not from -100 to 5000"},
      {"a source above the surface to compute on", [](green_header& h) { h.zsmin = -1; }, generator,
       "source depths run from a first >= 0 to a last one below it, not from -1 to 4000"},
      {"depths decreasing in a table", [](green_header& h) { h.zsmin = 4000, h.zsmax = 0; }, table,
       "source depths run from a first to a last one below it, not from 4000 to 0"},
      {"a step that rounds to zero", [](green_header& h) { h.rmax = 4.9e-324; }, generator,
       "the grid steps must be finite and above 0, not dr = 0 and dzs = 1000"},
      {"mu 0", [](green_header& h) { h.mu = 0; }, generator,
       "the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, not lambda = 3e+10 and mu = 0"},
      {"moduli not yet known", [](green_header& h) { h.lambda = h.mu = 0; }, layered, ""},
      {"the moduli before the observation depth", [](green_header& h) { h.mu = -1, h.zrec0 = -1; }, table,
       "the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, not lambda = 3e+10 and mu = -1"},
      {"an observation plane above the surface", [](green_header& h) { h.zrec0 = -0.5; }, layered,
       "the observation plane lies in the medium, at a depth >= 0, not -0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh header for each row keeps one row's change out of the next.
    green_header h = good();
    c.change(h);
    const std::optional<grid_fault> fault = grid_fault_of(h, c.checks);
    // No fault counts as the empty text, so a row with "" demands acceptance.
    EXPECT_EQ(fault ? fault->text : "", c.text);
  }
}

// 3 lambda + 2 mu = 0 is the edge of the rule: the bulk modulus is zero.
TEST(GridRules, TheModuliRuleIsSharpAndRefusesInfinities) {
  EXPECT_TRUE(moduli_fault({-2e10, 3e10}));
  // Just inside the edge: -5.9999997e10 + 6e10 leaves 3000, above zero.
  EXPECT_FALSE(moduli_fault({-1.9999999e10, 3e10}));
  // An infinite lambda would pass the inequality, so it has to be refused separately.
  EXPECT_TRUE(moduli_fault({std::numeric_limits<double>::infinity(), 3e10}));
  // The smallest positive mu is enough; the rule has no tolerance.
  EXPECT_FALSE(moduli_fault({0, 4.9e-324}));
}

} // namespace
} // namespace korva::test
