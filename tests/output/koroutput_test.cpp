// The result tables as files: header lines, data lines, stresses, paths and
// selectors. Whole lines are compared with literal strings.
#include "app/koroutput.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <random>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/records.hpp"
#include "app/terminal.hpp"
#include "base/constants.hpp"
#include "base/errors.hpp"
#include "model/hooke.hpp"
#include "support/scratch.hpp"

namespace {

// The driver's records with room for the points of every test, zero at first.
class records_environment : public ::testing::Environment {
public:
  // The longest test below stores 3000 points. The loops that fill the records index them without
  // a check, so a test with more than 20000 points needs a larger number here first.
  void SetUp() override { korva::obsarray.resize(20000); }
};
// GoogleTest takes ownership of the environment and runs its SetUp before the first test; an
// initializer at namespace scope registers it before the tests are started.
[[maybe_unused]] const auto* const records = ::testing::AddGlobalTestEnvironment(new records_environment);

using korva::make_name80;
using korva_test::lines_of;
using korva_test::read_file;

// The position in this list is the table number k. The selectors, title and column_header use the
// same order, so they must change together.
const std::array<korva::name80, 4> file_names{make_name80("disp.dat"), make_name80("strn.dat"), make_name80("strs.dat"),
                                              make_name80("tilt.dat")};
constexpr std::array<int, 4> all_tables{1, 1, 1, 1};

const char* const title[4] = {"# Displacements calculated with korva", "# Strains calculated with korva",
                              "# Stresses calculated with korva", "# Vertical tilts calculated with korva"};
// A label begins four characters into its 12-character field: X_m at offset 4, Y_m at offset 16.
// The blank after Uz_m is part of the expected line; the other headers end without one.
const char* const column_header[4] = {
    "#   X_m         Y_m         Ux_m        Uy_m        Uz_m ",
    "#   X_m         Y_m         Exx         Eyy         Ezz         Exy         Eyz         Ezx",
    "#   X_m         Y_m         Sxx_Pa      Syy_Pa      Szz_Pa      Sxy_Pa      Syz_Pa      Szx_Pa",
    "#   X_m         Y_m         dUx/dz      dUy/dz",
};

// The records hold one component after another, leading entries apart: Uz of point 1 is at 2 *
// leading + 1. The stride does not depend on how many points koroutput is asked to write.
void set_point(int i, double x, double y, std::array<double, 3> disp, std::array<double, 6> strn,
               std::array<double, 2> tilt) {
  korva::obsarray_t& o = korva::obsarray;
  o.xrec[static_cast<size_t>(i)] = x;
  o.yrec[static_cast<size_t>(i)] = y;
  for (int c = 0; c < 3; ++c) o.disp[static_cast<size_t>(c * o.leading + i)] = disp[static_cast<size_t>(c)];
  for (int c = 0; c < 6; ++c) o.strn[static_cast<size_t>(c * o.leading + i)] = strn[static_cast<size_t>(c)];
  for (int c = 0; c < 2; ++c) o.tilt[static_cast<size_t>(c * o.leading + i)] = tilt[static_cast<size_t>(c)];
}

// Two points whose stresses are easy to check by hand with lambda = mu = 3e10:
// the first strained in all six components, the second compressed evenly.
void two_points(double zrec0) {
  korva::obsarray.zrec0 = zrec0;
  korva::elasticity = {3e10, 3e10};
  // The tilts lie on both sides of the change in exponent form: 1e-100 is 0.1 times 1e-99 and
  // keeps its E, while -1e100 is -0.1 times 1e101 and prints as -0.1000+101.
  set_point(0, 1234.6, -0.00045, {1.0, -2.5e-3, 0.0}, {1e-6, 2e-6, 3e-6, 4e-6, 5e-6, 6e-6}, {1e-100, -1e100});
  set_point(1, -50000.0, 25000.5, {1e-3, -2e-3, 3e-3}, {-1e-6, -1e-6, -1e-6, 0, 0, 0}, {0.5, -0.25});
}

// Gives a test its own scratch directory. dir is declared before outdir because outdir is
// initialized from it.
class KoroutputFiles : public ::testing::Test {
protected:
  korva_test::scratch_dir dir;
  korva::name80 outdir = make_name80(dir.slash());
  std::string table(int k) const {
    return read_file(dir.file(std::string(korva::trimmed(file_names[static_cast<size_t>(k)]))));
  }
};

TEST_F(KoroutputFiles, GoldenLinesOfEveryTable) {
  // A depth other than zero keeps the free surface rule out, so the six stresses appear as
  // computed from the strains.
  two_points(0.001);
  korva::koroutput(2, make_name80("case.inp"), outdir, all_tables, file_names);
  // For the first point Sxx = 1.8e5 + 6e10 * 1e-6 = 2.4e5, and Sxy = 6e10 * 4e-6 = 2.4e5 without a
  // lambda term.
  const char* const data[4][2] = {
      {"  0.1235E+04 -0.4500E-03  0.1000E+01 -0.2500E-02  0.0000E+00",
       " -0.5000E+05  0.2500E+05  0.1000E-02 -0.2000E-02  0.3000E-02"},
      {"  0.1235E+04 -0.4500E-03  0.1000E-05  0.2000E-05  0.3000E-05  0.4000E-05  0.5000E-05  0.6000E-05",
       " -0.5000E+05  0.2500E+05 -0.1000E-05 -0.1000E-05 -0.1000E-05  0.0000E+00  0.0000E+00  0.0000E+00"},
      // Hooke's law: L = 6e-6 * 3e10 = 1.8e5, 2 mu = 6e10; evenly compressed:
      // each normal stress -6e4 - 9e4.
      {"  0.1235E+04 -0.4500E-03  0.2400E+06  0.3000E+06  0.3600E+06  0.2400E+06  0.3000E+06  0.3600E+06",
       " -0.5000E+05  0.2500E+05 -0.1500E+06 -0.1500E+06 -0.1500E+06  0.0000E+00  0.0000E+00  0.0000E+00"},
      {"  0.1235E+04 -0.4500E-03  0.1000E-99 -0.1000+101", " -0.5000E+05  0.2500E+05  0.5000E+00 -0.2500E+00"},
  };
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(title[k]);
    EXPECT_EQ(table(k), std::string(title[k]) + "\n# The input data file is case.inp\n" + column_header[k] + "\n" +
                            data[k][0] + "\n" + data[k][1] + "\n");
  }
}

