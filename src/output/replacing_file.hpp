#pragma once
// A result file that appears only complete. The lines go to a temporary file
// beside the target (same directory, so that the final rename is atomic); the
// temporary is renamed over the target only after it has been written and
// closed without error. Until then an earlier file of that name stays intact,
// and any failure removes the temporary again.
//
// While the temporary exists, SIGINT, SIGTERM and SIGHUP (where they still
// have their default action) remove it before the process dies of the signal,
// and SIGXFSZ is ignored so that a file-size limit shows as a write error
// naming the file instead of killing the run. Only one such file may exist at
// a time: the signal handler finds its path in a static buffer.

#include <cstddef>
#include <string>

namespace korva {

class replacing_file {
public:
  // Creates the temporary; io_error naming path when that fails.
  explicit replacing_file(std::string path);
  // Removes the temporary unless commit() has succeeded.
  ~replacing_file();
  replacing_file(const replacing_file&) = delete;
  replacing_file& operator=(const replacing_file&) = delete;

  // io_error naming the target on any failure (full disk, I/O error).
  void write(const char* data, std::size_t size);
  // Closes the temporary and renames it over the target; io_error on failure.
  void commit();

  const std::string& path() const { return path_; }

private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

} // namespace korva
