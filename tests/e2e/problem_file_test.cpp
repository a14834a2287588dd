// korva PROBLEM.toml as a user meets it: a good problem writes its files and
// says so, one line each; a bad one ends with the exit status of its kind
// (2 what cannot be read as a problem, 1 a value no physical problem has)
// and one line naming the file and the line, and writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/korva_run.hpp"
#include "support/scratch.hpp"

using namespace korva_test;

namespace {

#if KORVA_HAVE_TOML

const std::string homogeneous = "format = 1\n"
                                "[earth]\n"
                                "model = \"homogeneous\"\n"
                                "lambda = 3e10\n"
                                "mu = 3e10\n";

const std::string rectangle = "[[rectangles]]\n"
                              "name = \"main\"\n"
                              "centroid = [0, 0, 5000]\n"
                              "length = 10000\n"
                              "width = 5000\n"
                              "strike = 30\n"
                              "dip = 60\n"
                              "slip = 1\n"
                              "rake = 90\n";

const std::string output = "[output]\n"
                           "directory = \"out\"\n"
                           "formats = [\"csv\"]\n";

TEST(ProblemFile, AGoodProblemWritesItsFilesAndNamesEach) {
  scratch_dir dir;
  dir.write("p.toml", homogeneous + rectangle +
                          "[[stations]]\nname = \"a\"\nlist = [[1000, 2000], [3000, 4000]]\n"
                          "[[stations]]\nname = \"b\"\nfile = \"b.csv\"\n" +
                          output);
  dir.write("b.csv", "name,x,y,depth\nP1,0,10000,0\nP2,10000,0,100\n");
  const run_result r = run_korva_with(dir, {"p.toml"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "korva: wrote out/a.csv\nkorva: wrote out/b.csv\n");
  const std::vector<std::string> b = lines_of(dir.read("out/b.csv"));
  ASSERT_EQ(b.size(), 4u); // the comment, the header, two stations
  EXPECT_EQ(b[2].substr(0, 3), "P1,");
  EXPECT_EQ(b[3].substr(0, 3), "P2,");
}

struct bad_problem {
  const char* what;
  std::string problem;
  std::string csv; // b.csv, when the problem reads it
  int status;
  std::string starts; // the beginning of the one line on standard error
  std::string names;  // a text the line must hold
};

TEST(ProblemFile, ABadProblemStopsWithItsStatusAndOneLineAndWritesNothing) {
  const std::string stations = "[[stations]]\nname = \"a\"\nlist = [[1000, 2000]]\n";
  const std::vector<bad_problem> cases = {
      {"unknown key",
       homogeneous + "[[rectangles]]\nname = \"main\"\ncentroid = [0, 0, 5000]\nlenght = 10000\n" + stations + output,
       "", 2, "korva: p.toml, line 9", "length"},
      {"missing key",
       homogeneous +
           "[[rectangles]]\nname = \"main\"\ncentroid = [0, 0, 5000]\nlength = 10000\nstrike = 30\n"
           "dip = 60\nslip = 1\nrake = 90\n" +
           stations + output,
       "", 2, "korva: p.toml, line 6", "width"},
      {"two position forms", homogeneous + rectangle + "corner = [0, 0]\n" + stations + output, "", 2,
       "korva: p.toml, line", "centroid"},
      {"moduli in GPa",
       "format = 1\n[earth]\nmodel = \"homogeneous\"\nlambda = 30\nmu = 30\n" + rectangle + stations + output, "", 1,
       "korva: p.toml, line 5", "GPa"},
      {"longitude beyond 180",
       homogeneous + "[coordinates]\nsystem = \"geographic\"\norigin = [190, 45]\n" + rectangle + stations + output, "",
       1, "korva: p.toml, line 8", "190"},
      {"bad station row", homogeneous + rectangle + "[[stations]]\nname = \"b\"\nfile = \"b.csv\"\n" + output,
       "name,x,y\nP1,0,10\nP2,zero,20\n", 2, "korva: ", "b.csv, line 3"},
      {"repeated station name", homogeneous + rectangle + "[[stations]]\nname = \"b\"\nfile = \"b.csv\"\n" + output,
       "name,x,y\nP1,0,10\nP1,5,20\n", 2, "korva: ", "line 3"},
      {"per-station depths in a layered run",
       "format = 1\n[earth]\nmodel = \"layered\"\ntables = \"grn\"\n" + rectangle +
           "[[stations]]\nname = \"b\"\nfile = \"b.csv\"\n" + output,
       "name,x,y,depth\nP1,0,10,0\nP2,5,20,100\n", 1, "korva: ", "depth"},
  };
  for (const bad_problem& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    dir.write("p.toml", c.problem);
    if (!c.csv.empty()) dir.write("b.csv", c.csv);
    const run_result r = run_korva_with(dir, {"p.toml"});
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::vector<std::string> err = lines_of(r.err);
    ASSERT_EQ(err.size(), 1u) << r.err;
    EXPECT_EQ(err[0].substr(0, c.starts.size()), c.starts) << err[0];
    EXPECT_NE(err[0].find(c.names), std::string::npos) << err[0];
    EXPECT_FALSE(dir.exists("out")) << "an output directory was made";
  }
}

#ifdef KORVA_HSGRN_BINARY
// Tables that do not cover every pair: with strict = true (the default) the
// run stops before computing (status 1, nothing written), naming the
// rectangle's sources too deep, the distance the stations need and the
// korva-grn command that covers both; with strict = false it computes and
// flags the stations that miss sources, with their share.
TEST(ProblemFile, TablesThatMissPairsStopAStrictRunAndFlagTheStationsOfAnother) {
  scratch_dir dir;
  const run_result t = run_program(KORVA_HSGRN_BINARY,
                                   {"--lambda", "3e10", "--mu", "3e10", "--zrec", "0", "--r", "0", "10000", "41",
                                    "--zs", "0", "4000", "17", "--out", "grn"},
                                   dir.path().string());
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string layered = "format = 1\n[earth]\nmodel = \"layered\"\ntables = \"grn\"\n";
  const std::string fault =
      "[[rectangles]]\nname = \"main\"\ncorner = [0, 0]\ndepth = 1000\nlength = 4000\nwidth = 5000\n"
      "strike = 0\ndip = 90\nslip = 1\nrake = 180\n";
  const std::string stations = "[[stations]]\nname = \"a\"\nlist = [[2000, 3000], [-20000, 0]]\n";
  dir.write("p.toml", layered + fault + stations + output);
  const run_result strict = run_korva_with(dir, {"p.toml"});
  EXPECT_EQ(strict.status, 1) << strict.err;
  EXPECT_NE(strict.err.find("rectangle 'main': 128 of 320 point sources deeper than the tables' 4 km"),
            std::string::npos)
      << strict.err;
  EXPECT_NE(strict.err.find("rmax >= 24 km (the tables' 10 km)"), std::string::npos) << strict.err;
  EXPECT_NE(strict.err.find("korva-grn MODEL --zrec 0 --r 0 24000 97 --zs 0 6000 25"), std::string::npos) << strict.err;
  EXPECT_FALSE(dir.exists("out"));

  dir.write("p.toml", layered + "strict = false\n" + fault + stations + output);
  const run_result lenient = run_korva_with(dir, {"p.toml"});
  ASSERT_EQ(lenient.status, 0) << lenient.err;
  const std::vector<std::string> csv = lines_of(dir.read("out/a.csv"));
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_NE(csv[1].find("skipped"), std::string::npos) << csv[1];
  EXPECT_NE(csv[2].find("partial"), std::string::npos) << csv[2];
  EXPECT_NE(csv[3].find(",1"), std::string::npos) << csv[3]; // every source beyond 10 km
}
#endif

// The input file's run and its conversion agree on the tables byte for byte
// (tests/golden/convert_test.sh runs every example); here the conversion's
// own text: the format, the same numbers, and paths as given.
TEST(ProblemFile, ConvertPrintsTheProblemFileOfAnInputFile) {
  scratch_dir dir;
  const run_result r = run_korva_with(dir, {"--convert", std::string(KORVA_SOURCE_DIR) + "/examples/grid.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("format = 1\n"), std::string::npos);
  EXPECT_NE(r.out.find("model = \"homogeneous\""), std::string::npos);
  EXPECT_NE(r.out.find("grid = { x = ["), std::string::npos);
  EXPECT_NE(r.out.find("formats = [\"tables\"]"), std::string::npos);
  const run_result missing = run_korva_with(dir, {"--convert", "nothing.inp"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
}

#endif

} // namespace
