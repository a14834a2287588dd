// The run driver end to end: banners, prompt, progress lines, and how each kind
// of failure ends the process.
#include <gtest/gtest.h>

#include "support/scratch.hpp"

using namespace korva_test;

namespace {

const std::string small_run = "2\n3 0 1000\n2 0 1000\n'./'\n0 0 0 0\na b c d\n1\n"
                              "1 1.0 0 0 1000 1000 1000 0 45 90\n0\n0 3e10 3e10\n";

const std::string prompt = " Please type the file name of input data: ";

} // namespace

TEST(Driver, BannersPromptAndProgressOfAHomogeneousRun) {
  scratch_dir dir;
  dir.write("run.inp", small_run);
  run_result r = run_korva(dir, "run.inp");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 28u + 4u + 5u);

  // Start-up banner: 28 list-style lines framed in 54 columns.
  EXPECT_EQ(lines[0], " " + std::string(54, '#'));
  EXPECT_EQ(lines[26], " " + std::string(54, '#'));
  EXPECT_EQ(lines[27], std::string(55, ' '));
  EXPECT_EQ(lines[2], " #                  Welcome to                        #");
  EXPECT_EQ(lines[12], " #                      by                            #");
  for (int i = 1; i < 26; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(lines[i].size(), 55u);
    EXPECT_EQ(lines[i].substr(0, 2), " #");
    EXPECT_EQ(lines[i].back(), '#');
  }
  for (int i : {1, 3, 4, 10, 11, 13, 16, 19, 22}) EXPECT_EQ(lines[i], " #" + std::string(52, ' ') + "#") << i;

  // The prompt has no line end: the next output follows on the same line.
  EXPECT_EQ(lines[28], prompt + " ... input data successful ...");
  EXPECT_EQ(lines[29], " ... homogeneous half-space model considered ...");
  EXPECT_EQ(lines[30], " ... use analytical solutions of Okada ...");
  EXPECT_EQ(lines[31], " ... outputs ...");

  // Closing banner for no warnings.
  EXPECT_EQ(lines[32], " " + std::string(52, '#'));
  EXPECT_EQ(lines[33], " #" + std::string(50, ' ') + "#");
  EXPECT_EQ(lines[34], " #        Successful computations with KORVA        #");
  EXPECT_EQ(lines[35], " #" + std::string(50, ' ') + "#");
  EXPECT_EQ(lines[36], " " + std::string(52, '#'));
}

TEST(Driver, FailuresEndWithTheirStatusAndMessage) {
  struct {
    const char* label;
    std::string input; // the input file's text, or empty for none
    std::string reply; // what is typed at the prompt
    bool stdin_ends;   // standard input ends before any reply
    int status;
    std::string err;
  } cases[] = {
      {"missing file", "", "nothere.inp", false, 2,
       "korva: cannot open 'nothere.inp' for reading: No such file or directory\n"},
      {"no reply", "", "", true, 2, "korva: standard input ended before the name of the input file was typed\n"},
      {"fatal check", "7\n", "bad.inp", false, 1,
       "STOP  Error in input file: wrong input for ixyrec!\nkorva: bad.inp, line 1: the observation mode (record 1) is "
       "7; 0, 1 "
       "or 2 expected\n"},
      {"unreadable value", "2\n3 0 x\n", "bad.inp", false, 2,
       "korva: bad.inp, line 2: expected a finite real number (xrec2, last x of the grid), found 'x'\n"},
      {"directory as input", "", ".", false, 2, "korva: cannot read '.': it is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    scratch_dir dir;
    if (!c.input.empty()) dir.write("bad.inp", c.input);
    run_result r = run_korva(dir, c.reply, "", c.stdin_ends);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // No closing banner after a failure; the output ends with the prompt.
    EXPECT_EQ(r.out.substr(r.out.size() - prompt.size()), prompt);
  }
}

// A reply of up to 80 characters names the file; a longer one is refused,
// not cut: the cut name might exist and run another file.
TEST(Driver, ReplyOfAtMost80CharactersAndTrailingBlanksDropped) {
  scratch_dir dir;
  std::string name(80, 'n');
  dir.write(name, small_run);
  run_result r = run_korva(dir, name + "   ");
  EXPECT_EQ(r.status, 0) << r.err;
  r = run_korva(dir, name + "-beyond-column-80");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "korva: the typed name of the input file has 97 characters, more than the 80 a typed name may have "
                   "(give a longer path on the command line)\n");
  r = run_korva(dir, name.substr(0, 10) + "   ");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "korva: cannot open 'nnnnnnnnnn' for reading: No such file or directory\n");
}

