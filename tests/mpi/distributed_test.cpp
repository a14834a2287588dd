// korva-mpi under mpirun on 1, 2 and 3 ranks against korva in one process:
// the same standard output, the same exit status and the same result files,
// byte for byte, for both earth models, floods of diagnostics, blocks of no
// points; and a failure on any rank ends the run with the message and the
// status one process gives, and no table written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/korva_run.hpp"
#include "support/sanitizers.hpp"
#include "support/scratch.hpp"

using namespace korva_test;

namespace {

// Two threads per rank: the ranks of a test share the machine with others.
const std::vector<std::string> two_threads{"OMP_NUM_THREADS=2"};

// The launcher's arguments: root may start the ranks, and more ranks than
// cores may run.
const std::vector<std::string> launcher{"--allow-run-as-root", "--oversubscribe"};

run_result run_mpi(const scratch_dir& dir, int ranks, const std::vector<std::string>& args,
                   const std::string& reply = "") {
  std::vector<std::string> argv = launcher;
  argv.insert(argv.end(), {"-np", std::to_string(ranks), KORVA_MPI_BINARY});
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(KORVA_MPIEXEC, argv, dir.path().string(), reply, 300, two_threads);
}

run_result run_one(const scratch_dir& dir, const std::vector<std::string>& args, const std::string& reply = "") {
  return run_korva(dir.path().string(), reply, 300, two_threads, args);
}

// Green-function tables of a homogeneous half-space in dir/name: nr
// distances from 0 to rmax, nzs source depths from 0 to zsmax.
void write_tables(const scratch_dir& dir, const std::string& name, double rmax, int nr = 11, double zsmax = 10000,
                  int nzs = 11) {
  const std::string hsgrn = std::string(KORVA_HSGRN_BINARY) + " --lambda 3e10 --mu 3e10 --zrec 0 --r 0 " +
                            std::to_string(rmax) + " " + std::to_string(nr) + " --zs 0 " + std::to_string(zsmax) + " " +
                            std::to_string(nzs) + " --out '" + dir.file(name) + "' > /dev/null";
  ASSERT_EQ(std::system(hsgrn.c_str()), 0);
}

// Everything in dir, names and bytes.
std::vector<std::pair<std::string, std::string>> contents(const scratch_dir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& p : tree(dir.path().string())) files.emplace_back(p, p.back() == '/' ? "" : dir.read(p));
  return files;
}

std::string grid(int nx, double x1, double x2, int ny, double y1, double y2) {
  return "2\n" + std::to_string(nx) + " " + std::to_string(x1) + " " + std::to_string(x2) + "\n" + std::to_string(ny) +
         " " + std::to_string(y1) + " " + std::to_string(y2) + "\n";
}

const std::string all_tables = "'./'\n1 1 1 1\nd.dat s.dat t.dat u.dat\n";

// Rectangles of every shape: area, horizontal and vertical line, point, and
// a vertical one reaching the surface.
const std::string every_shape = "5\n"
                                "1 1.0 -3000 -2000 500 6000 4000 30 60 90\n"
                                "2 0.5 1000 1000 200 3000 0 120 45 -30\n"
                                "3 0.7 -1000 2500 800 0 2500 75 80 10\n"
                                "4 3.0e5 2000 -3000 1500 0 0 200 30 135\n"
                                "5 1.2 -4000 0 0 2000 1500 0 90 180\n";

struct run_case {
  const char* name;
  std::function<void(const scratch_dir&)> prepare; // writes run.inp and what it needs
};

