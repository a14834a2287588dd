// No result lost: a table replaces its earlier file only when complete, a
// failing write or an interrupted run leaves the earlier file as it was and no
// temporary behind, and a destination that cannot be written is reported
// before anything is computed.
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <omp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/koroutput.hpp"
#include "app/records.hpp"
#include "app/terminal.hpp"
#include "base/constants.hpp"
#include "base/directory_lock.hpp"
#include "base/errors.hpp"
#include "base/replace_set.hpp"
#include "base/replacing_file.hpp"
#include "base/temporaries.hpp"
#include "support/sanitizers.hpp"
#include "support/scratch.hpp"

namespace {

// The driver's records with room for the points of every test, zero at first.
class records_environment : public ::testing::Environment {
public:
  void SetUp() override { korva::obsarray.resize(20000); }
};
[[maybe_unused]] const auto* const records = ::testing::AddGlobalTestEnvironment(new records_environment);

using korva::make_name80;
using korva_test::read_file;
using korva_test::write_file;

const std::array<korva::name80, 4> file_names{make_name80("disp.dat"), make_name80("strn.dat"), make_name80("strs.dat"),
                                              make_name80("tilt.dat")};
constexpr std::array<int, 4> strains_only{0, 1, 0, 0};
constexpr int cannot_set_up = 77;

struct child_result {
  int status = 0;     // as waitpid reports it
  std::string report; // what the child handed back
};

// Runs body(report) in a child process, whose exit code is body's result. The
// child's own checks travel back in the report, since assertions made there
// would not reach the test.
template <class F>
child_result in_child(F body) {
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) throw std::runtime_error("pipe failed");
  korva::flush_terminal();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The OpenMP threads of the parent do not survive the fork, and a team of
    // more than one would wait for them for ever: the child writes on one.
    omp_set_num_threads(1);
    ::close(pipe_fd[0]);
    std::string report;
    int code;
    try {
      code = body(report);
    } catch (const std::exception& e) {
      report += std::string("unexpected exception: ") + e.what();
      code = 99;
    }
    if (::write(pipe_fd[1], report.data(), report.size()) < 0) code = 98;
    ::_exit(code);
  }
  ::close(pipe_fd[1]);
  child_result r;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipe_fd[0], buf, sizeof buf)) > 0) r.report.append(buf, static_cast<size_t>(n));
  ::close(pipe_fd[0]);
  ::waitpid(pid, &r.status, 0);
  return r;
}

// A private mount namespace with a small tmpfs at dir, gone when the child
// ends. False when this machine does not allow it (no privileges).
bool mount_small_tmpfs(const std::string& dir, const char* size) {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", dir.c_str(), "tmpfs", 0, size) == 0;
}

void some_points(int nrec) {
  if (korva::obsarray.leading < nrec) korva::obsarray.resize(nrec);
  for (int i = 0; i < nrec; ++i) {
    korva::obsarray.xrec[static_cast<size_t>(i)] = i;
    korva::obsarray.yrec[static_cast<size_t>(i)] = -i;
    for (int c = 0; c < 6; ++c)
      korva::obsarray.strn[static_cast<size_t>(c * korva::obsarray.leading + i)] = 1e-6 * (c + 1) + i;
  }
}

std::string entries_text(const korva_test::scratch_dir& d) {
  std::string s;
  for (const auto& e : d.entries()) s += e + " ";
  return s;
}

class SafeTables : public ::testing::Test {
protected:
  korva_test::scratch_dir dir;
  korva::name80 outdir = make_name80(dir.slash());
  const std::string old_text = "old contents that must survive\n";
};

