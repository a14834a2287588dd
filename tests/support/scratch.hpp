#pragma once
// Test support: a fresh scratch directory per test, files written into it, and
// runs of the korva binary with the input file name fed on standard input.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace korva_test {

namespace fs = std::filesystem;

class scratch_dir {
public:
  scratch_dir() {
    std::string tmpl = (fs::temp_directory_path() / "korva-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~scratch_dir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

  void write(const std::string& name, const std::string& text) const {
    fs::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool exists(const std::string& name) const { return fs::exists(path_ / name); }

private:
  fs::path path_;
};

struct run_result {
  int status = -1; // exit status of the process
  std::string out; // standard output
  std::string err; // standard error
};

// Runs korva in dir with `reply` (plus a line end unless no_newline) on
// standard input; extra_env is prefixed to the command (e.g. "OMP_NUM_THREADS=1").
inline run_result run_korva(const scratch_dir& dir, const std::string& reply, const std::string& extra_env = "",
                            bool no_newline = false) {
  dir.write(".stdin", no_newline ? reply : reply + "\n");
  std::string cmd = "cd '" + dir.path().string() + "' && " + extra_env + " '" KORVA_BINARY "' < .stdin > .stdout 2> .stderr";
  int raw = std::system(cmd.c_str());
  run_result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = dir.read(".stdout");
  r.err = dir.read(".stderr");
  return r;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

} // namespace korva_test
