// korva-coulomb as a user runs it: on korva's own stress tables and on input
// files, against columns of the stress table that particular receivers
// resolve to by hand, in both earth models, and on bad arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "output/read_table.hpp"
#include "support/scratch.hpp"

using namespace korva_test;

namespace {

#ifdef KORVA_COULOMB_BINARY

// What one run leaves behind: the exit code, or -1 when the shell was ended by a signal, and the
// full text of both output streams.
struct program_result {
  int status;
  std::string out, err;
};

// Runs the program from inside dir, so file names in args resolve there and turn up in messages
// exactly as written. The shell splits args unquoted, so a value with a space in it would need its
// own quotes. Each call overwrites the two capture files.
program_result coulomb(const scratch_dir& dir, const std::string& args) {
  const std::string cmd =
      "cd '" + dir.path().string() + "' && '" KORVA_COULOMB_BINARY "' " + args + " > coulomb.out 2> coulomb.err";
  const int status = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code: on Linux an exit with 2 comes back as
  // 512, so the macros must unpack it before any comparison.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("coulomb.out"), dir.read("coulomb.err")};
}

// Six stations around an oblique thrust, at depth or on the surface; the
// stress table and the input file.
std::string input(double zrec0, bool layered = false) {
  // zrec0 goes into the homogeneous record only; with layered set it is dropped and the
  // observation depth has to come from the tables. The moduli 3.0e10 and 3.2e10 are repeated in
  // the layered test's table command, and strs.dat is the name the tests read back.
  return "0\n6\n(-5000,-3000) (0,0) (2500,4000) (7000,-6000) (12000,1000) (-9000,8000)\n'./'\n0 0 1 0\n"
         "d.dat s.dat strs.dat u.dat\n1\n1 1.5 -4000 -2000 1500 8000 6000 20 40 110\n" +
         (layered ? std::string("1\n'grn/' 'ss.dat' 'ds.dat' 'cl.dat'\n")
                  : "0\n" + std::to_string(zrec0) + " 3.0e10 3.2e10\n");
}

// Field c of line (counted from 0).
std::string field_of(const std::string& line, std::size_t c) { return line.substr(12 * c, 12); }

// The columns of a receiver table equal fields of the stress table exactly
// where the receiver picks single components: the vertical plane striking
// east (normal -x, hanging wall south, rake 0 moving it east) has
// shear = -Sxy and normal = Sxx; the horizontal plane striking north (upper
// block moving north) has shear = -Szx and normal = Szz.
void expect_picked_components(const scratch_dir& dir, const std::string& coulomb_table, const char* receiver) {
  const std::vector<std::string> stress = lines_of(dir.read("strs.dat"));
  const std::vector<std::string> cfs = lines_of(dir.read(coulomb_table));
  ASSERT_EQ(stress.size(), cfs.size());
  // Any receiver other than this exact string is treated as the horizontal plane, so a third
  // receiver needs its own choice of fields below.
  const bool vertical = std::string(receiver) == "90 90 0";
  for (std::size_t i = 3; i < stress.size(); ++i) {
    SCOPED_TRACE(cfs[i]);
    ASSERT_EQ(cfs[i].size(), 5 * 12u);
    EXPECT_EQ(field_of(cfs[i], 0), field_of(stress[i], 0));
    EXPECT_EQ(field_of(cfs[i], 1), field_of(stress[i], 1));
    double shear = 0, normal = 0, s = 0, n = 0;
    ASSERT_TRUE(korva::parse_e12_4(field_of(cfs[i], 2), shear));
    ASSERT_TRUE(korva::parse_e12_4(field_of(cfs[i], 3), normal));
    // Counting from 0 after X and Y, the stress fields used are 2 = Sxx, 4 = Szz, 5 = Sxy and 7 =
    // Szx.
    ASSERT_TRUE(korva::parse_e12_4(field_of(stress[i], vertical ? 5 : 7), s));
    ASSERT_TRUE(korva::parse_e12_4(field_of(stress[i], vertical ? 2 : 4), n));
    // Compared as numbers because the sign flips, which also lets a printed -0 equal 0, as can
    // happen for the shear on the free surface.
    EXPECT_EQ(shear, -s);
    EXPECT_EQ(normal, n);
  }
}

TEST(CoulombProgram, ReceiverColumnsAreTheStressComponentsTheyPick) {
  for (double depth : {0.0, 2000.0}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    scratch_dir dir;
    dir.write("run.inp", input(depth));
    // korva has to run first: it writes the strs.dat that one source reads and that both are
    // compared with.
    ASSERT_EQ(run_korva(dir.path().string(), "run.inp").status, 0);
    for (const char* receiver : {"90 90 0", "0 0 0"}) {
      SCOPED_TRACE(receiver);
      // Exact equality can hold for both sources because each column is a single component,
      // rounded once to the same four digits; no sum of rounded terms enters.
      for (const char* source : {"--stress-table strs.dat", "--input run.inp"}) {
        SCOPED_TRACE(source);
        const program_result r =
            coulomb(dir, std::string(source) + " --receiver " + receiver + " --friction 0.5 --out c.dat");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        expect_picked_components(dir, "c.dat", receiver);
        const std::vector<std::string> lines = lines_of(dir.read("c.dat"));
        // With --stress-table the arguments do not mention run.inp, so the name must be carried
        // over from the table.
        EXPECT_EQ(lines[1], "# The input data file is run.inp");
        EXPECT_EQ(lines[2], "#   X_m         Y_m         Shear_Pa    Normal_Pa   CFS_Pa");
      }
    }
    // c.dat now holds the last run of the loops, receiver 0 0 0 with --input, so reordering either
    // list changes the title expected here. Skempton was not given and appears as 0.
    const std::string title = lines_of(dir.read("c.dat"))[0];
    EXPECT_EQ(title, "# Coulomb stress on receiver planes calculated with korva-coulomb: strike 0, dip 0, rake 0; "
                     "friction 0.5, Skempton 0; computed from run.inp");
  }
}

// Full precision from the input file, four digits from the table: the two
// agree to the error the printed digits allow, about 1e-3 of the largest
// stress component.
TEST(CoulombProgram, InputFileAndStressTableAgreeToThePrintedDigits) {
  scratch_dir dir;
  dir.write("run.inp", input(3000));
  ASSERT_EQ(run_korva(dir.path().string(), "run.inp").status, 0);
  // The regional mode must stay last, since the heading check after the loop reads the a.dat it
  // leaves.
  for (const char* mode : {"--receiver 35 70 -120", "--regional -2e7 -1e7 -1.5e7 2e6 0 -1e6"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(
        coulomb(dir, std::string("--input run.inp ") + mode + " --friction 0.4 --skempton 0.5 --out a.dat").status, 0);
    ASSERT_EQ(
        coulomb(dir, std::string("--stress-table strs.dat ") + mode + " --friction 0.4 --skempton 0.5 --out b.dat")
            .status,
        0);
    const korva::result_table a = korva::read_result_table(dir.file("a.dat"));
    const korva::result_table b = korva::read_result_table(dir.file("b.dat"));
    const korva::result_table s = korva::read_result_table(dir.file("strs.dat"));
    // Without this check an empty table would pass, as the loop over rows would compare nothing.
    ASSERT_EQ(a.rows, 6);
    ASSERT_EQ(a.labels, b.labels);
    for (std::int64_t i = 0; i < a.rows; ++i) {
      double largest = 0;
      // The scale is the station's largest of the six components in korva's table, columns 2 to 7.
      // A small shear left over from cancelling large terms carries their rounding error, so its
      // own size would be too strict a measure.
      for (std::size_t c = 2; c < 8; ++c) largest = std::fmax(largest, std::fabs(s.at(i, c)));
      for (std::size_t c = 2; c < a.labels.size(); ++c) {
        // Columns without _Pa in the label are angles and may differ by 1 degree; for stresses, a
        // largest component of 1e6 Pa allows 2000 Pa.
        const bool angle = a.labels[c].find("_Pa") == std::string::npos;
        EXPECT_NEAR(a.at(i, c), b.at(i, c), angle ? 1.0 : 2e-3 * largest) << a.labels[c] << " at " << i;
      }
    }
  }
  // The optimal planes' table: two planes of six columns.
  const std::vector<std::string> lines = lines_of(dir.read("a.dat"));
  EXPECT_EQ(lines[2], "#   X_m         Y_m         Strike1     Dip1        Rake1       Shear1_Pa   Normal1_Pa  "
                      "CFS1_Pa     Strike2     Dip2        Rake2       Shear2_Pa   Normal2_Pa  CFS2_Pa");
  // Two coordinates and two planes of six columns make 14 fields, 168 characters.
  EXPECT_EQ(lines[3].size(), 14 * 12u);
}

TEST(CoulombProgram, LayeredInputUsesTheTablesConstantsAndDepth) {
#ifndef KORVA_HSGRN_BINARY
  GTEST_SKIP() << "korva-hsgrn is not built";
#else
  scratch_dir dir;
  // The moduli equal those of the homogeneous input, while the depth of 500 m is stated here
  // alone: the input below passes 0, which the layered form ignores. The three names and the grn
  // directory must match the ones input() writes.
  const std::string cmd = "'" KORVA_HSGRN_BINARY "' --lambda 3.0e10 --mu 3.2e10 --zrec 500 --r 0 30000 121 "
                          "--zs 500 12000 47 --out '" +
                          (dir / "grn").string() + "' --names ss.dat ds.dat cl.dat";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  dir.write("run.inp", input(0, true));
  ASSERT_EQ(run_korva(dir.path().string(), "run.inp").status, 0);
  for (const char* receiver : {"90 90 0", "0 0 0"}) {
    const program_result r =
        coulomb(dir, std::string("--input run.inp --receiver ") + receiver + " --friction 0.5 --out c.dat");
    ASSERT_EQ(r.status, 0) << r.err;
    expect_picked_components(dir, "c.dat", receiver);
  }
#endif
}

TEST(CoulombProgram, BadArgumentsAndFilesAreRefusedWithoutATable) {
  scratch_dir dir;
  dir.write("run.inp", input(1000));
  // A valid strs.dat is made first so that the cases using it fail for their labelled reason and
  // not for a missing file.
  ASSERT_EQ(run_korva(dir.path().string(), "run.inp").status, 0);
  dir.write("bad.inp", "7\n");
  dir.write("disp.dat", "# Displacements calculated with korva\n# The input data file is run.inp\n"
                        "#   X_m         Y_m         Ux_m        Uy_m        Uz_m \n");
  struct bad_case {
    const char* label;
    std::string args;
    int status;
    // Left empty when the message is not compared; the case still checks the status and the
    // absence of a table.
    std::string err;
  };
  // Follows errors in how the options are given; values out of range and unreadable files are
  // reported without it.
  const std::string help = "run 'korva-coulomb --help' for the usage\n";
  // The short and non-numeric receivers also lack --friction and --out, yet the receiver is what
  // gets reported: parsing errors come before the check for needed options. Status 1 is expected
  // only where korva's own input check stops the run; the other cases give 2.
  const bad_case cases[] = {
      {"no source", "--receiver 0 90 0 --friction 0.4 --out c.dat", 2,
       "korva-coulomb: give one of --input and --stress-table\n" + help},
      {"two sources", "--input run.inp --stress-table strs.dat --receiver 0 90 0 --friction 0.4 --out c.dat", 2,
       "korva-coulomb: give one of --input and --stress-table\n" + help},
      {"receiver and regional", "--input run.inp --receiver 0 90 0 --regional 1 2 3 4 5 6 --friction 0.4 --out c.dat",
       2, "korva-coulomb: give one of --receiver and --regional\n" + help},
      {"no friction", "--input run.inp --receiver 0 90 0 --out c.dat", 2,
       "korva-coulomb: --friction is needed\n" + help},
      {"short receiver", "--input run.inp --receiver 0 90", 2, "korva-coulomb: missing --receiver RAKE\n" + help},
      {"not a number", "--input run.inp --receiver 0 ninety 0", 2,
       "korva-coulomb: --receiver DIP: not a number: 'ninety'\n" + help},
      {"negative friction", "--input run.inp --receiver 0 90 0 --friction -0.4 --out c.dat", 2,
       "korva-coulomb: coulomb: friction must be a finite number >= 0, got -0.4\n"},
      {"dip out of range", "--stress-table strs.dat --receiver 0 190 0 --friction 0.4 --out c.dat", 2,
       "korva-coulomb: coulomb: dip must be within [0, 180] degrees (above 90 the plane is seen from its other "
       "side), got 190\n"},
      {"not a stress table", "--stress-table disp.dat --receiver 0 90 0 --friction 0.4 --out c.dat", 2,
       "korva-coulomb: disp.dat, line 1: expected the title of a stress table '# Stresses calculated with korva', "
       "found '# Displacements calculated with korva'\n"},
      {"missing table", "--stress-table none.dat --receiver 0 90 0 --friction 0.4 --out c.dat", 2,
       "korva-coulomb: cannot open 'none.dat' for reading: No such file or directory\n"},
      {"input failing a check", "--input bad.inp --receiver 0 90 0 --friction 0.4 --out c.dat", 1,
       "STOP  Error in input file: wrong input for ixyrec!\nkorva-coulomb: bad.inp, line 1: the observation mode "
       "(record 1) is 7; 0, 1 "
       "or 2 expected\n"},
      {"output directory missing", "--input run.inp --receiver 0 90 0 --friction 0.4 --out no/c.dat", 2, ""},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.label);
    const program_result r = coulomb(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    }
    // All cases share one directory, so a c.dat written by one would make the later ones fail too;
    // the first failing label is the one to look at.
    EXPECT_FALSE(dir.exists("c.dat"));
  }
  const program_result h = coulomb(dir, "--help");
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("four printed digits"), std::string::npos);
  const program_result v = coulomb(dir, "--version");
  EXPECT_EQ(v.status, 0);
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
  // version number open.
  EXPECT_EQ(v.out.rfind("korva-coulomb ", 0), 0u) << v.out;
}

