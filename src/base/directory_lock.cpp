#include "base/directory_lock.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.hpp"
#include "base/temporaries.hpp"

namespace korva {

directory_lock::directory_lock(const std::string& dir, const std::string& for_path)
    : file_(dir + (dir.empty() || dir.back() == '/' ? "" : "/") + lock_file_name) {
  for (;;) {
    // Read-only is enough for flock, and opens a lock file that another user
    // left behind without write permission for us.
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
      throw io_error("cannot write '" + for_path + "': cannot make the lock file '" + file_ +
                     "': " + std::strerror(errno));
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw io_error("cannot write '" + for_path + "': cannot lock '" + file_ + "': " + std::strerror(err));
    }
    // Still the file of that name? The holder before us may have removed it
    // while we waited (and a third process made a new one).
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(file_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      // Held: a signal or an exit from now on removes it as the release
      // does, before the process dies and the lock with it.
      if (file_.size() < temporaries::path_room) {
        slot_ = temporaries::take();
        std::memcpy(temporaries::path(slot_), file_.c_str(), file_.size() + 1);
        temporaries::arm(slot_);
      }
      return;
    }
    ::close(fd);
  }
}

directory_lock::~directory_lock() {
  // Removed while held, so that whoever opened it meanwhile starts again.
  // Another user's lock file in a sticky directory cannot be removed; it
  // stays and serves as well. The handlers forget it first: once it is
  // removed, the name may be another process's lock file.
  if (slot_ >= 0) temporaries::disarm(slot_);
  ::unlink(file_.c_str());
  ::close(fd_);
  if (slot_ >= 0) temporaries::give_back(slot_);
}

} // namespace korva