TEST(Driver, RunWithoutPointsOrRectanglesStillEndsWithSuccess) {
  scratch_dir dir;
  dir.write("empty.inp", "0\n0\n\n'./'\n0 0 0 0\na b c d\n0\n0\n0 3e10 3e10\n");
  run_result r = run_korva(dir, "empty.inp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("#        Successful computations with KORVA        #"), std::string::npos);
}

// korva FILE runs FILE exactly as the typed name does, without the prompt;
// --help and --version answer and end; anything else on the command line is
// a usage error with exit status 2 and nothing run.
TEST(Driver, CommandLineForms) {
  scratch_dir dir;
  dir.write("run.inp", small_run + "remark after the last record\n");
  const run_result typed = run_korva(dir, "run.inp");
  ASSERT_EQ(typed.status, 0) << typed.err;
  const std::string tables_typed = dir.read("a") + dir.read("b");
  const run_result named = run_korva_with(dir, {"run.inp"});
  ASSERT_EQ(named.status, 0) << named.err;
  std::string expected = typed.out;
  expected.erase(expected.find(prompt), prompt.size());
  EXPECT_EQ(named.out, expected);
  EXPECT_EQ(dir.read("a") + dir.read("b"), tables_typed);

  // The argument follows the rules of a typed reply: cut to 80 characters,
  // the tables' second line showing it up to its first blank.
  const run_result dashed = run_korva_with(dir, {"--", "run.inp"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;

  struct {
    std::vector<std::string> args;
    int status;
    const char* out_starts;
    const char* err_starts;
  } cases[] = {
      {{"--help"}, 0, "usage: korva [--quiet] [FILE | PROBLEM.toml]\n       korva --convert FILE\n", ""},
      {{"--version"}, 0, "korva ", ""},
      {{"--frobnicate"}, 2, "", "korva: unknown option '--frobnicate'\nusage: korva [--quiet] [FILE | PROBLEM.toml]\n"},
      {{"--convert"}, 2, "", "korva: --convert needs the input file to convert\n"},
      {{"run.inp", "other.inp"}, 2, "", "korva: one input file at most, not 'run.inp' and 'other.inp'\n"},
      {{"missing.inp"}, 2, "", "korva: cannot open 'missing.inp' for reading"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const run_result r = run_korva_with(dir, c.args, "run.inp\n");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out.substr(0, std::string(c.out_starts).size()), c.out_starts) << r.out;
    EXPECT_EQ(r.err.substr(0, std::string(c.err_starts).size()), c.err_starts) << r.err;
  }
  const run_result help = run_korva_with(dir, {"--help"});
  EXPECT_NE(help.out.find("x north, y east, z down"), std::string::npos);
}

// A quoted directory or file name keeps its inner blanks (its trailing blanks
// dropped): 'my dir/' with 'disp 1.dat' writes "my dir/disp 1.dat", never
// "mydisp 1.dat", which may be somebody else's file; the same for the
// Green-function directory and tables. Bare names still end at a blank, and
// the tables' second line shows the input name up to its first blank.
TEST(Driver, QuotedNamesKeepTheirInnerBlanks) {
  scratch_dir dir;
  dir.write("mydisp 1.dat", "unrelated\n");
  dir.write("my dir/keep", "");
  dir.write("my run.inp", "2\n3 0 1000\n2 0 1000\n'my dir/  '\n1 0 0 1\n'disp 1.dat' x y \"tilt  2.dat   \"\n1\n"
                          "1 1.0 0 0 1000 1000 1000 0 45 90\n0\n0 3e10 3e10\n");
  run_result r = run_korva(dir, "my run.inp");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("mydisp 1.dat"), "unrelated\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"my dir", "my run.inp", "mydisp 1.dat"}));
  EXPECT_EQ(lines_of(dir.read("my dir/disp 1.dat")).size(), 3u + 6u);
  EXPECT_EQ(lines_of(dir.read("my dir/tilt  2.dat")).at(1), "# The input data file is my");

#ifdef KORVA_HSGRN_BINARY
  const std::string cmd = "cd '" + dir.path().string() +
                          "' && '" KORVA_HSGRN_BINARY
                          "' --lambda 3e10 --mu 3e10 --zrec 0 --r 0 5000 11 --zs 0 4000 5 --out 'my grn' "
                          "--names 'ss 1.dat' 'ds 1.dat' 'cl 1.dat' > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  dir.write("layered.inp", "2\n3 0 1000\n2 0 1000\n'./'\n1 0 0 0\nlayered.dat x y z\n1\n"
                           "1 1.0 0 0 1000 1000 1000 0 45 90\n1\n'my grn/' 'ss 1.dat' 'ds 1.dat' 'cl 1.dat'\n");
  r = run_korva(dir, "layered.inp");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(dir.read("layered.dat")).size(), 3u + 6u);
#endif
}
