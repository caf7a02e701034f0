// Copying a file whole, with its permission bits, and clearing the read-only state: what an
// installation needs to lay programs into a folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fs.h"

namespace platform::fs {
namespace {

void report(int code, const std::string& what, int* error, std::string* message) {
  if (error != nullptr) *error = code;
  if (message != nullptr) *message = what + ": " + std::strerror(code);
}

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

bool copy_file(const std::string& from, const std::string& to, int* error, std::string* message) {
  const std::string source = resolve(from);
  const std::string target = resolve(to);
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    report(errno, "cannot open " + source, error, message);
    return false;
  }
  struct stat source_stat{};
  if (::fstat(in, &source_stat) != 0 || !S_ISREG(source_stat.st_mode)) {
    const int code = S_ISREG(source_stat.st_mode) ? errno : EISDIR;
    ::close(in);
    report(code, source + " is not a file that can be copied", error, message);
    return false;
  }
  struct stat target_stat{};
  if (::stat(target.c_str(), &target_stat) == 0 && S_ISDIR(target_stat.st_mode)) {
    ::close(in);
    report(EISDIR, "cannot replace the folder " + target, error, message);
    return false;
  }
  const std::string folder = directory_of(target);
  std::string temp = join(folder.empty() ? "." : folder, "." + file_name_of(target) + ".copyXXXXXX");
  int out = ::mkstemp(temp.data());
  if (out < 0) {
    report(errno, "cannot create a file in " + (folder.empty() ? std::string(".") : folder), error, message);
    ::close(in);
    return false;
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
  if (ok && ::fchmod(out, source_stat.st_mode & 07777) != 0) {
    ok = false;
    code = errno;
  }
  if (ok && ::fsync(out) != 0) {
    ok = false;
    code = errno;
  }
  if (::close(out) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    report(code, "cannot copy " + source + " to " + target, error, message);
  }
  return ok;
}

bool is_folder_entry(const std::string& path) {
  struct stat st{};
  return ::lstat(resolve(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_writable(const std::string& path) {
  const std::string target = resolve(path);
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) return false;
  if ((st.st_mode & S_IWUSR) != 0) return true;
  return ::chmod(target.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

}  // namespace platform::fs
