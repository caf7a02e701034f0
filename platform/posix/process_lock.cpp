// ProcessLock on POSIX systems: flock() on an open descriptor of the folder or the lock file.
// Closing the descriptor releases the lock, and so does the holder's death.
#include "process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

struct ProcessLock::Impl {
  int fd = -1;
  ~Impl() { ::close(fd); }
};

ProcessLock::ProcessLock(const std::string& path, Target target) {
  const int fd = target == Target::Folder
                     ? ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                     : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason_ = std::strerror(errno);
    return;
  }
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      reason_ = std::strerror(errno);
      ::close(fd);
      return;
    }
  }
  impl_ = std::make_unique<Impl>();
  impl_->fd = fd;
}

ProcessLock::~ProcessLock() = default;

}  // namespace platform
