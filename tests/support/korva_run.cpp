/*
 * Runs a program in a given directory with prepared standard input, waits for it up to a time
 * limit and returns its status and output. run_korva passes its arguments on to run_program, which
 * starts the child with posix_spawn, or through start_limited when resource limits are asked for.
 * Either way the child leads its own process group, which the kill at the deadline relies on. The
 * streams are files in a temp_dir that must live until they have been read back.
 */
#include "support/korva_run.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace korva_test {

namespace fs = std::filesystem;

// mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and pattern holds the real
// name afterwards. An empty TMPDIR counts as unset.
temp_dir::temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korva-test.XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  path_ = pattern;
}

// A test may have taken write permission from the directory, which would block removal, so the
// owner's rights are restored first. The error_code overloads keep the destructor from throwing.
temp_dir::~temp_dir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened yields an empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

namespace {

// fork and exec with the limits set in between: posix_spawn cannot set them.
// Only calls that are safe after fork in a threaded process run in the child.
pid_t start_limited(const std::string& binary, const std::string& dir, const std::string& in, const std::string& out,
                    const std::string& err, char* const* argv, char* const* envp,
                    const std::vector<resource_limit>& limits) {
  // The list is built before the fork because the child must not allocate: another thread may have
  // held the heap lock at that moment.
  std::vector<std::pair<int, struct rlimit>> set;
  for (const resource_limit& l : limits) {
    struct rlimit r {};
    ::getrlimit(l.resource, &r);
    r.rlim_cur = static_cast<rlim_t>(l.value);
    // Only the soft limit changes. setrlimit refuses a soft limit above the hard one, so 100 under
    // a hard limit of 64 becomes 64.
    if (r.rlim_max != RLIM_INFINITY && r.rlim_cur > r.rlim_max) r.rlim_cur = r.rlim_max;
    set.emplace_back(l.resource, r);
  }
  const pid_t pid = ::fork();
  // The parent leaves here with the child's id, or with -1 and errno set.
  if (pid != 0) return pid;
  // In the child a failed preparation exits with 126 and a failed execve with 127, so the caller
  // sees these as a status, not an exception.
  for (const auto& [resource, r] : set)
    if (::setrlimit(resource, &r) != 0) ::_exit(126);
  // The files are opened before chdir, so relative paths still refer to the parent's directory.
  const int fds[3] = {::open(in.c_str(), O_RDONLY), ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                      ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
  for (int k = 0; k < 3; ++k)
    if (fds[k] < 0 || ::dup2(fds[k], k) < 0) ::_exit(126);
  if (::chdir(dir.c_str()) != 0 || ::setpgid(0, 0) != 0) ::_exit(126);
  ::execve(binary.c_str(), argv, envp);
  ::_exit(127);
}

} // namespace

run_result run_korva(const std::string& dir, const std::string& reply, int seconds, const std::vector<std::string>& env,
                     const std::vector<std::string>& args, const std::vector<resource_limit>& limits) {
  return run_program(KORVA_BINARY, args, dir, reply, seconds, env, limits);
}

run_result run_program(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                       const std::string& reply, int seconds, const std::vector<std::string>& env,
                       const std::vector<resource_limit>& limits) {
  temp_dir streams;
  const std::string in = streams.path() + "/stdin", out = streams.path() + "/stdout", err = streams.path() + "/stderr";
  write_file(in, reply);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they are added: the three opens precede the change of directory.
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // The pointers refer to strings owned by the caller, which outlive the start of the child.
  std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The settings first: the first of two same-named entries is the one that counts.
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  // A process group of its own, so that a program that starts others (an MPI
  // launcher) is ended with all of them when it runs out of time.
  int rc = 0;
  if (limits.empty()) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    // posix_spawn returns its error code, while start_limited leaves it in errno; rc takes both.
    rc = posix_spawn(&pid, binary.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
  } else {
    pid = start_limited(binary, dir, in, out, err, argv.data(), envp.data(), limits);
    if (pid < 0) rc = errno;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + binary + ": " + std::string(std::strerror(rc)));

  run_result r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int wstatus = 0;
  for (;;) {
    // WNOHANG returns 0 while the child runs, so the loop polls every 2 ms and can watch the
    // deadline.
    pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      // The blocking waitpid above has collected the killed child and set wstatus.
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // An exit code of 3 stays 3; death by signal 9 gives 128 + 9 = 137. Only timed_out tells a
  // timeout from another SIGKILL.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

std::set<std::string> tree(const std::string& dir) {
  std::set<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(e.path(), dir).string();
    // The slash tells directories from files: "a/" beside "a/b.dat".
    if (e.is_directory()) rel += '/';
    paths.insert(rel);
  }
  return paths;
}

} // namespace korva_test
