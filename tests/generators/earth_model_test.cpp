// The earth-model reader of korva-grn: values, the interface rule, and the
// exact message of every bad model.
#include <gtest/gtest.h>

#include <string>

#include "base/errors.hpp"
#include "generators/earth_model.hpp"
#include "support/scratch.hpp"

namespace korva::test {
namespace {

TEST(EarthModel, ReadsLayersWithCommentsAndGivesTheirConstants) {
  korva_test::scratch_dir dir;
  dir.write("crust.mod", "# a crust\n"
                         "\n"
                         "   0, 3000 1600 2200   # sediments\r\n"
                         "\t2000  5.8e3  3.35D3  2700\n"
                         "  # the half-space\n"
                         "30000 8000 4500 3300\n");
  const earth_model m = read_earth_model(dir.file("crust.mod"));
  ASSERT_EQ(m.layers.size(), 3u);
  EXPECT_EQ(m.layers[1].top, 2000);
  EXPECT_EQ(m.layers[1].vs, 3350);
  EXPECT_EQ(m.layers[1].line, 4);
  // lambda = rho (vp^2 - 2 vs^2), mu = rho vs^2
  EXPECT_DOUBLE_EQ(m.layers[0].elastic.mu, 2200.0 * 1600 * 1600);
  EXPECT_DOUBLE_EQ(m.layers[0].elastic.lambda, 2200.0 * (3000.0 * 3000 - 2 * 1600.0 * 1600));
  // A depth on an interface belongs to the layer below it.
  const struct {
    double z;
    int layer;
  } at[] = {{0, 0}, {1999.999, 0}, {2000, 1}, {29999, 1}, {30000, 2}, {1e6, 2}};
  for (const auto& a : at) EXPECT_EQ(m.layer_at(a.z), a.layer) << a.z;
}

TEST(EarthModel, EveryBadModelIsRefusedWithFileLineAndValue) {
  struct bad {
    const char* label;
    const char* text;
    const char* message; // the whole io_error text after the file name
  };
  const bad cases[] = {
      {"empty", "", ": no layer: expected lines 'top_depth vp vs rho'"},
      {"only comments", "# none\n\n   \n", ": no layer: expected lines 'top_depth vp vs rho'"},
      {"three values", "0 3000 1600\n", ", line 1: expected a real number (rho of layer 1), found the end of the line"},
      {"a word", "0 3000 1600 2200\n2000 fast 3350 2700\n",
       ", line 2: expected a finite real number (vp of layer 2), found 'fast'"},
      {"NaN", "0 3000 nan 2200\n", ", line 1: expected a finite real number (vs of layer 1), found 'nan'"},
      {"a fifth value", "0 3000 1600 2200 100\n",
       ", line 1: expected the end of the line or a '#' comment after rho of layer 1, found '100'"},
      {"first top not 0", "# model\n100 3000 1600 2200\n",
       ", line 2: layer 1: the first layer's top must be at depth 0, found 100"},
      {"tops equal", "0 3000 1600 2200\n2000 5800 3350 2700\n2000 6500 3750 2900\n",
       ", line 3: layer 3: the tops must increase downwards: top 2000 is not below 2000, the top of the layer above"},
      {"tops decreasing", "0 3000 1600 2200\n2000 5800 3350 2700\n1500 6500 3750 2900\n",
       ", line 3: layer 3: the tops must increase downwards: top 1500 is not below 2000, the top of the layer above"},
      {"vs zero", "0 3000 0 2200\n", ", line 1: layer 1: vs must be > 0, found 0"},
      {"vs negative", "0 3000 1600 2200\n2000 5800 -3350 2700\n", ", line 2: layer 2: vs must be > 0, found -3350"},
      {"rho zero", "0 3000 1600 0\n", ", line 1: layer 1: rho must be > 0, found 0"},
      // The moduli rule of every table grid, with the velocity form of it
      // that a model is written in.
      {"vp = vs sqrt(4/3): no bulk modulus", "0 1847.52086 1600 2200\n",
       ", line 1: layer 1: the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, not lambda = "
       "-3.75466668e+09 and mu = 5.632e+09 (vp 1847.52086 with vs 1600: vp must exceed vs sqrt(4/3) = 1847.52086)"},
      {"vp below vs", "0 3000 1600 2200\n2000 3000 3350 2700\n",
       ", line 2: layer 2: the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, not lambda = "
       "-3.63015e+10 and mu = 3.030075e+10 (vp 3000 with vs 3350: vp must exceed vs sqrt(4/3) = 3868.2468)"},
      {"vp so large that lambda overflows", "0 1e200 1600 2200\n",
       ", line 1: layer 1: the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, not lambda = "
       "inf and mu = 5.632e+09 (from vp 1e+200, vs 1600 and rho 2200)"},
  };
  korva_test::scratch_dir dir;
  for (const bad& c : cases) {
    SCOPED_TRACE(c.label);
    dir.write("m.txt", c.text);
    const std::string path = dir.file("m.txt");
    try {
      read_earth_model(path);
      ADD_FAILURE() << "accepted";
    } catch (const io_error& e) {
      EXPECT_EQ(std::string(e.what()), path + c.message);
    }
  }
  try {
    read_earth_model(dir.file("missing.txt"));
    ADD_FAILURE() << "a missing file accepted";
  } catch (const io_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
  }
}

// The capacity of a model: 1000 layers are read, the 1001st is refused at
// its line.
TEST(EarthModel, AThousandLayersAtMost) {
  korva_test::scratch_dir dir;
  std::string text;
  for (int j = 0; j < 1000; ++j) text += std::to_string(10 * j) + " 3000 1600 2200\n";
  dir.write("m.txt", text);
  EXPECT_EQ(read_earth_model(dir.file("m.txt")).layers.size(), 1000u);
  dir.write("m.txt", text + "10000 3000 1600 2200\n");
  try {
    read_earth_model(dir.file("m.txt"));
    ADD_FAILURE() << "accepted";
  } catch (const io_error& e) {
    EXPECT_EQ(std::string(e.what()), dir.file("m.txt") + ", line 1001: more than 1000 layers");
  }
}

// vp just above vs sqrt(4/3) is an elastic solid with a tiny bulk modulus,
// and is accepted; the limit itself is not (above).
TEST(EarthModel, BulkModulusLimitIsSharp) {
  korva_test::scratch_dir dir;
  dir.write("m.txt", "0 1847.521 1600 2200\n");
  const earth_model m = read_earth_model(dir.file("m.txt"));
  EXPECT_GT(m.layers[0].elastic.lambda + 2 * m.layers[0].elastic.mu / 3, 0);
}

} // namespace
} // namespace korva::test