// A negative count is treated like zero. The second round writes to the same paths as the first,
// so it also shows that an existing table is replaced and not appended to.
TEST_F(KoroutputFiles, NoPointsGiveTheThreeHeaderLinesOnly) {
  for (int nrec : {0, -5}) {
    SCOPED_TRACE(nrec);
    korva::koroutput(nrec, make_name80("in.dat"), outdir, all_tables, file_names);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(table(k), std::string(title[k]) + "\n# The input data file is in.dat\n" + column_header[k] + "\n");
  }
}

// The header takes the text before the first blank of the 80-character field. A field with no
// blank at all gives an empty name, while 79 characters leave one padding blank and appear in
// full.
TEST_F(KoroutputFiles, InputNameUpToItsFirstBlank) {
  struct {
    const char* label;
    std::string inputfile;
    std::string line;
  } cases[] = {
      {"two words: the first only", "first second.inp", "# The input data file is first"},
      {"leading blank: no name", " case.inp", "# The input data file is "},
      {"80 characters without a blank: no name", std::string(80, 'a'), "# The input data file is "},
      {"longer than the field: cut to 80", std::string(90, 'b'), "# The input data file is "},
      {"79 characters and a blank", std::string(79, 'c'), "# The input data file is " + std::string(79, 'c')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    korva::koroutput(0, make_name80(c.inputfile), outdir, {0, 0, 0, 1}, file_names);
    // The second header line is the one under test; at() throws if it is absent instead of reading
    // past the end.
    EXPECT_EQ(lines_of(table(3)).at(1), c.line);
  }
}

// zrec0 == 0 exactly: the free surface carries no vertical traction, so Szz,
// Syz and Szx are written as exact zeros; any other depth, however small,
// keeps the values computed from the strains.
TEST_F(KoroutputFiles, FreeSurfaceRuleIsAnExactComparison) {
  const std::string computed =
      "  0.1235E+04 -0.4500E-03  0.2400E+06  0.3000E+06  0.3600E+06  0.2400E+06  0.3000E+06  0.3600E+06";
  // Sxx and Syy stay as they were, with Ezz still counted in lambda times the trace: the rule
  // zeroes three components and does not recompute the others.
  const std::string surface =
      "  0.1235E+04 -0.4500E-03  0.2400E+06  0.3000E+06  0.0000E+00  0.2400E+06  0.0000E+00  0.0000E+00";
  struct {
    const char* label;
    double zrec0;
    const std::string& line;
  } cases[] = {
      {"free surface", 0.0, surface},
      {"1 mm below", 0.001, computed},
      {"smallest positive depth", std::numeric_limits<double>::denorm_min(), computed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // This also stores the depth, so the same strains are written at three depths. A comparison
    // with a tolerance would take the smallest positive one for the surface.
    two_points(c.zrec0);
    korva::koroutput(1, make_name80("x"), outdir, {0, 1, 1, 0}, file_names);
    EXPECT_EQ(lines_of(table(2)).at(3), c.line);
    // The strains themselves are untouched.
    EXPECT_EQ(lines_of(table(1)).at(3),
              "  0.1235E+04 -0.4500E-03  0.1000E-05  0.2000E-05  0.3000E-05  0.4000E-05  0.5000E-05  0.6000E-05");
  }
}

// Every data line is one point in 12-character fields, whatever the values:
// extremes, non-finite values and zeros of either sign.
TEST_F(KoroutputFiles, EveryDataLineHasItsExactLength) {
  const double specials[] = {0.0,
                             -0.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::denorm_min()};
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> exponent(-320, 308);
  // Every eleventh value is special: n = 0 gives 0.0, n = 11 gives -0.0, and the list of seven
  // starts again at n = 77. A point takes 13 values, which shares no factor with 11 or 7, so
  // within 77 points each special value reaches each column. The others are negative for odd n and
  // go down to subnormal size.
  auto value = [&](int n) {
    if (n % 11 == 0) return specials[static_cast<size_t>(n / 11) % std::size(specials)];
    return (n % 2 ? -1 : 1) * std::pow(10.0, exponent(gen));
  };
  const int nrec = 3000;
  int n = 0;
  korva::obsarray_t& o = korva::obsarray;
  for (int i = 0; i < nrec; ++i) {
    o.xrec[static_cast<size_t>(i)] = value(n++);
    o.yrec[static_cast<size_t>(i)] = value(n++);
    for (int c = 0; c < 3; ++c) o.disp[static_cast<size_t>(c * o.leading + i)] = value(n++);
    for (int c = 0; c < 6; ++c) o.strn[static_cast<size_t>(c * o.leading + i)] = value(n++);
    for (int c = 0; c < 2; ++c) o.tilt[static_cast<size_t>(c * o.leading + i)] = value(n++);
  }
  // Large strains overflow when multiplied by these constants, so the stress table gets non-finite
  // values beyond those stored in the strains.
  korva::elasticity = {3e10, 3e10};
  korva::obsarray.zrec0 = 10.0;
  korva::koroutput(nrec, make_name80("x"), outdir, all_tables, file_names);
  // Two coordinates plus 3, 6, 6 and 2 components make 5, 8, 8 and 4 fields of 12 characters.
  const size_t length[4] = {60, 96, 96, 48};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(title[k]);
    const std::string text = table(k);
    ASSERT_EQ(text.back(), '\n');
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 3u + nrec);
    for (size_t i = 3; i < lines.size(); ++i) ASSERT_EQ(lines[i].size(), length[k]) << "line " << i + 1;
  }
}

