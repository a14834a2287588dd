#pragma once
// Test support: a fresh scratch directory per test with files written into it
// and read back, and runs of the korva binary (support/korva_run.hpp) with the
// input file name fed on standard input.

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/korva_run.hpp"

namespace korva_test {

namespace fs = std::filesystem;

class scratch_dir {
public:
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

  void write(const std::string& name, const std::string& text) const {
    fs::create_directories((path_ / name).parent_path());
    write_file((path_ / name).string(), text);
  }
  std::string read(const std::string& name) const { return read_file((path_ / name).string()); }
  bool exists(const std::string& name) const { return fs::exists(path_ / name); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // The directory text with its trailing "/", as the input file would give it.
  std::string slash() const { return path_.string() + "/"; }
  // Names of everything in the directory, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  temp_dir dir_;
  fs::path path_{dir_.path()};
};

// Runs korva in dir with `reply` (plus a line end unless no_newline) on
// standard input; extra_env holds blank-separated settings such as
// "OMP_NUM_THREADS=1".
inline run_result run_korva(const scratch_dir& dir, const std::string& reply, const std::string& extra_env = "",
                            bool no_newline = false) {
  std::vector<std::string> env;
  std::istringstream settings(extra_env);
  for (std::string e; settings >> e;) env.push_back(e);
  return korva_test::run_korva(dir.path().string(), no_newline ? reply : reply + "\n", 600, env);
}

// Runs korva in dir with the command-line arguments args and `reply` on
// standard input as it stands.
inline run_result run_korva_with(const scratch_dir& dir, const std::vector<std::string>& args,
                                 const std::string& reply = "") {
  return korva_test::run_korva(dir.path().string(), reply, 600, {}, args);
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

} // namespace korva_test
