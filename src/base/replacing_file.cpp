#include "base/replacing_file.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.hpp"

namespace korva {

namespace {

// The temporaries' paths for the signal handler, which may use neither the
// heap nor std::string: a few slots, one per temporary in existence (a run
// writes its tables side by side and renames them only when all are
// complete). A slot's armed flag says whether its path may name a file of
// ours: it is set before the file is created and cleared only after the file
// has been renamed or removed, so a signal at any moment finds either nothing
// or a name whose removal is harmless. Taking and giving back a slot, and the
// signal dispositions with the first and the last, happen under one lock.
constexpr int slot_count = 16;
struct temporary_slot {
  char path[4096];
  volatile std::sig_atomic_t armed;
  bool taken;
};
temporary_slot slots[slot_count];
int slots_taken = 0;
std::mutex slots_lock;

constexpr int interrupting[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
struct sigaction previous[std::size(interrupting)];
bool replaced[std::size(interrupting)];

extern "C" void remove_temporary_and_die(int sig) {
  for (temporary_slot& t : slots)
    if (t.armed) ::unlink(t.path);
  // SA_RESETHAND has put the default action back and SA_NODEFER leaves the
  // signal unblocked, so this ends the process the way the signal would have.
  ::raise(sig);
}

// Only signals that would kill the process with their default action are
// taken over; a signal the caller ignores or handles stays as it is.
void take_over_signals() {
  for (std::size_t i = 0; i < std::size(interrupting); ++i) {
    struct sigaction current {};
    replaced[i] = false;
    if (::sigaction(interrupting[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    sigemptyset(&ours.sa_mask);
    if (interrupting[i] == SIGXFSZ) {
      ours.sa_handler = SIG_IGN;
    } else {
      ours.sa_handler = remove_temporary_and_die;
      ours.sa_flags = SA_RESETHAND | SA_NODEFER;
    }
    replaced[i] = ::sigaction(interrupting[i], &ours, &previous[i]) == 0;
  }
}

void give_back_signals() {
  for (std::size_t i = 0; i < std::size(interrupting); ++i)
    if (replaced[i]) ::sigaction(interrupting[i], &previous[i], nullptr);
}

} // namespace

destination destination_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {path, false}; // a new file (or a dangling link, replaced)
  if (!S_ISREG(st.st_mode)) return {path, !S_ISDIR(st.st_mode)};
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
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
  if (::access(dest.file.c_str(), W_OK) != 0) return std::strerror(errno);
  const auto slash = dest.file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dest.file.substr(0, slash);
  struct stat d {};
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
  if (file.size() + 64 > sizeof slots[0].path) throw io_error("cannot write '" + path_ + "': the path is too long");

  // A replaced file keeps its permissions; a new one gets those of any new file.
  struct stat old {};
  const bool keep_mode = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  take_slot();
  temporary_slot& t = slots[slot_];
  for (unsigned attempt = 0;; ++attempt) {
    std::snprintf(t.path, sizeof t.path, "%s.korva-tmp-%ld-%u", file.c_str(), static_cast<long>(::getpid()), attempt);
    t.armed = 1;
    fd_ = ::open(t.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    const int err = errno;
    t.armed = 0;
    if (err == EEXIST && attempt < 100) continue;
    const std::string temporary = t.path;
    give_back_slot();
    throw io_error("cannot write '" + path_ + "': cannot create the temporary file '" + temporary +
                   "': " + std::strerror(err));
  }
  if (keep_mode) ::fchmod(fd_, old.st_mode & 07777);
}

void replacing_file::take_slot() {
  std::lock_guard lock(slots_lock);
  int free = 0;
  while (free < slot_count && slots[free].taken) ++free;
  if (free == slot_count) throw std::logic_error("more result files written at once than there are slots");
  if (slots_taken == 0) take_over_signals();
  ++slots_taken;
  slots[free].taken = true;
  slot_ = free;
}

void replacing_file::give_back_slot() {
  std::lock_guard lock(slots_lock);
  slots[slot_].armed = 0;
  slots[slot_].taken = false;
  slot_ = -1;
  if (--slots_taken == 0) give_back_signals();
}

replacing_file::~replacing_file() {
  if (fd_ >= 0) ::close(fd_);
  if (dest_.in_place || slot_ < 0) return;
  if (!committed_) ::unlink(slots[slot_].path);
  give_back_slot();
}

void replacing_file::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw io_error("cannot write '" + path_ + "': " + std::strerror(n < 0 ? errno : EIO));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void replacing_file::close() {
  const int fd = fd_;
  fd_ = -1;
  // close reports errors that the writes could not (delayed allocation,
  // network file systems); a file that did not close cleanly is not complete.
  if (::close(fd) != 0) throw io_error("cannot write '" + path_ + "': " + std::strerror(errno));
}

void replacing_file::rename() {
  if (!dest_.in_place && ::rename(slots[slot_].path, dest_.file.c_str()) != 0)
    throw io_error("cannot write '" + path_ + "': cannot rename the temporary file '" + slots[slot_].path +
                   "' to it: " + std::strerror(errno));
  committed_ = true;
}

void replacing_file::commit() {
  close();
  rename();
}

} // namespace korva