const run_case same_as_one_process[] = {
    {"homogeneous grid, every shape",
     [](const scratch_dir& d) {
       d.write("run.inp",
               grid(37, -9000, 9000, 23, -6000, 5000) + all_tables + every_shape + "0\n1000.0 3.2e10 3.0e10\n");
     }},
    {"layered, tables too short and too shallow: floods of warnings of several kinds",
     [](const scratch_dir& d) {
       write_tables(d, "grn", 5000);
       // A thrust reaching below the deepest table depth, a point source at
       // the origin, and stations to 20 km, beyond the last table distance.
       d.write("run.inp", grid(31, -20000, 20000, 29, -20000, 20000) + all_tables +
                              "2\n1 1.0 -2000 -1000 6000 3000 8000 10 40 90\n2 1e9 0 0 3000 0 0 0 90 0\n"
                              "1\n'grn/' ss.dat ds.dat cl.dat\n");
     }},
    {"layered profile whose few warnings change kind along it: the ranks' lines in rank order",
     [](const scratch_dir& d) {
       write_tables(d, "grn", 5000);
       // A point source below the deepest table depth: the stations within
       // the tables' reach skip it as too deep, the others as too far.
       d.write("run.inp", "1\n12\n(-12000, 0) (12000, 0)\n" + all_tables +
                              "1\n1 1e9 0 0 15000 0 0 0 90 0\n"
                              "1\n'grn/' ss.dat ds.dat cl.dat\n");
     }},
    {"layered profile of two points on three ranks: a block of none",
     [](const scratch_dir& d) {
       write_tables(d, "grn", 60000);
       d.write("run.inp", "1\n2\n(-3000, 0) (3000, 100)\n" + all_tables +
                              "1\n1 1.0 -2000 -1000 2000 3000 2000 10 40 90\n"
                              "1\n'grn/' ss.dat ds.dat cl.dat\n");
     }},
    {"layered, no points at all",
     [](const scratch_dir& d) {
       write_tables(d, "grn", 60000);
       d.write("run.inp", "0\n0\n\n" + all_tables +
                              "1\n1 1.0 -2000 -1000 2000 3000 2000 10 40 90\n"
                              "1\n'grn/' ss.dat ds.dat cl.dat\n");
     }},
    {"homogeneous list of points, no rectangles",
     [](const scratch_dir& d) {
       d.write("run.inp", "0\n3\n(1, 2) (3, 4) (5, 6)\n" + all_tables + "0\n0\n0 3e10 3e10\n");
     }},
};

} // namespace

TEST(Mpi, SameOutputAndFilesAsOneProcess) {
  for (const run_case& c : same_as_one_process) {
    SCOPED_TRACE(c.name);
    scratch_dir one;
    c.prepare(one);
    // The name typed at the prompt, as a user of the classic program does.
    const run_result r1 = run_one(one, {}, "run.inp\n");
    ASSERT_EQ(r1.status, 0) << r1.err;
    for (int ranks : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(ranks) + " ranks");
      scratch_dir many;
      c.prepare(many);
      const run_result rn = run_mpi(many, ranks, {}, "run.inp\n");
      ASSERT_FALSE(rn.timed_out);
      EXPECT_EQ(rn.status, 0) << rn.err;
      EXPECT_EQ(rn.out, r1.out);
      EXPECT_EQ(contents(many), contents(one));
    }
  }
}

// --quiet: the first rank prints what korva --quiet prints, the warnings
// (gathered from every rank) on standard output and the tables written on
// standard error, and writes the same files.
TEST(Mpi, QuietAsOneProcess) {
  for (const run_case& c : same_as_one_process) {
    SCOPED_TRACE(c.name);
    scratch_dir one, many;
    c.prepare(one);
    c.prepare(many);
    const run_result r1 = run_one(one, {"--quiet", "run.inp"});
    ASSERT_EQ(r1.status, 0) << r1.err;
    const run_result rn = run_mpi(many, 2, {"--quiet", "run.inp"});
    ASSERT_FALSE(rn.timed_out);
    EXPECT_EQ(rn.status, 0) << rn.err;
    EXPECT_EQ(rn.out, r1.out);
    EXPECT_EQ(rn.err, r1.err);
    EXPECT_EQ(contents(many), contents(one));
  }
}

