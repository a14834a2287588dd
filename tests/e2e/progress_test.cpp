// The progress line end to end: on standard error when it is a terminal and
// nowhere else, erased at the end. When the line appears is the progress
// logic's (tests/app/progress_test.cpp, on a clock of its own); here the
// program is korva-eager, korva with a line that appears at once, so that
// no test depends on how long a run takes on this machine.
#include <gtest/gtest.h>

#include "support/scratch.hpp"

using namespace korva_test;

namespace {

// 20 000 points and one rectangle: many blocks of stations on one thread.
const std::string run_text = "2\n200 -20000 20000\n100 -5000 5000\n'./'\n1 0 0 0\nd.dat s.dat t.dat u.dat\n1\n"
                             "1 1.0 -3000 -2000 1000 6000 4000 30 60 90\n0\n0 3e10 3e10\n";

} // namespace

TEST(Progress, OnATerminalOnlyAndErasedAtTheEnd) {
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no 'script' to make a terminal";
  scratch_dir dir;
  dir.write("run.inp", run_text);

  // Standard error on a terminal made by script(1); standard output to a file.
  std::string cmd = "cd '" + dir.path().string() +
                    "' && script -qfec \"sh -c 'echo run.inp | OMP_NUM_THREADS=1 " KORVA_EAGER_BINARY
                    " > tty-out.txt'\" typescript < /dev/null > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string terminal = dir.read("typescript");
  EXPECT_NE(terminal.find(" korva: "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("% of 20000 points, "), std::string::npos);
  EXPECT_NE(terminal.find(" elapsed, about "), std::string::npos);
  // The last thing drawn is the erasure.
  auto last = terminal.rfind("\r\033[K");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(terminal.find(" korva: ", last), std::string::npos);

  // Standard output is the same as without a terminal, which shows nothing,
  // and the same as the installed program's.
  run_result eager = run_program(KORVA_EAGER_BINARY, {}, dir.path().string(), "run.inp\n", 60, {"OMP_NUM_THREADS=1"});
  EXPECT_EQ(eager.err, "");
  EXPECT_EQ(dir.read("tty-out.txt"), eager.out);
  run_result plain = run_korva(dir, "run.inp", "OMP_NUM_THREADS=1");
  EXPECT_EQ(plain.out, eager.out);
}

// korva-grn shows the same line, counting table places, and writes nothing
// else to standard error or standard output.
TEST(Progress, KorvaGrnShowsItsLineOnATerminal) {
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no 'script' to make a terminal";
  scratch_dir dir;
  // The example crust on 41 x 20 places: 20 depth rows, each a line.
  const std::string args = std::string(KORVA_SOURCE_DIR) + "/examples/crust.mod --zrec 0 --r 0 8000 41 --zs 0 9500 20";
  std::string cmd = "cd '" + dir.path().string() +
                    "' && script -qfec \"sh -c 'OMP_NUM_THREADS=1 " KORVA_GRN_EAGER_BINARY " " + args +
                    " --out g > tty-out.txt'\" typescript < /dev/null > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string terminal = dir.read("typescript");
  EXPECT_NE(terminal.find(" korva-grn: "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("% of 820 places, "), std::string::npos) << terminal;
  auto last = terminal.rfind("\r\033[K");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(terminal.find(" korva-grn: ", last), std::string::npos);
  EXPECT_EQ(dir.read("tty-out.txt"), "");
  EXPECT_TRUE(dir.exists("g/ss.dat") && dir.exists("g/ds.dat") && dir.exists("g/cl.dat"));

  // Without a terminal nothing is shown, and the tables are the installed
  // program's.
  const std::string plain = "cd '" + dir.path().string() + "' && OMP_NUM_THREADS=1 " KORVA_GRN_BINARY " " + args +
                            " --out h > out.txt 2> err.txt";
  ASSERT_EQ(std::system(plain.c_str()), 0);
  EXPECT_EQ(dir.read("out.txt") + dir.read("err.txt"), "");
  for (const char* t : {"ss.dat", "ds.dat", "cl.dat"})
    EXPECT_EQ(dir.read(std::string("g/") + t), dir.read(std::string("h/") + t)) << t;
}
