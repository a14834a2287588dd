// The run sequence in memory: with the tables asked for, the very bytes the
// program writes, in both earth models, and the very lines it prints between
// its banners; without, nothing written and the output directory not even
// looked at; the program's failures as its exceptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/errors.hpp"
#include "generators/table_files.hpp"
#include "sequence/sequence.hpp"
#include "sequence/transcript.hpp"
#include "support/scratch.hpp"

namespace korva {
namespace {

using korva_test::scratch_dir;

class lines_sink final : public diagnostics_sink {
public:
  void line(std::string_view text) override { lines += std::string(text) + "\n"; }
  void report(diag kind, std::int64_t count) override { reports += count * (info(kind).warning ? 1 : 0); }
  std::string lines;
  std::int64_t reports = 0;
};

// The sequence over input_file in this process, the lines as the program
// prints them.
run_output run_file(const std::string& input_file, bool write, lines_sink& sink) {
  local_routes routes;
  transcript_counts counts;
  transcript lines(sink, counts);
  run_output run = run_sequence({input_file, make_name80(input_file), write}, routes, lines);
  lines.close();
  return run;
}

// What the program prints after its start-up banner and the prompt, and
// before its closing banner (five lines, or four after warnings).
std::string between_banners(const std::string& out) {
  const std::string prompt = " Please type the file name of input data: ";
  std::size_t begin = out.find(prompt);
  begin = begin == std::string::npos ? 0 : begin + prompt.size();
  std::size_t end = out.size();
  const int closing = out.find("Sorry, there have been") == std::string::npos ? 5 : 4;
  for (int k = 0; k <= closing && end > 0; ++k) end = out.rfind('\n', end - 1);
  return out.substr(begin, end + 1 - begin);
}

// An input file of a 9 x 7 grid, two rectangles, in out/ below dir, with the
// earth model's record last.
std::string input_text(const scratch_dir& dir, const std::string& model) {
  return "2\n9 -9000 9000\n7 -6000 6000\n'" + dir.slash() +
         "out/'\n1 1 1 1\nd.dat s.dat t.dat u.dat\n2\n"
         "1 2.0 -4000 -2000 1000 6000 4000 20 35 80\n"
         "2 1.0 2000 1000 500 3000 2000 200 70 -120\n" +
         model + "\n";
}

void expect_same_tables_as_the_program(const scratch_dir& dir, const std::string& input) {
  namespace fs = std::filesystem;
  const auto program = korva_test::run_korva(dir, dir.file(input));
  ASSERT_EQ(program.status, 0) << program.err;
  const std::string names[4] = {"d.dat", "s.dat", "t.dat", "u.dat"};
  std::string expected[4];
  for (int k = 0; k < 4; ++k) {
    expected[k] = dir.read("out/" + names[k]);
    fs::remove(dir / ("out/" + names[k]));
  }
  lines_sink sink;
  const run_output run = run_file(dir.file(input), true, sink);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(dir.read("out/" + names[k]), expected[k]) << names[k];
  EXPECT_EQ(run.input.nrec, 63);
  EXPECT_EQ(run.result.results.count, 63);
  // What the program printed between its banners, the sink heard.
  EXPECT_NE(sink.lines.find("stress"), std::string::npos) << sink.lines;
  EXPECT_EQ(sink.lines, between_banners(program.out));
}

TEST(RunSequence, TablesAsTheProgramWritesThem) {
  scratch_dir dir;
  dir.write("out/keep", "");
  dir.write("hom.inp", input_text(dir, "0\n250.0 3.2e10 2.8e10"));
  expect_same_tables_as_the_program(dir, "hom.inp");

  green_header h;
  h.nr = 61, h.rmin = 0, h.rmax = 30000, h.nzs = 21, h.zsmin = 0, h.zsmax = 10000;
  h.zrec0 = 0, h.lambda = 3e10, h.mu = 3e10;
  write_halfspace_tables(h, {dir.file("ss.grn"), dir.file("ds.grn"), dir.file("cl.grn")});
  dir.write("lay.inp", input_text(dir, "1\n'" + dir.slash() + "' ss.grn ds.grn cl.grn"));
  expect_same_tables_as_the_program(dir, "lay.inp");
}

TEST(RunSequence, WithoutTablesNothingIsWrittenNorChecked) {
  scratch_dir dir;
  // out/ does not exist: a run that writes would be refused.
  dir.write("hom.inp", input_text(dir, "0\n0.0 3e10 3e10"));
  lines_sink sink;
  EXPECT_THROW(run_file(dir.file("hom.inp"), true, sink), io_error);
  const auto before = korva_test::tree(dir.path().string());
  const run_output run = run_file(dir.file("hom.inp"), false, sink);
  EXPECT_EQ(korva_test::tree(dir.path().string()), before);
  EXPECT_EQ(run.result.zrec0, 0.0);
  EXPECT_EQ(run.result.elastic.mu, 3e10);
  double largest = 0;
  for (double v : run.result.results.disp) largest = std::max(largest, std::abs(v));
  EXPECT_GT(largest, 1e-2);
}

TEST(RunSequence, TheProgramsFailuresAreItsExceptions) {
  scratch_dir dir;
  lines_sink sink;
  EXPECT_THROW(run_file(dir.file("missing.inp"), false, sink), io_error);
  dir.write("bad.inp", input_text(dir, "0\n0.0 3e10 -3e10"));
  try {
    run_file(dir.file("bad.inp"), false, sink);
    ADD_FAILURE() << "no stop_error";
  } catch (const stop_error& e) {
    EXPECT_STREQ(e.what(), " Error in input file: wrong elastic constants (mu > 0 and 3 lambda + 2 mu > 0 required)!");
  }
}

} // namespace
} // namespace korva
