// Permission bits a portable caller asks for by purpose: a file made executable (a program a
// test writes from bytes). On Windows a file's name, not a bit, makes it a program.
#include <sys/stat.h>

#include <cerrno>

#include "os_error.h"
#include "platform/fs.h"

namespace platform::fs {

Status make_executable(const std::string& path) {
  const std::string target = resolve(path);
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) return posix::os_error("make executable", target, errno);
  const mode_t wanted = (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH;
  if (wanted != (st.st_mode & 07777) && ::chmod(target.c_str(), wanted) != 0) {
    return posix::os_error("make executable", target, errno);
  }
  return Status();
}

}  // namespace platform::fs