TEST(Stresses, HookesLawForSimpleStates) {
  // Components run xx, yy, zz, xy, yz, zx. In the last case the trace is 6, so Sxx = 6 + 2 * 1 =
  // 8, Syy = 6 + 2 * 2 = 10 and Sxy = 2 * 4 = 8; Szz would be 12, but the flag makes it zero.
  struct {
    const char* label;
    double strain[6];
    double lambda, mu;
    bool free_surface;
    double stress[6];
  } cases[] = {
      // Values chosen so that every operation is exact.
      {"uniaxial extension: lambda * exx on the other axes", {0.5, 0, 0, 0, 0, 0}, 4, 2, false, {4, 2, 2, 0, 0, 0}},
      {"tensor shear strains: 2 mu, no factor 1/2", {0, 0, 0, 0.25, 0.5, 1}, 8, 2, false, {0, 0, 0, 1, 2, 4}},
      {"even dilatation: 3 lambda + 2 mu", {1, 1, 1, 0, 0, 0}, 2, 1, false, {8, 8, 8, 0, 0, 0}},
      {"free surface: Szz, Syz, Szx exactly zero", {1, 2, 3, 4, 5, 6}, 1, 1, true, {8, 10, 0, 8, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    double s[6];
    korva::stresses(c.strain, c.lambda, c.mu, c.free_surface, s);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(s[j], c.stress[j]) << "component " << j;
  }
}

// The current directory is the scratch directory for the relative paths.
class RelativePaths : public KoroutputFiles {
protected:
  void SetUp() override {
    // The current directory belongs to the whole process, so the old one is saved for the tests
    // that follow.
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  // Runs before the fixture's members are destroyed, also after a failed assertion, so the process
  // has left the scratch directory before dir goes.
  void TearDown() override { std::filesystem::current_path(old_cwd); }
  std::filesystem::path old_cwd;
};

TEST_F(RelativePaths, DirectoryPartIsJoinedWithoutSeparator) {
  two_points(1.0);
  std::filesystem::create_directory("sub");
  korva::koroutput(1, make_name80("x"), make_name80("results"), {1, 0, 0, 0}, file_names);
  // Blanks after the last character are padding and are dropped from both parts, giving
  // sub/tilt.dat. Tables that are not selected may have an empty name.
  korva::koroutput(1, make_name80("x"), make_name80("sub/   "), {0, 0, 0, 1},
                   {make_name80(""), make_name80(""), make_name80(""), make_name80("tilt.dat     ")});
  // Blanks inside a (quoted) directory or file name belong to it.
  std::filesystem::create_directory("my dir");
  korva::koroutput(1, make_name80("x"), make_name80("my dir/"), {1, 0, 0, 0},
                   {make_name80("disp 1.dat"), make_name80(""), make_name80(""), make_name80("")});
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"my dir", "resultsdisp.dat", "sub"}));
  EXPECT_EQ(lines_of(read_file("resultsdisp.dat")).size(), 4u);
  EXPECT_EQ(lines_of(read_file("sub/tilt.dat")).size(), 4u);
  EXPECT_EQ(lines_of(read_file("my dir/disp 1.dat")).size(), 4u);
}

