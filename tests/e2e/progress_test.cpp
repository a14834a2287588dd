// The progress line: shown on standard error only when it is a terminal and the
// route runs for more than about two seconds, erased at the end, and never on
// standard output.
#include <gtest/gtest.h>

#include "support/scratch.hpp"

using namespace korva_test;

#if defined(__SANITIZE_ADDRESS__)
#define KORVA_SLOW_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_SLOW_BUILD 1
#endif
#endif

namespace {

// 50000 points and 350 rectangles: about four seconds on one core of today's
// machines (with the observation points in the lanes of AVX-512), well past
// the two seconds that make the line appear.
std::string long_run() {
  std::string text = "2\n500 -20000 20000\n100 -5000 5000\n'./'\n1 0 0 0\nd.dat s.dat t.dat u.dat\n350\n";
  for (int j = 0; j < 350; ++j)
    text += std::to_string(j + 1) + " 1.0 " + std::to_string(-10000 + 150 * j) + " -2000 1000 3000 2000 " +
            std::to_string(7 * j) + " " + std::to_string(30 + j % 50) + " " + std::to_string(11 * j) + "\n";
  return text + "0\n0 3e10 3e10\n";
}

} // namespace

TEST(Progress, OnATerminalOnlyAndErasedAtTheEnd) {
#ifdef KORVA_SLOW_BUILD
  GTEST_SKIP() << "too slow under the sanitizers to run past the two-second threshold";
#endif
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no 'script' to make a terminal";
  scratch_dir dir;
  dir.write("run.inp", long_run());

  // Standard error on a terminal made by script(1); standard output to a file.
  std::string cmd = "cd '" + dir.path().string() +
                    "' && script -qfec \"sh -c 'echo run.inp | OMP_NUM_THREADS=1 " KORVA_BINARY
                    " > tty-out.txt'\" typescript < /dev/null > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string terminal = dir.read("typescript");
  EXPECT_NE(terminal.find(" korva: "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("% of 50000 points, "), std::string::npos);
  EXPECT_NE(terminal.find(" elapsed, about "), std::string::npos);
  // The last thing drawn is the erasure.
  auto last = terminal.rfind("\r\033[K");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(terminal.find(" korva: ", last), std::string::npos);

  // Standard output is the same as without a terminal, which shows nothing.
  run_result plain = run_korva(dir, "run.inp", "OMP_NUM_THREADS=1");
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(dir.read("tty-out.txt"), plain.out);
}

// korva-grn shows the same line, counting table places, and writes nothing
// else to standard error or standard output.
TEST(Progress, KorvaGrnShowsItsLineOnATerminal) {
#ifdef KORVA_SLOW_BUILD
  GTEST_SKIP() << "too slow under the sanitizers to run past the two-second threshold";
#endif
#ifndef KORVA_GRN_BINARY
  GTEST_SKIP() << "korva-grn is not built";
#else
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no 'script' to make a terminal";
  scratch_dir dir;
  // About four seconds on one core: the example crust, 401 x 100 places.
  std::string cmd = "cd '" + dir.path().string() +
                    "' && script -qfec \"sh -c 'OMP_NUM_THREADS=1 " KORVA_GRN_BINARY " " KORVA_SOURCE_DIR
                    "/examples/crust.mod --zrec 0 --r 0 80000 401 --zs 0 9900 100 --out g"
                    " > tty-out.txt'\" typescript < /dev/null > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string terminal = dir.read("typescript");
  EXPECT_NE(terminal.find(" korva-grn: "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("% of 40100 places, "), std::string::npos) << terminal;
  auto last = terminal.rfind("\r\033[K");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(terminal.find(" korva-grn: ", last), std::string::npos);
  EXPECT_EQ(dir.read("tty-out.txt"), "");
  EXPECT_TRUE(dir.exists("g/ss.dat") && dir.exists("g/ds.dat") && dir.exists("g/cl.dat"));
#endif
}