TEST_F(SafeTables, CheckReportsDestinationsThatCannotBeWritten) {
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_directory(dir.file("sub/disp.dat"));
  write_file(dir.file("plain"), "x");
  struct {
    const char* label;
    std::string outdir;
    std::array<int, 4> iout;
    std::string message; // empty: accepted
  } cases[] = {
      {"missing directory",
       dir.file("missing") + "/",
       {1, 0, 0, 0},
       "cannot write '" + dir.file("missing/disp.dat") + "': directory '" + dir.file("missing") +
           "': No such file or directory"},
      {"a file where the directory should be",
       dir.file("plain") + "/",
       {0, 0, 0, 1},
       "cannot write '" + dir.file("plain/tilt.dat") + "': '" + dir.file("plain") + "' is not a directory"},
      {"the table's path is a directory",
       dir.file("sub") + "/",
       {1, 0, 0, 0},
       "cannot write '" + dir.file("sub/disp.dat") + "': it is a directory"},
      {"only selected tables are checked", dir.file("missing") + "/", {0, 2, -1, 0}, ""},
      {"a writable directory", dir.slash(), {1, 1, 1, 1}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      korva::koroutput_check(make_name80(c.outdir), c.iout, file_names);
      EXPECT_EQ(c.message, "");
    } catch (const korva::io_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(entries_text(dir), "plain sub ");
}

// Each selected table goes to a file of its own, which the run does not read:
// a table over the input file or a Green-function table would destroy it, two
// tables in one file would keep only the last. "The same" is the same file
// (device and inode: hard and symbolic links too), or for a file not yet
// there the same resolved path. Devices are written in place and destroy
// nothing, so several tables may go to /dev/null.
TEST_F(SafeTables, TablesGoToFilesOfTheirOwn) {
  using korva::protected_file;
  write_file(dir.file("in.inp"), "input");
  write_file(dir.file("ss.grn"), "table");
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_hard_link(dir.file("in.inp"), dir.file("hard.dat"));
  std::filesystem::create_symlink(dir.file("ss.grn"), dir.file("sub/soft.dat"));
  std::filesystem::create_symlink("sub", dir.file("link"));
  write_file(dir.file("old.dat"), old_text);
  const std::vector<protected_file> reads = {{"the input file", dir.file("in.inp")},
                                             {"the strike-slip Green function table", dir.file("ss.grn")}};
  const auto names = [](std::array<const char*, 4> n) {
    return std::array<korva::name80, 4>{make_name80(n[0]), make_name80(n[1]), make_name80(n[2]), make_name80(n[3])};
  };
  const std::string d = dir.slash();
  struct {
    const char* label;
    std::string outdir;
    std::array<int, 4> iout;
    std::array<korva::name80, 4> files;
    std::string message; // empty: accepted
  } cases[] = {
      {"four tables of their own", d, {1, 1, 1, 1}, file_names, ""},
      {"the input file",
       d,
       {0, 0, 1, 0},
       names({"a", "b", "in.inp", "d"}),
       "cannot write '" + d + "in.inp' (the stress table): it is the input file '" + dir.file("in.inp") + "'"},
      {"a hard link to the input file",
       d,
       {1, 0, 0, 0},
       names({"hard.dat", "b", "c", "d"}),
       "cannot write '" + d + "hard.dat' (the displacement table): it is the input file '" + dir.file("in.inp") + "'"},
      {"a symbolic link to a Green function table",
       d + "sub/",
       {0, 1, 0, 0},
       names({"a", "soft.dat", "c", "d"}),
       "cannot write '" + d + "sub/soft.dat' (the strain table): it is the strike-slip Green function table '" +
           dir.file("ss.grn") + "'"},
      {"four identical names",
       d,
       {1, 1, 1, 1},
       names({"x.dat", "x.dat", "x.dat", "x.dat"}),
       "cannot write '" + d + "x.dat' (the strain table): it is the displacement table '" + d + "x.dat'"},
      {"two spellings of one new file",
       d,
       {0, 1, 0, 1},
       names({"a", "sub/../x.dat", "c", "link/../sub/../x.dat"}),
       "cannot write '" + d + "link/../sub/../x.dat' (the tilt table): it is the strain table '" + d + "sub/../x.dat'"},
      {"a new file through a linked directory",
       d,
       {1, 0, 1, 0},
       names({"sub/new.dat", "b", "link/new.dat", "d"}),
       "cannot write '" + d + "link/new.dat' (the stress table): it is the displacement table '" + d + "sub/new.dat'"},
      {"one existing file twice",
       d,
       {0, 0, 1, 1},
       names({"a", "b", "old.dat", "./old.dat"}),
       "cannot write '" + d + "./old.dat' (the tilt table): it is the stress table '" + d + "old.dat'"},
      {"the same name for a table not selected", d, {1, 0, 2, 0}, names({"x.dat", "x.dat", "x.dat", "in.inp"}), ""},
      {"four tables to /dev/null", "/dev/", {1, 1, 1, 1}, names({"null", "null", "null", "null"}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      korva::koroutput_check(make_name80(c.outdir), c.iout, c.files, reads);
      EXPECT_EQ(c.message, "");
    } catch (const korva::io_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(read_file(dir.file("in.inp")), "input");
  EXPECT_EQ(read_file(dir.file("ss.grn")), "table");
  EXPECT_EQ(entries_text(dir), "hard.dat in.inp link old.dat ss.grn sub ");
}

TEST_F(SafeTables, LongerFileIsReplacedCompletelyAndKeepsItsPermissions) {
  std::string longer;
  for (int i = 0; i < 20000; ++i) longer += "an old line of an earlier run, longer than the new table\n";
  write_file(dir.file("strn.dat"), longer);
  ::chmod(dir.file("strn.dat").c_str(), 0640);
  some_points(2);
  const mode_t old_umask = ::umask(022);
  korva::koroutput(2, make_name80("x"), outdir, {0, 1, 0, 1}, file_names);
  ::umask(old_umask);
  const auto lines = korva_test::lines_of(read_file(dir.file("strn.dat")));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4],
            "  0.1000E+01 -0.1000E+01  0.1000E+01  0.1000E+01  0.1000E+01  0.1000E+01  0.1000E+01  0.1000E+01");
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("strn.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "a replaced file keeps its mode";
  ASSERT_EQ(::stat(dir.file("tilt.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u) << "a new file gets the mode of any new file";
  EXPECT_EQ(entries_text(dir), "strn.dat tilt.dat ");
}

// The write fails part way through the table: a file-size limit (EFBIG,
// possible everywhere) and a full file system (ENOSPC, where a tmpfs can be
// mounted). The run ends with the message naming the table, the earlier file
// is untouched and the temporary is gone.
TEST_F(SafeTables, FailedWriteLeavesTheEarlierFileIntact) {
  struct {
    const char* label; // also the directory name: no blanks
    bool full_disk;
    const char* reason;
  } cases[] = {{"file-size-limit", false, "File too large"}, {"full-file-system", true, "No space left on device"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string where = dir.file(c.label);
    std::filesystem::create_directory(where);
    const child_result r = in_child([&](std::string& report) {
      if (c.full_disk && !mount_small_tmpfs(where, "size=256k")) return cannot_set_up;
      write_file(where + "/strn.dat", old_text);
      some_points(20000); // about 2 MB of strains
      if (!c.full_disk) {
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      try {
        korva::koroutput(20000, make_name80("x"), make_name80(where + "/"), strains_only, file_names);
        report = "written in full";
        return 0;
      } catch (const korva::io_error& e) {
        report = e.what();
      }
      report += "|" + read_file(where + "/strn.dat") + "|";
      for (const auto& e : std::filesystem::directory_iterator(where)) report += e.path().filename().string() + " ";
      return korva::exit_io;
    });
    if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == cannot_set_up) {
      std::printf("skipped the %s: cannot mount a tmpfs here\n", c.label);
      continue;
    }
    ASSERT_TRUE(WIFEXITED(r.status)) << r.report;
    EXPECT_EQ(WEXITSTATUS(r.status), korva::exit_io) << r.report;
    EXPECT_EQ(r.report, "cannot write '" + where + "/strn.dat': " + c.reason + "|" + old_text + "|strn.dat ");
  }
}

// A set of tables is replaced whole or not at all: when a later table of the
// set fails (here the strains, beyond a file-size limit that the displacements
// stay within), the displacement table written before it is not renamed into
// place, and every table of the earlier set stays as it was.
TEST_F(SafeTables, FailingTableLeavesTheWholeEarlierSet) {
  for (const auto& f : file_names) write_file(dir.file(std::string(korva::trimmed(f))), old_text);
  const child_result r = in_child([&](std::string& report) {
    some_points(20000); // displacements about 1.2 MB, strains about 1.9 MB
    const rlimit limit{1500 * 1024, 1500 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      korva::koroutput(20000, make_name80("x"), outdir, {1, 1, 1, 1}, file_names);
      report = "written in full";
      return 0;
    } catch (const korva::io_error& e) {
      report = e.what();
    }
    return korva::exit_io;
  });
  ASSERT_TRUE(WIFEXITED(r.status)) << r.report;
  EXPECT_EQ(WEXITSTATUS(r.status), korva::exit_io) << r.report;
  EXPECT_NE(r.report.find("strn.dat': File too large"), std::string::npos) << r.report;
  for (const auto& f : file_names)
    EXPECT_EQ(read_file(dir.file(std::string(korva::trimmed(f)))), old_text) << korva::trimmed(f);
  EXPECT_EQ(entries_text(dir), "disp.dat strn.dat strs.dat tilt.dat ");
}

// A directory that cannot be written is found by the check before the
// computation; should it become read-only later, the table fails to open and
// the earlier file stays. Read-only by permissions for an ordinary user, by a
// read-only mount for root (whom permissions do not stop).
TEST_F(SafeTables, ReadOnlyDirectoryIsReportedAndTheEarlierFileStays) {
  const std::string where = dir.file("ro");
  std::filesystem::create_directory(where);
  const child_result r = in_child([&](std::string& report) {
    const bool root = ::geteuid() == 0;
    if (root && !mount_small_tmpfs(where, "size=64k")) return cannot_set_up;
    write_file(where + "/disp.dat", old_text);
    if (root ? ::mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0
             : ::chmod(where.c_str(), 0555) != 0)
      return cannot_set_up;
    const korva::name80 ro = make_name80(where + "/");
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        if (attempt == 0)
          korva::koroutput_check(ro, {1, 0, 0, 0}, file_names);
        else
          korva::koroutput(3, make_name80("x"), ro, {1, 0, 0, 0}, file_names);
        report += "accepted|";
      } catch (const korva::io_error& e) {
        report += std::string(e.what()) + "|";
      }
    }
    report += read_file(where + "/disp.dat");
    if (!root) ::chmod(where.c_str(), 0755);
    return 0;
  });
  if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == cannot_set_up)
    GTEST_SKIP() << "cannot make a read-only directory";
  ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.report;
  const std::string path = where + "/disp.dat";
  EXPECT_NE(r.report.find("cannot write '" + path + "': directory '" + where + "' is not writable: "),
            std::string::npos)
      << r.report;
  // The table is refused at open (the file cannot be replaced, or no temporary
  // can be made beside it), and the earlier file stays.
  EXPECT_NE(r.report.find("|cannot write '" + path + "': "), std::string::npos) << r.report;
  EXPECT_EQ(r.report.find("accepted"), std::string::npos) << r.report;
  EXPECT_EQ(r.report.substr(r.report.size() - old_text.size()), old_text);
}

// A write-protected table is not replaced behind its owner's back: opening it
// for writing would be refused, so the rename that could replace it is too,
// and already by the check before the computation. Run as an ordinary user
// (root is not stopped by permissions).
TEST_F(SafeTables, WriteProtectedTableIsRefusedBeforeTheComputation) {
  const std::string where = dir.file("wp");
  std::filesystem::create_directory(where);
  write_file(where + "/disp.dat", old_text);
  ::chmod(where.c_str(), 0777);
  ::chmod(dir.file("").c_str(), 0777);
  ::chmod((where + "/disp.dat").c_str(), 0444);
  const child_result r = in_child([&](std::string& report) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return cannot_set_up;
    const korva::name80 wp = make_name80(where + "/");
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        if (attempt == 0)
          korva::koroutput_check(wp, {1, 0, 0, 0}, file_names);
        else
          korva::koroutput(3, make_name80("x"), wp, {1, 0, 0, 0}, file_names);
        report += "accepted|";
      } catch (const korva::io_error& e) {
        report += std::string(e.what()) + "|";
      }
    }
    return 0;
  });
  if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == cannot_set_up) GTEST_SKIP() << "cannot become another user";
  ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.report;
  const std::string refused = "cannot write '" + where + "/disp.dat': Permission denied|";
  EXPECT_EQ(r.report, refused + refused);
  EXPECT_EQ(read_file(where + "/disp.dat"), old_text);
}

// A link to a regular file stays a link and the file it points to gets the
// table; a FIFO (like a device) cannot be replaced and is written in place.
TEST_F(SafeTables, LinksAndFifosAreWrittenThrough) {
  std::filesystem::create_directory(dir.file("real"));
  write_file(dir.file("real/target.dat"), old_text);
  ::chmod(dir.file("real/target.dat").c_str(), 0600);
  std::filesystem::create_symlink(dir.file("real/target.dat"), dir.file("disp.dat"));
  ASSERT_EQ(::mkfifo(dir.file("tilt.dat").c_str(), 0600), 0);
  some_points(3);
  korva::koroutput_check(outdir, {1, 0, 0, 1}, file_names);

  // The reader at the other end of the FIFO counts the lines it receives.
  int pipe_fd[2];
  ASSERT_EQ(::pipe(pipe_fd), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::alarm(10); // no writer ever coming must not hang the test
    const std::string text = read_file(dir.file("tilt.dat"));
    const std::string lines = std::to_string(korva_test::lines_of(text).size());
    ::_exit(::write(pipe_fd[1], lines.data(), lines.size()) > 0 ? 0 : 1);
  }
  ::close(pipe_fd[1]);
  korva::koroutput(3, make_name80("x"), outdir, {1, 0, 0, 1}, file_names);
  char got[16] = {};
  const ssize_t n = ::read(pipe_fd[0], got, sizeof got - 1);
  ::close(pipe_fd[0]);
  ::waitpid(reader, nullptr, 0);
  EXPECT_EQ(std::string(got, static_cast<size_t>(std::max<ssize_t>(n, 0))), "6");

  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("disp.dat")));
  EXPECT_EQ(korva_test::lines_of(read_file(dir.file("real/target.dat"))).size(), 6u);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("real/target.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("tilt.dat")));
  EXPECT_EQ(entries_text(dir), "disp.dat real tilt.dat ");
  std::vector<std::string> in_real;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("real"))) in_real.push_back(e.path().filename());
  EXPECT_EQ(in_real, std::vector<std::string>{"target.dat"});
}

