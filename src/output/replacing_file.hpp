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
// naming the file instead of killing the run. Up to eight such files may
// exist at a time (the three Green-function tables are all written before any
// is renamed): the signal handler finds their paths in a small static table,
// since it may use neither the heap nor std::string.
//
// Two kinds of target are not replaced by a rename: a symbolic link to a
// regular file keeps being a link (the file it points to is replaced), and a
// device or FIFO (/dev/null, a pipe to another program) is written in place,
// as it cannot be replaced and must not be.

#include <cstddef>
#include <string>

namespace korva {

// The file that a table written to path replaces, and whether it is written
// in place instead (an existing file that is neither regular nor a directory).
struct destination {
  std::string file;
  bool in_place = false;
};
destination destination_of(const std::string& path);

// Whether an existing file at the destination may be replaced by this user:
// renaming a new file over it needs no write permission to the file itself,
// but the result must not be written where opening the file for writing
// would be refused (a write-protected file, or another user's file in a
// directory with the sticky bit). Empty when it may, else the reason.
std::string replace_refusal(const destination& dest);

// The most temporaries that may exist at once.
inline constexpr int max_replacing_files = 8;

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
  void release_slot();

  std::string path_; // as the user named it, for the messages
  destination dest_;
  int fd_ = -1;
  int slot_ = -1; // the temporary's entry in the table of the signal handler
  bool committed_ = false;
};

} // namespace korva
