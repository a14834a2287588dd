// Every bundled example runs with its one command and writes complete tables.
// The layered example also shows that its tables do not depend on the thread
// count.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch.hpp"

using namespace korva_test;

namespace {

// A copy of examples/ in a fresh directory, so that the runs write there and
// not into the source tree.
void copy_examples(const scratch_dir& dir) {
  fs::create_directories(dir / "examples/results");
  for (const char* f : {"grid.inp", "profile.inp", "stations.inp", "strike-slip.inp", "layered.inp", "layered.sh",
                        "crust.mod", "layered-crust.inp", "layered-crust.sh"})
    fs::copy_file(fs::path(KORVA_SOURCE_DIR) / "examples" / f, dir / (std::string("examples/") + f));
}

size_t data_lines(const std::string& text) {
  size_t n = 0;
  for (const auto& line : lines_of(text)) n += !line.empty() && line[0] != '#';
  return n;
}

const std::string success = "#        Successful computations with KORVA        #";

} // namespace

TEST(Examples, HomogeneousExamplesRun) {
  struct {
    const char* input;
    const char* prefix;
    size_t points;
    std::vector<const char*> tables;
  } cases[] = {
      {"examples/grid.inp", "grid", 101 * 101, {"disp", "strn", "strs", "tilt"}},
      {"examples/profile.inp", "profile", 401, {"disp", "strn", "tilt"}},
      {"examples/stations.inp", "stations", 6, {"disp", "strs"}},
      {"examples/strike-slip.inp", "strike-slip", 61 * 61, {"disp"}},
  };
  scratch_dir dir;
  copy_examples(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    run_result r = run_korva(dir, c.input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(success), std::string::npos);
    for (const char* t : c.tables)
      EXPECT_EQ(data_lines(dir.read(std::string("examples/results/") + c.prefix + "-" + t + ".dat")), c.points) << t;
  }
}

TEST(Examples, LayeredExampleRunsAndIsThreadCountIndependent) {
  std::string build = fs::path(KORVA_BINARY).parent_path().string();
  std::vector<std::string> tables;
  for (const char* threads : {"1", "6"}) {
    SCOPED_TRACE(threads);
    scratch_dir dir;
    copy_examples(dir);
    std::string cmd = "cd '" + dir.path().string() + "' && OMP_NUM_THREADS=" + threads + " KORVA_BUILD='" + build +
                      "' sh examples/layered.sh > out.txt 2> err.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << dir.read("err.txt");
    EXPECT_NE(dir.read("out.txt").find(success), std::string::npos);
    std::string all;
    for (const char* t : {"disp", "strn", "strs", "tilt"}) {
      std::string text = dir.read(std::string("examples/results/layered-") + t + ".dat");
      EXPECT_EQ(data_lines(text), 51u * 51u) << t;
      all += text;
    }
    tables.push_back(all);
  }
  EXPECT_TRUE(tables[0] == tables[1]);
}

// The crust example: korva-grn's tables for examples/crust.mod and the layered
// route on them, byte for byte the same on one thread and on six.
TEST(Examples, CrustExampleRunsAndIsThreadCountIndependent) {
  std::string build = fs::path(KORVA_BINARY).parent_path().string();
  std::vector<std::string> tables;
  for (const char* threads : {"1", "6"}) {
    SCOPED_TRACE(threads);
    scratch_dir dir;
    copy_examples(dir);
    std::string cmd = "cd '" + dir.path().string() + "' && OMP_NUM_THREADS=" + threads + " KORVA_BUILD='" + build +
                      "' sh examples/layered-crust.sh > out.txt 2> err.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << dir.read("err.txt");
    EXPECT_NE(dir.read("out.txt").find(success), std::string::npos);
    EXPECT_EQ(dir.read("err.txt"), "");
    std::string all;
    for (const char* t : {"ss", "ds", "cl"}) {
      std::string text = dir.read(std::string("examples/results/grn-crust/") + t + ".grn");
      EXPECT_EQ(data_lines(text), 301u * 101u + 1) << t; // the header line and the records
      all += text;
    }
    for (const char* t : {"disp", "strn", "strs", "tilt"}) {
      std::string text = dir.read(std::string("examples/results/crust-") + t + ".dat");
      EXPECT_EQ(data_lines(text), 101u * 101u) << t;
      all += text;
    }
    tables.push_back(all);
  }
  EXPECT_TRUE(tables[0] == tables[1]);
}
