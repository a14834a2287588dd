// A set of tables is whole, old or new, whatever happens to the run that
// writes it: korva on a 1000 x 500 grid (all four tables, 145 MB) is sent a
// signal at chosen moments of its writing and renaming, and two runs write
// the same set at once. Afterwards every table of the set belongs to one of
// the two known sets, all four to the same one, and no temporary or lock
// file is left.
//
// The moments are found by watching the output directory, not by a clock:
// the temporaries appear, a random number of looks later, all of them
// complete, and the first of them renamed. Heavy tests (tests/CMakeLists.txt).
// KORVA_SIGNAL_TRIALS sets the trials per signal (default 4), KORVA_SIGNALS
// the signals (names without SIG, comma-separated; default TERM, INT, QUIT,
// USR1, ALRM, XCPU, PIPE); each test prints its counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/korva_run.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::array<std::string, 4> table_names = {"disp.dat", "strn.dat", "strs.dat", "tilt.dat"};

std::string big_deck(const std::string& slip) {
  return "2\n1000 -50000.0 50000.0\n500 -25000.0 25000.0\n'out/'\n1 1 1 1\ndisp.dat strn.dat strs.dat tilt.dat\n1\n"
         "1 " +
         slip + " -10000.0 -5000.0 2000.0 20000.0 10000.0 30.0 45.0 90.0\n0\n0.0 3.0e10 3.0e10\n";
}

std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

using set_print = std::array<std::uint64_t, 4>;

set_print print_of(const std::string& out) {
  set_print p{};
  for (std::size_t k = 0; k < 4; ++k) p[k] = fnv1a(korva_test::read_file(out + "/" + table_names[k]));
  return p;
}

// korva on input in dir, on two threads, its output discarded; with
// KORVA_FSYNC=1 when flush.
pid_t start_korva(const std::string& dir, const std::string& input, bool flush = false) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::string binary = KORVA_BINARY, threads = "OMP_NUM_THREADS=2";
  std::vector<char*> argv = {binary.data(), const_cast<char*>(input.c_str()), nullptr};
  std::string flushed = "KORVA_FSYNC=1";
  std::vector<char*> envp = {threads.data()};
  if (flush) envp.push_back(flushed.data());
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  // With the default action of every signal and none blocked, as a batch
  // system starts a job: a shell that started this test in the background
  // may have left SIGINT and SIGQUIT ignored, and an ignored signal is left
  // ignored by korva.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start korva: " + std::string(std::strerror(rc)));
  return pid;
}

// What the output directory holds besides the four tables.
struct look {
  int temporaries = 0;
  std::uintmax_t temporary_bytes = 0;
  std::vector<std::string> strangers; // neither a table nor a temporary
};

look look_at(const std::string& out) {
  look l;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(out, ec)) {
    const std::string name = e.path().filename();
    if (name.find(".korva-tmp-") != std::string::npos) {
      ++l.temporaries;
      l.temporary_bytes += e.file_size(ec);
    } else if (std::find(table_names.begin(), table_names.end(), name) == table_names.end()) {
      l.strangers.push_back(name);
    }
  }
  return l;
}

enum class moment { writing_began, while_writing, written, renaming };
constexpr const char* moment_name[] = {"writing began", "while writing", "all written", "renaming"};

// Watches out until the moment comes; false when the run ended first.
bool wait_for(moment m, pid_t pid, const std::string& out, std::uintmax_t set_bytes, std::mt19937& rng) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  long extra = std::uniform_int_distribution<long>(0, 400)(rng);
  int most = 0;
  for (;;) {
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
      return false;
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the run neither wrote nor ended");
    const look l = look_at(out);
    most = std::max(most, l.temporaries);
    switch (m) {
    case moment::writing_began:
      if (l.temporaries > 0) return true;
      break;
    case moment::while_writing:
      if (l.temporaries > 0 && extra-- <= 0) return true;
      break;
    case moment::written:
      if (l.temporaries > 0 && l.temporary_bytes >= set_bytes) return true;
      break;
    case moment::renaming:
      if (most > 0 && l.temporaries < most) return true;
      break;
    }
  }
}

