/*
 * Writes new contents to a temporary beside the target and renames it over the target at the end,
 * so that the earlier contents stay in place until then. The constructor resolves the target,
 * refuses one that may not be replaced and opens the temporary; write fills it, and close and then
 * rename finish it. A device or FIFO is opened and written directly instead. An object destroyed
 * before its rename removes its temporary.
 */
#include "base/replacing_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.hpp"
#include "base/temporaries.hpp"

namespace korva {

destination destination_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {path, false}; // a new file (or a dangling link, replaced)
  if (!S_ISREG(st.st_mode)) return {path, !S_ISDIR(st.st_mode)};
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // The link is resolved so that the rename replaces the file it points to and leaves the link
    // itself standing.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      destination d{real, false};
      std::free(real);
      return d;
    }
  }
  return {path, false};
}

std::string replace_refusal(const destination& dest) {
  struct stat st {};
  if (::stat(dest.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  // A rename needs write permission on the directory only, so without this check a read-only file
  // would be replaced.
  if (::access(dest.file.c_str(), W_OK) != 0) return std::strerror(errno);
  const auto slash = dest.file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dest.file.substr(0, slash);
  struct stat d {};
  // In a sticky directory only root and the owner of the file or the directory may rename over an
  // entry; found here, the refusal comes before anything is written.
  if (::stat(dir.c_str(), &d) == 0 && (d.st_mode & S_ISVTX) && ::geteuid() != 0 && st.st_uid != ::geteuid() &&
      d.st_uid != ::geteuid())
    return std::strerror(EPERM);
  return "";
}

replacing_file::replacing_file(std::string path) : path_(std::move(path)), dest_(destination_of(path_)) {
  if (dest_.in_place) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) throw io_error("cannot write '" + path_ + "': " + std::strerror(errno));
    return;
  }
  if (std::string why = replace_refusal(dest_); !why.empty()) throw io_error("cannot write '" + path_ + "': " + why);
  const std::string& file = dest_.file;
  // The suffix needs at most 36 bytes with its final null: 11 of fixed text, 20 for the process
  // id, a dash and 3 for the attempt.
  if (file.size() + 64 > temporaries::path_room) throw io_error("cannot write '" + path_ + "': the path is too long");

  // A replaced file keeps its permissions; a new one gets those of any new file.
  struct stat old {};
  const bool keep_mode = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  replaces_ = keep_mode;

  slot_ = temporaries::take();
  char* const temporary = temporaries::path(slot_);
  for (unsigned attempt = 0;; ++attempt) {
    std::snprintf(temporary, temporaries::path_room, "%s.korva-tmp-%ld-%u", file.c_str(), static_cast<long>(::getpid()),
                  attempt);
    // Armed before the open, so that a signal just after the file is created already finds its
    // name.
    temporaries::arm(slot_);
    fd_ = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    const int err = errno;
    temporaries::disarm(slot_);
    if (err == EEXIST && attempt < 100) continue;
    // Copied first, since the buffer belongs to the slot given back next.
    const std::string name = temporary;
    temporaries::give_back(slot_);
    slot_ = -1;
    throw io_error("cannot write '" + path_ + "': cannot create the temporary file '" + name +
                   "': " + std::strerror(err));
  }
  // fchmod ignores the umask, which the mode given to open does not.
  if (keep_mode) ::fchmod(fd_, old.st_mode & 07777);
}

replacing_file::~replacing_file() {
  if (fd_ >= 0) ::close(fd_);
  if (slot_ < 0) return;
  if (!committed_) ::unlink(temporaries::path(slot_));
  temporaries::give_back(slot_);
}

std::string replacing_file::directory() const {
  const std::string& file = dest_.file;
  const auto slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

void replacing_file::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    // A write may take only part of the data; the loop goes on from there, and a result of 0 is
    // reported as EIO.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw io_error("cannot write '" + path_ + "': " + std::strerror(n < 0 ? errno : EIO));
    data += n;
    size -= static_cast<std::size_t>(n);
    written_ += n;
  }
}

void replacing_file::start_writeback() {
  if (fd_ < 0 || !replaces_ || written_ == begun_) return;
  ::sync_file_range(fd_, begun_, written_ - begun_, SYNC_FILE_RANGE_WRITE);
  begun_ = written_;
}

void replacing_file::sync() {
  // A device or FIFO has nothing to flush (EINVAL), nor a read-only one.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    throw io_error("cannot write '" + path_ + "': " + std::strerror(errno));
}

void replacing_file::close() {
  const int fd = fd_;
  // Cleared before the close, so that the destructor does not close the descriptor again when this
  // throws.
  fd_ = -1;
  // close reports errors that the writes could not (delayed allocation,
  // network file systems); a file that did not close cleanly is not complete.
  if (::close(fd) != 0) throw io_error("cannot write '" + path_ + "': " + std::strerror(errno));
}

void replacing_file::rename() {
  if (!dest_.in_place) {
    const char* const temporary = temporaries::path(slot_);
    if (::rename(temporary, dest_.file.c_str()) != 0)
      throw io_error("cannot write '" + path_ + "': cannot rename the temporary file '" + temporary +
                     "' to it: " + std::strerror(errno));
    temporaries::disarm(slot_); // the name is the target's now
  }
  committed_ = true;
}

} // namespace korva
