// Copying a file whole, with its permission bits, and clearing the read-only state: what an
// installation needs to lay programs into a folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fs.h"
#include "os_error.h"

namespace platform::fs {
namespace {

// "<what>: <the system's reason>", carrying the system's error number.
Status failure(int code, const std::string& what) {
  return Status::system_error(posix::code_of_errno(code), what + ": " + std::strerror(code), code);
}

// Loops because write may take only part of the buffer, and an EINTR retry resumes where it
// stopped. On false, errno still holds the cause, which copy_file reads right after the call.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

Status copy_file(const std::string& from, const std::string& to) {
  const std::string source = resolve(from);
  const std::string target = resolve(to);
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failure(errno, "cannot open " + source);
  struct stat source_stat{};
  // A folder or device opens fine for reading, so the type is checked on the open descriptor
  // before any temporary file is made.
  if (::fstat(in, &source_stat) != 0 || !S_ISREG(source_stat.st_mode)) {
    const int code = S_ISREG(source_stat.st_mode) ? errno : EISDIR;
    ::close(in);
    return failure(code, source + " is not a file that can be copied");
  }
  struct stat target_stat{};
  // stat follows links, so a link that points at a folder is refused here too.
  if (::stat(target.c_str(), &target_stat) == 0 && S_ISDIR(target_stat.st_mode)) {
    ::close(in);
    return failure(EISDIR, "cannot replace the folder " + target);
  }
  const std::string folder = directory_of(target);
  // The temporary file sits beside the target, e.g. "lib/.a.so.copy" plus six characters from
  // mkstemp for "lib/a.so". The final rename then stays within one file system and replaces the
  // target in one step, so a reader sees the old file or the whole new one.
  std::string temp = join(folder.empty() ? "." : folder, "." + file_name_of(target) + ".copyXXXXXX");
  int out = ::mkstemp(temp.data());
  if (out < 0) {
    const Status failed = failure(errno, "cannot create a file in " + (folder.empty() ? std::string(".") : folder));
    ::close(in);
    return failed;
  }
  ::fcntl(out, F_SETFD, FD_CLOEXEC);
  bool ok = true;
  int code = 0;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      code = errno;
      break;
    }
    if (!write_all(out, buffer, static_cast<std::size_t>(n))) {
      ok = false;
      code = errno;
      break;
    }
  }
  ::close(in);
  // mkstemp made the file 0600; it takes the source's permission bits, set-id and sticky bits
  // included, before it gets the target's name.
  if (ok && ::fchmod(out, source_stat.st_mode & 07777) != 0) {
    ok = false;
    code = errno;
  }
  // The data reaches the disk before the rename, so after a crash the target name does not point
  // at a file whose content was never written.
  if (ok && ::fsync(out) != 0) {
    ok = false;
    code = errno;
  }
  // close can report a delayed write error, so it counts, but only when nothing failed earlier:
  // the first error is the one reported.
  if (::close(out) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  // Every failure after mkstemp ends here: the temporary file is removed and the target is left as
  // it was.
  if (!ok) {
    ::unlink(temp.c_str());
    return failure(code, "cannot copy " + source + " to " + target);
  }
  return {};
}

// lstat does not follow a symbolic link, so a link to a folder is not a folder entry here.
bool is_folder_entry(const std::string& path) {
  struct stat st{};
  return ::lstat(resolve(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status make_writable(const std::string& path) {
  const std::string target = resolve(path);
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) return posix::os_error("make writable", target, errno);
  // Already writable by its owner, so nothing changes. Otherwise only the owner's write bit is
  // added; group and others keep their bits.
  if ((st.st_mode & S_IWUSR) != 0) return {};
  if (::chmod(target.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0) return {};
  return posix::os_error("make writable", target, errno);
}

}  // namespace platform::fs
