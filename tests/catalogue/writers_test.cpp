// The writers of every program, refused where they would destroy what they
// read or cannot write, before anything is computed or made: korva-coulomb's
// --out, korva-grn's and korva-hsgrn's --names and --out, and the run
// sequence that korva.run(write_tables=True) walks. Each refusal ends with
// exit status 2 and one message naming both files and their roles, and
// leaves the directory exactly as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "base/errors.hpp"
#include "base/names.hpp"
#include "sequence/sequence.hpp"
#include "support/korva_run.hpp"
#include "support/text_sink.hpp"

namespace {

using korva_test::read_file;
using korva_test::run_program;
using korva_test::tree;
using korva_test::write_file;

// A 3 x 2 grid under one rectangle, homogeneous, all four tables into out/.
std::string homogeneous_deck(const std::string& outdir = "'out/'",
                             const std::string& files = "disp.dat strn.dat strs.dat tilt.dat") {
  return "2\n3 0.0 2000.0\n2 0.0 1000.0\n" + outdir + "\n1 1 1 1\n" + files +
         "\n1\n1 1.0 0.0 0.0 1000.0 2000.0 1000.0 30.0 45.0 90.0\n0\n0.0 3.0e10 3.0e10\n";
}

// The same in the layered model on the tables in grn/.
std::string layered_deck(const std::string& outdir = "'out/'",
                         const std::string& files = "disp.dat strn.dat strs.dat tilt.dat") {
  return "2\n3 0.0 2000.0\n2 0.0 1000.0\n" + outdir + "\n1 1 1 1\n" + files +
         "\n1\n1 1.0 0.0 0.0 1000.0 2000.0 1000.0 30.0 45.0 90.0\n1\n'grn/' ss.dat ds.dat cl.dat\n";
}

const std::vector<std::string> hsgrn_grid = {"--lambda", "3e10", "--mu", "3e10", "--zrec", "0",    "--r",
                                             "0",        "5000", "6",    "--zs", "0",      "4000", "5"};

// A scratch directory with the inputs of every row: hom.inp, lay.inp, the
// Green-function tables grn/*.dat (from korva-hsgrn) and the stress table
// out/strs.dat (from korva).
class writers : public ::testing::Test {
protected:
  void SetUp() override {
    write_file(dir + "/hom.inp", homogeneous_deck());
    write_file(dir + "/lay.inp", layered_deck());
#ifdef KORVA_HSGRN_BINARY
    std::vector<std::string> args = hsgrn_grid;
    args.insert(args.end(), {"--out", "grn"});
    ASSERT_EQ(run_program(KORVA_HSGRN_BINARY, args, dir).status, 0);
#endif
    std::filesystem::create_directory(dir + "/out");
    ASSERT_EQ(korva_test::run_korva(dir, "", 60, {}, {"hom.inp"}).status, 0);
  }
  korva_test::temp_dir scratch;
  const std::string dir = scratch.path();
};

struct command_case {
  std::string label;
  std::vector<std::string> args;
  std::string message; // the first line of standard error, whole
};

// Runs each case: status 2, its message, and nothing in the directory
// changed, not a byte.
void check_refused(const char* binary, const std::string& dir, const std::vector<command_case>& cases) {
  for (const command_case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& f : tree(dir))
      if (f.back() != '/') before.emplace_back(f, read_file(dir + "/" + f));
    const auto r = run_program(binary, c.args, dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message) << r.err;
    std::vector<std::pair<std::string, std::string>> after;
    for (const std::string& f : tree(dir))
      if (f.back() != '/') after.emplace_back(f, read_file(dir + "/" + f));
    EXPECT_TRUE(after == before) << "the directory changed";
  }
}

#ifdef KORVA_COULOMB_BINARY
// --out over a file it reads, or where it cannot be written: refused before
// the stress is read or computed (the stress table below is missing or
// broken, and the message is still the one of --out).
TEST_F(writers, korva_coulomb_refuses_an_out_that_it_reads_or_cannot_write) {
  std::filesystem::create_hard_link(dir + "/out/strs.dat", dir + "/hard.dat");
  write_file(dir + "/broken.dat", "# Stresses calculated with korva\nnothing more\n");
  const std::vector<std::string> receiver = {"--receiver", "0", "90", "0", "--friction", "0.4"};
  auto with = [&](std::vector<std::string> a) {
    a.insert(a.end(), receiver.begin(), receiver.end());
    return a;
  };
  const std::string coulomb = "korva-coulomb: cannot write ";
  const std::vector<command_case> cases = {
      {"--out the stress table", with({"--stress-table", "out/strs.dat", "--out", "out/strs.dat"}),
       coulomb + "'out/strs.dat' (the Coulomb table): it is the stress table 'out/strs.dat'"},
      {"--out a hard link to the stress table", with({"--stress-table", "out/strs.dat", "--out", "hard.dat"}),
       coulomb + "'hard.dat' (the Coulomb table): it is the stress table 'out/strs.dat'"},
      {"--out the input file", with({"--input", "hom.inp", "--out", "./hom.inp"}),
       coulomb + "'./hom.inp' (the Coulomb table): it is the input file 'hom.inp'"},
#ifdef KORVA_HSGRN_BINARY
      {"--out a Green-function table the input reads", with({"--input", "lay.inp", "--out", "grn/ds.dat"}),
       coulomb + "'grn/ds.dat' (the Coulomb table): it is the dip-slip Green function table 'grn/ds.dat'"},
#endif
      {"--out in a missing directory, before a broken table is read",
       with({"--stress-table", "broken.dat", "--out", "none/c.dat"}),
       coulomb + "'none/c.dat': directory 'none': No such file or directory"},
      {"--out a directory, before the stress is computed", with({"--input", "hom.inp", "--out", "out"}),
       coulomb + "'out': it is a directory"},
  };
  check_refused(KORVA_COULOMB_BINARY, dir, cases);
}
#endif