// The first rank fails alone before or while the others wait: a missing input
// file, a fatal check of the input, tables missing for every rank. The run
// ends as one process ends, standard output included.
TEST(Mpi, FailuresEndTheRunAsInOneProcess) {
  const std::string rectangle = "1\n1 1.0 0 0 1000 1000 1000 0 45 0\n";
  struct {
    const char* name;
    std::function<void(const scratch_dir&)> prepare;
    int status;
  } cases[] = {
      {"missing input file", [](const scratch_dir&) {}, 2},
      {"fatal check of the input",
       [&](const scratch_dir& d) {
         d.write("run.inp", "0\n1\n(0, 0)\n" + all_tables + rectangle + "0\n0 3e10 -3e10\n");
       },
       1},
      {"observation plane above the surface",
       [&](const scratch_dir& d) {
         d.write("run.inp",
                 grid(19, -9000, 9000, 7, -6000, 5000) + all_tables + rectangle + "0\n-10.0 3.2e10 3.0e10\n");
       },
       1},
      // Found by the ranks in their own blocks: the first in point order.
      {"stations beyond single precision for two rectangles",
       [&](const scratch_dir& d) {
         d.write("run.inp", "0\n3\n(1e38, 0) (3.5e38, 0) (5, 5)\n" + all_tables + "2\n" +
                                "1 1.0 0 0 1000 1000 1000 0 45 0\n2 1.0 -3e38 0 1000 1000 1000 0 45 0\n" +
                                "0\n0 3e10 3e10\n");
       },
       1},
      {"missing tables",
       [&](const scratch_dir& d) {
         d.write("run.inp", grid(5, -1000, 1000, 5, -1000, 1000) + all_tables + rectangle +
                                "1\n'nowhere/' ss.dat ds.dat cl.dat\n");
       },
       2},
      // Before any rank can name the tables.
      {"Green-function directory filling its field",
       [&](const scratch_dir& d) {
         d.write("run.inp", grid(5, -1000, 1000, 5, -1000, 1000) + all_tables + rectangle + "1\n'" +
                                std::string(90, 'g') + "/' ss.dat ds.dat cl.dat\n");
       },
       1},
      // After the tables have been read and checked on every rank: a fault
      // that would need more point sources than the capacity at 10 m steps.
      {"point-source capacity",
       [](const scratch_dir& d) {
         write_tables(d, "grn", 1000, 101, 1000, 101);
         d.write("run.inp", grid(5, -1000, 1000, 5, -1000, 1000) + all_tables +
                                "1\n1 1.0 0 0 100 40000 20000 0 45 0\n1\n'grn/' ss.dat ds.dat cl.dat\n");
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir one, many;
    c.prepare(one);
    c.prepare(many);
    const run_result r1 = run_one(one, {"run.inp"});
    ASSERT_EQ(r1.status, c.status) << r1.err;
    for (int ranks : {1, 3}) {
      SCOPED_TRACE(std::to_string(ranks) + " ranks");
      const run_result rn = run_mpi(many, ranks, {"run.inp"});
      ASSERT_FALSE(rn.timed_out);
      EXPECT_EQ(rn.status, r1.status);
      EXPECT_EQ(rn.out, r1.out);
      // The launcher may add lines of its own after the program's.
      EXPECT_EQ(rn.err.substr(0, r1.err.size()), r1.err);
      EXPECT_EQ(contents(many), contents(one));
    }
  }
}

// With --tables-per-rank each rank reads the tables at the paths of the input
// file, relative to its own working directory: ranks started in directories
// without them fail alone. The first failure in rank order is reported, with
// the message and status of one process that meets it, and no table is
// written. Without it the first rank of the machine reads them for all: the
// same ranks then run to the end, with the tables of the first rank's
// directory.
TEST(Mpi, AFailingRankStopsTheRunWithTheFirstFailureInRankOrder) {
  const std::string input = grid(9, -4000, 4000, 9, -4000, 4000) + all_tables +
                            "1\n1 1.0 -2000 -1000 2000 3000 2000 10 40 90\n1\n'grn/' ss.dat ds.dat cl.dat\n";
  // Rank 0's directory has all tables, rank 1's lacks the dip-slip table,
  // rank 2's has none.
  scratch_dir a, b, c;
  write_tables(a, "grn", 60000);
  write_tables(b, "grn", 60000);
  std::filesystem::remove(b / "grn/ds.dat");
  for (const scratch_dir* d : {&a, &b, &c}) d->write("run.inp", input);
  const run_result whole = run_one(a, {"run.inp"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  for (const char* f : {"d.dat", "s.dat", "t.dat", "u.dat"}) std::filesystem::remove(a / f);
  const auto before = contents(a);
  // One process in b or c meets the failure that rank 1 or 2 meets.
  const run_result in_b = run_one(b, {"run.inp"});
  ASSERT_EQ(in_b.status, 2);
  ASSERT_NE(in_b.err.find("ds.dat"), std::string::npos) << in_b.err;
  const run_result in_c = run_one(c, {"run.inp"});
  ASSERT_EQ(in_c.status, 2);

  struct {
    const char* name;
    std::vector<const scratch_dir*> where; // the working directory of each rank
    const run_result* expected;            // a one-process run meeting the first failure
  } cases[] = {
      {"rank 1 without the dip-slip table", {&a, &b, &a}, &in_b},
      {"rank 1 without the dip-slip table, rank 2 without any", {&a, &b, &c}, &in_b},
      {"rank 2 without any table", {&a, &a, &c}, &in_c},
  };
  // Ranks in the directories of where, each with the given arguments.
  const auto run_in = [&](const std::vector<const scratch_dir*>& where, const std::vector<std::string>& args) {
    std::vector<std::string> mpmd = launcher;
    for (std::size_t r = 0; r < where.size(); ++r) {
      if (r > 0) mpmd.push_back(":");
      mpmd.insert(mpmd.end(), {"-np", "1", "-wdir", where[r]->path().string(), KORVA_MPI_BINARY});
      mpmd.insert(mpmd.end(), args.begin(), args.end());
    }
    return run_program(KORVA_MPIEXEC, mpmd, a.path().string(), "", 300, two_threads);
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const run_result rn = run_in(k.where, {"--tables-per-rank", "run.inp"});
    ASSERT_FALSE(rn.timed_out);
    EXPECT_EQ(rn.status, k.expected->status);
    EXPECT_EQ(rn.err.substr(0, k.expected->err.size()), k.expected->err);
    // Rank 0 has printed what one process prints up to its tables, and
    // nothing after the check that found the failure.
    EXPECT_EQ(whole.out.substr(0, rn.out.size()), rn.out);
    EXPECT_NE(rn.out.find(" ... read Green fcts for the clvd source ..."), std::string::npos) << rn.out;
    EXPECT_EQ(rn.out.find("discretise"), std::string::npos) << rn.out;
    EXPECT_EQ(contents(a), before);
  }
  const run_result shared = run_in({&a, &b, &c}, {"run.inp"});
  EXPECT_EQ(shared.status, 0) << shared.err;
  EXPECT_EQ(shared.out, whole.out);
}

// --help, --version and usage errors are answered once, by the first rank.
TEST(Mpi, CommandLineAnsweredOnce) {
  scratch_dir dir;
  const run_result help = run_mpi(dir, 3, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.find("usage: mpirun [-np N] korva-mpi [--quiet] [--tables-per-rank] [FILE]\n"), 0u) << help.out;
  EXPECT_EQ(help.out.find("usage:", 1), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("OMP_NUM_THREADS"), std::string::npos);
  const run_result version = run_mpi(dir, 3, {"--version"});
  EXPECT_EQ(version.out, std::string("korva-mpi ") + KORVA_VERSION_TEXT + "\nMIT licence: see LICENSE\n");
  const run_result wrong = run_mpi(dir, 2, {"a.inp", "b.inp"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err.find("korva-mpi: one input file at most, not 'a.inp' and 'b.inp'\n"), 0u) << wrong.err;
}

// Memory that runs out on one rank alone: rank 1 starts under a limit that
// leaves room for MPI but not for a copy of the tables. The run ends as one
// process that runs out of memory ends, and writes nothing. A limit on the
// address space stops it whether the tables are its own or the machine's
// (their memory is mapped into every rank); a limit on private memory stops
// it only with a copy of its own: sharing them, it holds none.
TEST(Mpi, ARankOutOfMemoryStopsTheRun) {
#ifdef KORVA_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer cannot run under a limit on the address space";
#else
  const auto prepare = [](const scratch_dir& d) {
    // 10000 distances x 61 depths: 144 MB of parsed tables.
    write_tables(d, "grn", 99990, 10000, 6000, 61);
    d.write("run.inp", grid(5, -1000, 1000, 5, -1000, 1000) + all_tables +
                           "1\n1 1.0 0 0 100 1000 1000 0 45 0\n1\n'grn/' ss.dat ds.dat cl.dat\n");
  };
  scratch_dir one;
  prepare(one);
  const run_result r1 = run_one(one, {"run.inp"});
  ASSERT_EQ(r1.status, 0) << r1.err;
  struct {
    const char* name;
    const char* limit;  // on rank 1
    const char* tables; // korva-mpi's option, or ""
    const char* last;   // the last table whose reading rank 0 announces; none: the run completes
  } cases[] = {
      {"address space, own copy", "ulimit -v 150000", "--tables-per-rank", "clvd"},
      {"address space, the machine's copy: room asked for at the first header", "ulimit -v 150000", "", "strike-slip"},
      {"private memory, own copy", "ulimit -d 150000", "--tables-per-rank", "clvd"},
      {"private memory, the machine's copy", "ulimit -d 150000", "", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    scratch_dir dir;
    prepare(dir);
    const std::set<std::string> before = tree(dir.path().string());
    const std::string option = *k.tables ? std::string(k.tables) + " " : "";
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {"-np", "1", KORVA_MPI_BINARY});
    if (*k.tables) argv.push_back(k.tables);
    argv.insert(argv.end(), {"run.inp", ":", "-np", "1", "sh", "-c",
                             std::string(k.limit) + " && exec '" + KORVA_MPI_BINARY + "' " + option + "run.inp"});
    const run_result rn = run_program(KORVA_MPIEXEC, argv, dir.path().string(), "", 300, two_threads);
    ASSERT_FALSE(rn.timed_out);
    if (!k.last) {
      EXPECT_EQ(rn.status, 0) << rn.err;
      EXPECT_EQ(rn.out, r1.out);
      EXPECT_EQ(contents(dir), contents(one));
      continue;
    }
    EXPECT_EQ(rn.status, 2);
    EXPECT_EQ(rn.err.find("korva: out of memory\n"), 0u) << rn.err;
    // What one process prints up to the announcement of that table, and no
    // later one.
    const std::string last = std::string(" ... read Green fcts for the ") + k.last + " source ...\n";
    EXPECT_EQ(r1.out.substr(0, rn.out.size()), rn.out);
    const std::size_t at = rn.out.find(last);
    ASSERT_NE(at, std::string::npos) << rn.out;
    EXPECT_EQ(rn.out.find(" ... read Green fcts", at + 1), std::string::npos) << rn.out;
    EXPECT_EQ(tree(dir.path().string()), before);
  }
#endif
}

// Ranks started with different options (the launcher's MPMD form) walked
// different paths and waited for each other for ever; they meet first and
// stop with one message, status 2, nothing written.
TEST(Mpi, RanksWithDifferentOptionsStopAtTheirFirstMeeting) {
  scratch_dir dir;
  dir.write("run.inp", grid(3, -1000, 1000, 2, -500, 500) +
                           "'out/'\n1 0 0 0\nd.dat e.dat s.dat t.dat\n1\n"
                           "1 1.0 -2000 -1000 1000 4000 3000 30 60 90\n0\n0.0 3e10 3e10\n");
  const std::set<std::string> before = tree(dir.path().string());
  const std::vector<std::vector<std::string>> differing = {{"--tables-per-rank", "run.inp"}, {"--help"}, {"other.inp"}};
  for (const auto& second : differing) {
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {"-np", "1", KORVA_MPI_BINARY, "run.inp", ":", "-np", "2", KORVA_MPI_BINARY});
    argv.insert(argv.end(), second.begin(), second.end());
    const run_result r = run_program(KORVA_MPIEXEC, argv, dir.path().string(), "", 120, two_threads);
    ASSERT_FALSE(r.timed_out) << second[0];
    EXPECT_EQ(r.status, 2) << second[0] << "\n" << r.err;
    EXPECT_EQ(r.err.find("korva-mpi: the ranks were started with different command lines: rank 0 with 'run.inp', "
                         "rank 1 with "),
              0u)
        << r.err;
    EXPECT_EQ(tree(dir.path().string()), before);
  }
}
