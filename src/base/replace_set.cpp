#include "base/replace_set.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/directory_lock.hpp"
#include "base/temporaries.hpp"

namespace korva {

namespace {

// The directory by its real path: two spellings of one directory ("out",
// "./out", a link to it) must take its lock once, as a second flock of the
// same process on the same file would wait for the first for ever.
std::string real_directory(const std::string& dir) {
  char* real = ::realpath(dir.c_str(), nullptr);
  if (!real) return dir;
  std::string r = real;
  std::free(real);
  return r;
}

} // namespace

void replace_set(std::span<replacing_file* const> files, bool flush_to_disk) {
  for (replacing_file* f : files) {
    if (flush_to_disk) f->sync();
    f->close();
  }
  std::vector<std::pair<std::string, const std::string*>> dirs; // directory, a table renamed into it
  for (replacing_file* f : files)
    if (!f->in_place()) dirs.emplace_back(real_directory(f->directory()), &f->path());
  std::sort(dirs.begin(), dirs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  dirs.erase(std::unique(dirs.begin(), dirs.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
             dirs.end());
  std::vector<std::unique_ptr<directory_lock>> locks;
  for (const auto& [dir, path] : dirs) locks.push_back(std::make_unique<directory_lock>(dir, *path));
  {
    const temporaries::rename_phase phase;
    for (replacing_file* f : files) f->rename();
    locks.clear(); // released before a kept signal ends the process
  }
}

void replacing_file::commit() {
  replacing_file* const self = this;
  replace_set({&self, 1});
}

} // namespace korva