// The two sets a trial can leave, and the directory they are in.
class whole_sets : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directory(out);
    korva_test::write_file(dir + "/a.inp", big_deck("1.0"));
    korva_test::write_file(dir + "/b.inp", big_deck("2.0"));
    for (const char* input : {"b.inp", "a.inp"}) {
      ASSERT_EQ(korva_test::run_korva(dir, "", 300, {"OMP_NUM_THREADS=2"}, {input}).status, 0);
      print[input[0] == 'a' ? 0 : 1] = print_of(out);
    }
    for (const std::string& t : table_names) set_bytes += fs::file_size(out + "/" + t);
    ASSERT_NE(print[0], print[1]);
    for (std::size_t k = 0; k < 4; ++k) ASSERT_NE(print[0][k], print[1][k]) << table_names[k];
  }

  // 0 or 1: the set the directory holds; -1 for a mix.
  int present() const {
    const set_print p = print_of(out);
    return p == print[0] ? 0 : p == print[1] ? 1 : -1;
  }

  korva_test::temp_dir scratch;
  const std::string dir = scratch.path(), out = dir + "/out";
  std::array<set_print, 2> print{};
  std::uintmax_t set_bytes = 0;
};

int trials_per_signal() {
  const char* t = std::getenv("KORVA_SIGNAL_TRIALS");
  return t && *t ? std::max(1, std::atoi(t)) : 4;
}

std::vector<int> signals_to_send() {
  const std::map<std::string, int> by_name = {{"TERM", SIGTERM}, {"INT", SIGINT},   {"QUIT", SIGQUIT},
                                              {"USR1", SIGUSR1}, {"ALRM", SIGALRM}, {"XCPU", SIGXCPU},
                                              {"PIPE", SIGPIPE}, {"HUP", SIGHUP},   {"USR2", SIGUSR2}};
  const char* env = std::getenv("KORVA_SIGNALS");
  std::string list = env && *env ? env : "TERM,INT,QUIT,USR1,ALRM,XCPU,PIPE";
  std::vector<int> s;
  std::stringstream in(list);
  for (std::string name; std::getline(in, name, ',');) s.push_back(by_name.at(name));
  return s;
}

TEST_F(whole_sets, late_signals_leave_the_old_set_or_the_new_one) {
  std::mt19937 rng(20270103);
  const int trials = trials_per_signal();
  int holds = 0; // the set in the directory: 0 a, 1 b
  for (int sig : signals_to_send()) {
    int counts[3] = {}; // old, new, mixed
    int ended_by_signal = 0;
    std::array<int, 4> at_moment{};
    for (int trial = 0; trial < trials; ++trial) {
      const moment m = static_cast<moment>(trial % 4);
      const int writes = 1 - holds;
      const pid_t pid = start_korva(dir, writes == 0 ? "a.inp" : "b.inp");
      const bool in_time = wait_for(m, pid, out, set_bytes, rng);
      if (in_time) ++at_moment[static_cast<std::size_t>(m)];
      ::kill(pid, sig);
      int status = 0;
      ::waitpid(pid, &status, 0);
      SCOPED_TRACE(std::string(strsignal(sig)) + ", trial " + std::to_string(trial) + ", " +
                   moment_name[static_cast<int>(m)]);
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), sig);
        ++ended_by_signal;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      }
      const look l = look_at(out);
      EXPECT_EQ(l.temporaries, 0);
      EXPECT_TRUE(l.strangers.empty()) << l.strangers.front();
      const int now = present();
      counts[now < 0 ? 2 : now == holds ? 0 : 1]++;
      ASSERT_GE(now, 0) << "a mixed set";
      holds = now;
    }
    std::printf("%s: %d trials (signalled at: %d as writing began, %d while writing, %d all written, %d renaming), "
                "%d ended by the signal; sets left: %d old, %d new, %d mixed\n",
                strsignal(sig), trials, at_moment[0], at_moment[1], at_moment[2], at_moment[3], ended_by_signal,
                counts[0], counts[1], counts[2]);
  }
}

// Two runs into the same directory at once, over an existing set: each
// time the set is one run's, whole; every other pair flushes its set to the
// disk (KORVA_FSYNC=1) before renaming it, which lengthens the window.
TEST_F(whole_sets, concurrent_runs_leave_one_whole_set) {
  const int pairs = 20;
  int won[2] = {};
  for (int pair = 0; pair < pairs; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    const bool flush = pair % 2 == 1;
    const pid_t a = start_korva(dir, "a.inp", flush), b = start_korva(dir, "b.inp", flush);
    for (pid_t pid : {a, b}) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const look l = look_at(out);
    EXPECT_EQ(l.temporaries, 0);
    EXPECT_TRUE(l.strangers.empty()) << l.strangers.front();
    const int now = present();
    ASSERT_GE(now, 0) << "a mixed set";
    ++won[now];
  }
  std::printf("%d pairs of concurrent runs: the set of a.inp left %d times, of b.inp %d times, mixed 0 times\n", pairs,
              won[0], won[1]);
}

} // namespace