#ifdef KORVA_HSGRN_BINARY
// --names over the earth model file or repeated, a name that is empty, an
// --out that cannot be made: refused before the model is read or any
// directory made. Both programs check their tables in the one guard.
TEST_F(writers, table_programs_refuse_names_that_clash_and_make_nothing) {
  write_file(dir + "/crust.mod", "0 3000 1600 2200\n2000 5800 3350 2700\n");
  auto grid = [](std::vector<std::string> tail) {
    std::vector<std::string> a = {"--zrec", "0", "--r", "0", "5000", "6", "--zs", "0", "4000", "5"};
    a.insert(a.end(), tail.begin(), tail.end());
    return a;
  };
  auto layered = [&](std::vector<std::string> tail) {
    std::vector<std::string> a = grid(std::move(tail));
    a.insert(a.begin(), "crust.mod");
    return a;
  };
#ifdef KORVA_GRN_BINARY
  const std::string grn = "korva-grn: cannot write ";
  check_refused(
      KORVA_GRN_BINARY, dir,
      {
          {"a table over the model file", layered({"--out", ".", "--names", "ss.dat", "crust.mod", "cl.dat"}),
           grn + "'./crust.mod' (the dip-slip table): it is the earth model file 'crust.mod'"},
          {"a repeated name, into a new directory", layered({"--out", "new", "--names", "a.dat", "b.dat", "a.dat"}),
           grn + "'new/a.dat' (the clvd table): it is the strike-slip table 'new/a.dat'"},
          {"an empty name", layered({"--out", "new", "--names", "a.dat", "", "c.dat"}),
           grn + "'new/': the file name is empty"},
          {"a name in a directory that is not made",
           layered({"--out", "new", "--names", "sub/a.dat", "b.dat", "c.dat"}),
           grn + "'new/sub/a.dat': directory 'new/sub': No such file or directory"},
          {"--out below a file", layered({"--out", "crust.mod/tables"}),
           "korva-grn: cannot make the directory 'crust.mod/tables': 'crust.mod' is not a directory"},
      });
#endif
  std::vector<std::string> medium = {"--lambda", "3e10", "--mu", "3e10"};
  auto halfspace = [&](std::vector<std::string> tail) {
    std::vector<std::string> a = grid(std::move(tail));
    a.insert(a.begin(), medium.begin(), medium.end());
    return a;
  };
  const std::string hsgrn = "korva-hsgrn: cannot write ";
  check_refused(KORVA_HSGRN_BINARY, dir,
                {
                    {"three names the same", halfspace({"--out", "grn", "--names", "t.dat", "t.dat", "t.dat"}),
                     hsgrn + "'grn/t.dat' (the dip-slip table): it is the strike-slip table 'grn/t.dat'"},
                    {"one table through two spellings", halfspace({"--out", "a/b", "--names", "x", "../b/x", "y"}),
                     hsgrn + "'a/b/../b/x' (the dip-slip table): it is the strike-slip table 'a/b/x'"},
                });
}

// A run that fails after its --out directory was made (a file-size limit
// stops the writing) leaves no directory behind, and no temporary.
TEST_F(writers, table_program_that_fails_while_writing_leaves_no_directory) {
  const auto before = tree(dir);
  std::vector<std::string> args = hsgrn_grid;
  args.insert(args.end(), {"--out", "new/tables"});
  const auto r = run_program(KORVA_HSGRN_BINARY, args, dir, "", 60, {}, {{RLIMIT_FSIZE, 2000}});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("korva-hsgrn: cannot write 'new/tables/ss.dat': File too large"), std::string::npos) << r.err;
  EXPECT_EQ(tree(dir), before);
}
#endif

// korva.run(f, write_tables=True) walks the run sequence: a table over the
// input file or a Green-function table it reads is refused before anything
// is computed, and neither file is touched.
TEST_F(writers, the_run_sequence_refuses_a_table_over_what_it_reads) {
  write_file(dir + "/over_input.inp", homogeneous_deck("'./'", "over_input.inp b.dat c.dat d.dat"));
  struct {
    const char* label;
    std::string input;
    std::string message;
  } cases[] = {
      {"over the input file", "over_input.inp",
       "cannot write './over_input.inp' (the displacement table): it is the input file '" + dir + "/over_input.inp'"},
#ifdef KORVA_HSGRN_BINARY
      {"over a Green-function table", "over_table.inp",
       "cannot write 'grn/ss.dat' (the strain table): it is the strike-slip Green function table 'grn/ss.dat'"},
#endif
  };
  write_file(dir + "/over_table.inp", layered_deck("'grn/'", "a.dat ss.dat c.dat d.dat"));
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir); // the output and Green-function directories are relative
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto before = tree(dir);
    const std::string input_before = read_file(dir + "/" + c.input), table_before = read_file(dir + "/grn/ss.dat");
    korva::local_routes routes;
    korva_test::text_sink sink;
    try {
      korva::run_sequence({dir + "/" + c.input, korva::make_name80(c.input), true}, routes, sink);
      ADD_FAILURE() << "accepted";
    } catch (const korva::io_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(sink.out.find("input data successful"), std::string::npos) << "computed before refusing";
    EXPECT_EQ(tree(dir), before);
    EXPECT_EQ(read_file(dir + "/" + c.input), input_before);
    EXPECT_EQ(read_file(dir + "/grn/ss.dat"), table_before);
  }
  std::filesystem::current_path(cwd);
}

} // namespace
