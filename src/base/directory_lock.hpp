#pragma once
// The advisory lock that serialises between processes the renames of sets
// replaced in one directory: a file ".korva-lock" in that directory, locked
// with flock and held only while a set's temporaries are renamed. Two runs
// that replace the same set at once then leave one run's set or the other's,
// never a mix of both.
//
// The lock file is removed again when the lock is released, so a directory
// keeps no trace of it. A waiting process may have opened the file just
// before it was removed; it checks, once it holds the lock, that its file is
// still the one of that name, and starts again when it is not. A lock file
// left by a process that was killed (SIGKILL) is taken over by the next run
// (a flock dies with its holder) and removed by it; any other ending signal
// or an exit removes it while it is held.

#include <string>

namespace korva {

inline constexpr const char* lock_file_name = ".korva-lock";

class directory_lock {
public:
  // Waits for the lock of dir; io_error naming for_path (the table whose
  // rename needs it) when the lock file cannot be made.
  directory_lock(const std::string& dir, const std::string& for_path);
  // Removes the lock file and releases the lock.
  ~directory_lock();
  directory_lock(const directory_lock&) = delete;
  directory_lock& operator=(const directory_lock&) = delete;

private:
  std::string file_;
  int fd_ = -1;
  int slot_ = -1; // while held, the handlers remove it too (base/temporaries.hpp)
};

} // namespace korva
