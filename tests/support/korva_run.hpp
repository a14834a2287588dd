#pragma once
// Running the korva binary as a user does: in a fresh scratch directory, with
// the name of the input file typed on standard input, standard output and
// standard error caught, and a time limit so that a hang fails the test
// instead of stalling the suite.

#include <set>
#include <string>
#include <vector>

namespace korva_test {

// A fresh directory under TMPDIR, removed with everything in it at the end.
class temp_dir {
public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

struct run_result {
  int status = -1;        // exit status; 128 + signal number when killed by a signal
  bool timed_out = false; // killed after the time limit
  std::string out, err;   // standard output and standard error
};

// A resource limit for the run (setrlimit: RLIMIT_AS and the like), set as
// the soft limit of the child only.
struct resource_limit {
  int resource;
  unsigned long long value;
};

// Runs korva with working directory dir and the bytes of reply on standard
// input; env holds "NAME=value" settings that override the test's own
// environment (e.g. OMP_NUM_THREADS=1). The caught streams live outside dir,
// so that dir holds only what the test put there and what korva wrote.
// args are the command-line arguments after the program's name; limits are
// set in the child before korva starts.
run_result run_korva(const std::string& dir, const std::string& reply, int seconds = 60,
                     const std::vector<std::string>& env = {}, const std::vector<std::string>& args = {},
                     const std::vector<resource_limit>& limits = {});

// The same for any program of korva's with its arguments (argv[0] is the
// binary itself).
run_result run_program(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                       const std::string& reply = "", int seconds = 60, const std::vector<std::string>& env = {},
                       const std::vector<resource_limit>& limits = {});

// Every path below dir, relative to it (directories end with '/').
std::set<std::string> tree(const std::string& dir);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

} // namespace korva_test
