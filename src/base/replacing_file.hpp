#pragma once
// A result file that appears only complete. The lines go to a temporary file
// beside the target (same directory, so that the final rename is atomic); the
// temporary is renamed over the target only after it has been written and
// closed without error. Until then an earlier file of that name stays intact,
// and any failure removes the temporary again.
//
// While the temporary exists, a signal that would end the process removes it
// first, and an exit does too (base/temporaries.hpp); SIGXFSZ is ignored so
// that a file-size limit shows as a write error naming the file instead of
// killing the run. Several such files may exist at once (up to 32: the signal
// handler finds their paths in fixed slots), so that a set of tables can be
// written side by side and renamed only when all are complete
// (base/replace_set.hpp).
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
  // The file alone as a set of one (base/replace_set.hpp): closed, then
  // renamed over the target; io_error on failure.
  void commit();
  // When the file replaces an existing one: starts writing what has been
  // written since the last call to the disk, without waiting for it. A
  // rename over an existing file does that work on the renaming thread (ext4
  // allocates and writes a replacing file's delayed blocks then, so that a
  // crash cannot leave it empty); started piece by piece by the threads that
  // write the files, it is done beside the writing and the other files. Only
  // a hint: a failure shows when the file is closed.
  void start_writeback();
  // The steps of replacing a set: flush the temporary to the disk (when
  // wanted), close it (the last chance for a write to fail), rename it.
  void sync();
  void close();
  void rename();

  const std::string& path() const { return path_; }
  // Whether the target is written in place (a device or FIFO), and the
  // directory of the file that the rename replaces.
  bool in_place() const { return dest_.in_place; }
  std::string directory() const;

private:
  std::string path_; // as the user named it, for the messages
  destination dest_;

  int fd_ = -1;
  int slot_ = -1;                     // the slot of the temporary's path, or -1
  bool replaces_ = false;             // an existing regular file is renamed over
  long long written_ = 0, begun_ = 0; // bytes written, and how many of them are on their way to the disk
  bool committed_ = false;
};

} // namespace korva