TEST_F(RelativePaths, WrongOutputDirectoryStopsBeforeAnyFile) {
  // The directory must not begin with a blank and must leave the last of its 80 characters blank.
  // 100 characters are cut to 80 and fill the field; the last text has 11 + 69 = 80 and shows that
  // a blank inside does not help.
  const std::string wrong[] = {"", " results/", std::string(80, 'r'), std::string(100, 'r'),
                               "my results/" + std::string(69, 'r')};
  for (const auto& text : wrong) {
    SCOPED_TRACE("outdir '" + text + "'");
    for (const auto& iout : {all_tables, std::array<int, 4>{0, 0, 0, 0}}) {
      try {
        korva::koroutput_check(make_name80(text), iout, file_names);
        ADD_FAILURE() << "koroutput_check accepted it";
      } catch (const korva::stop_error& e) {
        EXPECT_STREQ(e.what(), " Error in kormain: wrong for output directory!");
      }
      // koroutput makes the check itself, so a caller that skipped koroutput_check is stopped as
      // well, even with no table selected.
      EXPECT_THROW(korva::koroutput(1, make_name80("x"), make_name80(text), iout, file_names), korva::stop_error);
    }
  }
  EXPECT_TRUE(dir.entries().empty());
}

// Runs body with standard output sent to a file and returns what it printed.
template <class F>
std::string printed(const std::string& capture, F body) {
  // Text still waiting belongs to the real standard output; without this flush it would land in
  // the capture file.
  korva::flush_terminal();
  const int saved = ::dup(1);
  const int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, 1);
  ::close(fd);
  body();
  // What body printed must reach the file before descriptor 1 is turned back.
  korva::flush_terminal();
  ::dup2(saved, 1);
  ::close(saved);
  return read_file(capture);
}

TEST_F(RelativePaths, OnlySelectorsOfOneWriteAndAnnounceTheirTable) {
  two_points(1.0);
  // A selector counts only when it is exactly 1: 2 and -1 write and announce nothing, just like 0.
  struct {
    std::array<int, 4> iout;
    std::vector<std::string> files;
    const char* progress;
  } cases[] = {
      {{0, 0, 0, 0}, {}, ""},
      {{2, -1, 0, 1}, {"tilt.dat"}, " ... output 2 tilt components ...\n"},
      {{1, 1, 1, 1},
       {"disp.dat", "strn.dat", "strs.dat", "tilt.dat"},
       " ... output 3 displacement components ...\n ... output 6 strain components ...\n"
       " ... output 6 stress components ...\n ... output 2 tilt components ...\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    for (const auto& f : c.files) std::filesystem::remove(f);
    const std::string out = printed(
        dir.file("stdout.txt"), [&] { korva::koroutput(2, make_name80("x"), make_name80("./"), c.iout, file_names); });
    // The capture file lies in the directory listed below and would show up among the tables.
    std::filesystem::remove("stdout.txt");
    EXPECT_EQ(out, c.progress);
    EXPECT_EQ(dir.entries(), c.files);
    for (auto& f : c.files) std::filesystem::remove(f);
  }
}

} // namespace
