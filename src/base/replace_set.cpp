#include "base/replace_set.hpp"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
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

// The renames themselves on the disk: the directory's entries flushed.
void flush_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

} // namespace

bool flush_asked_for() {
  const char* v = std::getenv("KORVA_FSYNC");
  return v != nullptr && std::string_view(v) == "1";
}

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
  if (flush_to_disk)
    for (const auto& d : dirs) flush_directory(d.first);
}

void replacing_file::commit() {
  replacing_file* const self = this;
  replace_set({&self, 1});
}

} // namespace korva