// The bundled example: both tables for the whole grid, the same bytes on one
// thread and on six (the Coulomb functions share the 10201 points out over
// the threads).
TEST(CoulombProgram, BundledExampleIsThreadCountIndependent) {
  namespace fs = std::filesystem;
  const std::string build = fs::path(KORVA_BINARY).parent_path().string();
  std::vector<std::string> tables;
  for (const char* threads : {"1", "6"}) {
    SCOPED_TRACE(threads);
    scratch_dir dir;
    fs::create_directories(dir / "examples");
    for (const char* f : {"coulomb.inp", "coulomb.sh"})
      fs::copy_file(fs::path(KORVA_SOURCE_DIR) / "examples" / f, dir / (std::string("examples/") + f));
    // The script is started by its relative path inside a fresh copy, so its results land in the
    // scratch directory and the two runs cannot see each other's files.
    const std::string cmd = "cd '" + dir.path().string() + "' && OMP_NUM_THREADS=" + threads + " KORVA_BUILD='" +
                            build + "' sh examples/coulomb.sh > out.txt 2> err.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << dir.read("err.txt");
    std::string all;
    for (const char* t : {"cfs", "optimal"}) {
      const std::string text = dir.read(std::string("examples/results/coulomb-") + t + ".dat");
      // Three heading lines and 101 x 101 = 10201 points give 10204 lines; without the count, two
      // equally truncated tables would compare equal.
      EXPECT_EQ(lines_of(text).size(), 3 + 101u * 101u) << t;
      all += text;
    }
    tables.push_back(all);
  }
  // A plain truth test keeps a mismatch from printing both complete tables, as EXPECT_EQ would.
  EXPECT_TRUE(tables[0] == tables[1]);
}

#else
// Keeps the suite visible as skipped when the program is not built, instead of vanishing from the
// test list.
TEST(CoulombProgram, NotBuilt) { GTEST_SKIP() << "korva-coulomb is not built"; }
#endif

} // namespace