// A signal while the temporary exists removes it and ends the process the
// way the signal would have; the earlier file stays as it was.
TEST_F(SafeTables, SignalWhileWritingRemovesTheTemporary) {
  const std::string target = dir.file("disp.dat");
  write_file(target, old_text);
  // Every catchable signal that ends the process by default, the faults and
  // a real-time signal among them.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE,
                  SIGPWR, SIGABRT, SIGSEGV, SIGRTMIN + 3}) {
#ifdef KORVA_ADDRESS_SANITIZER
    // The address sanitizer takes a fault for itself and reports it.
    if (sig == SIGSEGV) continue;
#endif
    SCOPED_TRACE(strsignal(sig));
    const child_result r = in_child([&](std::string&) {
      korva::replacing_file file(target);
      file.write("a partial table\n", 16);
      ::raise(sig);
      return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.report;
    EXPECT_EQ(WTERMSIG(r.status), sig);
    EXPECT_EQ(entries_text(dir), "disp.dat ");
    EXPECT_EQ(read_file(target), old_text);
  }
}

// The same from outside, as a user would stop a run: the tables are written
// again and again until the signal comes while a temporary exists. Every
// table is afterwards either the earlier file or complete.
TEST_F(SafeTables, InterruptedRunLeavesNoTemporaryAndNoTruncatedTable) {
  for (const auto& f : file_names) write_file(dir.file(std::string(korva::trimmed(f))), old_text);
  const int nrec = 100000;
  some_points(nrec);
  korva::flush_terminal();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(1); // the progress lines are not wanted here
    try {
      for (;;) korva::koroutput(nrec, make_name80("x"), outdir, {1, 1, 1, 1}, file_names);
    } catch (...) {}
    ::_exit(99);
  }
  bool seen = false;
  for (int wait = 0; wait < 20000 && !seen; ++wait) {
    for (const auto& e : dir.entries()) seen = seen || e.find(".korva-tmp-") != std::string::npos;
    if (!seen) ::usleep(500);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(seen) << "no temporary file appeared";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(entries_text(dir), "disp.dat strn.dat strs.dat tilt.dat ");
  for (const auto& f : file_names) {
    const std::string text = read_file(dir.file(std::string(korva::trimmed(f))));
    if (text == old_text) continue;
    EXPECT_EQ(korva_test::lines_of(text).size(), 3u + nrec) << korva::trimmed(f);
    EXPECT_EQ(text.back(), '\n');
  }
}

// Several tables at once (the three Green-function tables are all written
// before any is renamed): each has a temporary of its own, none replaces its
// target before its commit, and a signal removes every one of them.
TEST_F(SafeTables, SeveralTemporariesAtOnce) {
  const std::array<std::string, 3> names = {"ss.dat", "ds.dat", "cl.dat"};
  for (const auto& n : names) write_file(dir.file(n), old_text);
  {
    std::array<std::unique_ptr<korva::replacing_file>, 3> files;
    for (size_t k = 0; k < 3; ++k) {
      files[k] = std::make_unique<korva::replacing_file>(dir.file(names[k]));
      files[k]->write(names[k].data(), names[k].size());
    }
    EXPECT_EQ(dir.entries().size(), 6u) << entries_text(dir);
    files[0]->commit();
    files[1]->commit();
    EXPECT_EQ(read_file(dir.file("ss.dat")), "ss.dat");
    EXPECT_EQ(read_file(dir.file("cl.dat")), old_text);
    // cl.dat is abandoned: its temporary goes, its earlier file stays.
  }
  EXPECT_EQ(entries_text(dir), "cl.dat ds.dat ss.dat ");
  EXPECT_EQ(read_file(dir.file("ds.dat")), "ds.dat");
  EXPECT_EQ(read_file(dir.file("cl.dat")), old_text);

  const child_result r = in_child([&](std::string&) {
    std::array<std::unique_ptr<korva::replacing_file>, 3> files;
    for (size_t k = 0; k < 3; ++k) {
      files[k] = std::make_unique<korva::replacing_file>(dir.file(names[k]));
      files[k]->write("partial\n", 8);
    }
    ::raise(SIGTERM);
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(r.status)) << r.report;
  EXPECT_EQ(entries_text(dir), "cl.dat ds.dat ss.dat ");
  EXPECT_EQ(read_file(dir.file("cl.dat")), old_text);

  // The table of the signal handler is small and fixed: a file more than it
  // holds is a fault of the caller, and the slots come free again.
  {
    std::vector<std::unique_ptr<korva::replacing_file>> open;
    bool refused = false;
    for (int k = 0; k < 64 && !refused; ++k) {
      try {
        open.push_back(std::make_unique<korva::replacing_file>(dir.file(std::to_string(k) + ".f")));
      } catch (const std::logic_error&) {
        refused = true;
      }
    }
    EXPECT_TRUE(refused);
    EXPECT_GE(open.size(), 3u);
  }
  korva::replacing_file again(dir.file("again"));
  again.commit();
  EXPECT_EQ(entries_text(dir), "again cl.dat ds.dat ss.dat ");
}

// The handlers exist only while a temporary does, and a signal the caller
// ignores is left ignored.
TEST_F(SafeTables, SignalDispositionsAreGivenBack) {
  auto handler_of = [](int sig) {
    struct sigaction a {};
    ::sigaction(sig, nullptr, &a);
    return a.sa_handler;
  };
  const auto old_term = std::signal(SIGTERM, SIG_IGN);
  {
    korva::replacing_file file(dir.file("t.dat"));
    EXPECT_NE(handler_of(SIGINT), SIG_DFL);
    EXPECT_EQ(handler_of(SIGTERM), SIG_IGN);
    file.write("x\n", 2);
    file.commit();
  }
  EXPECT_EQ(handler_of(SIGINT), SIG_DFL);
  EXPECT_EQ(handler_of(SIGTERM), SIG_IGN);
  std::signal(SIGTERM, old_term);
  { korva::replacing_file abandoned(dir.file("u.dat")); }
  EXPECT_EQ(handler_of(SIGINT), SIG_DFL);
  EXPECT_EQ(entries_text(dir), "t.dat ");
}

// An exit while temporaries exist (a runtime library's fatal exit, say)
// removes them too.
TEST_F(SafeTables, ExitWhileWritingRemovesTheTemporaries) {
  write_file(dir.file("disp.dat"), old_text);
  const child_result r = in_child([&](std::string&) {
    korva::replacing_file a(dir.file("disp.dat")), b(dir.file("new.dat"));
    a.write("partial\n", 8);
    std::exit(3);
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(r.status)) << r.report;
  EXPECT_EQ(WEXITSTATUS(r.status), 3);
  EXPECT_EQ(entries_text(dir), "disp.dat ");
  EXPECT_EQ(read_file(dir.file("disp.dat")), old_text);
}

// A signal that comes while a set is being renamed waits for the last
// rename: whether it is aimed at the renaming thread (blocked there) or
// taken by another thread (kept by the handler), the process ends of it
// with the new set whole and no temporary left.
TEST_F(SafeTables, SignalDuringTheRenamesWaitsForTheWholeSet) {
  for (const bool other_thread : {false, true}) {
    SCOPED_TRACE(other_thread ? "taken by another thread" : "aimed at the renaming thread");
    for (const char* name : {"ss.dat", "ds.dat", "cl.dat"}) write_file(dir.file(name), old_text);
    const child_result r = in_child([&](std::string&) {
      std::vector<std::unique_ptr<korva::replacing_file>> set;
      for (const char* name : {"ss.dat", "ds.dat", "cl.dat"}) {
        set.push_back(std::make_unique<korva::replacing_file>(dir.file(name)));
        set.back()->write("new\n", 4);
        set.back()->close();
      }
      // The other thread exists before the phase: a thread started within
      // it would inherit the blocked signals.
      std::atomic<int> step{0};
      std::thread other([&] {
        while (step.load() == 0) std::this_thread::yield();
        ::raise(SIGTERM);
        step.store(2);
      });
      {
        const korva::temporaries::rename_phase phase;
        if (other_thread) {
          step.store(1);
          while (step.load() != 2) std::this_thread::yield();
        } else {
          ::raise(SIGTERM);
        }
        for (auto& f : set) f->rename();
      }
      step.store(1);
      other.join();
      return 0; // not reached: the process ends of the signal as the phase ends
    });
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.report;
    EXPECT_EQ(WTERMSIG(r.status), SIGTERM);
    EXPECT_EQ(entries_text(dir), "cl.dat ds.dat ss.dat ");
    for (const char* name : {"ss.dat", "ds.dat", "cl.dat"}) EXPECT_EQ(read_file(dir.file(name)), "new\n") << name;
  }
}

// The renames of a set wait for the directory's lock: while another holds
// it the earlier set stays, once it is released the new one is renamed in.
// The lock file goes with the lock; one left by a killed run is taken over.
TEST_F(SafeTables, RenamesWaitForTheDirectoryLock) {
  write_file(dir.file("disp.dat"), old_text);
  // The lock is held by another process (a lock is shared with a child that
  // inherits it, so this process must not hold it when it forks).
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  korva::flush_terminal();
  std::fflush(nullptr);
  const pid_t holder = ::fork();
  if (holder == 0) {
    char c = 0;
    {
      korva::directory_lock held(dir.path(), "test");
      if (::write(ready[1], "r", 1) != 1) ::_exit(98);
      if (::read(release[0], &c, 1) != 1) ::_exit(97);
    }
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(entries_text(dir), ".korva-lock disp.dat ");
  std::thread writer([&] {
    korva::replacing_file f(dir.file("disp.dat"));
    f.write("new\n", 4);
    f.commit();
  });
  ::usleep(200000);
  EXPECT_EQ(read_file(dir.file("disp.dat")), old_text) << "the rename did not wait for the lock";
  ASSERT_EQ(::write(release[1], "g", 1), 1);
  writer.join();
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
  EXPECT_EQ(read_file(dir.file("disp.dat")), "new\n");
  EXPECT_EQ(entries_text(dir), "disp.dat ");

  write_file(dir.file(".korva-lock"), ""); // left behind by a run killed while it held the lock
  korva::replacing_file again(dir.file("disp.dat"));
  again.commit();
  EXPECT_EQ(entries_text(dir), "disp.dat ");
}

} // namespace
