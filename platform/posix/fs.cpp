// File system on POSIX with the Windows conventions: either separator, names matched without
// regard to case, explicit text mode and atomic replacement.
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include "os_error.h"
#include "platform/text.h"

namespace platform::fs {
namespace {

// join uses it, so a folder that ends in either separator gets no second one.
bool is_separator(char c) { return c == '/' || c == '\\'; }

using text::equal_ignoring_case;

// lstat: a symbolic link whose target is gone still counts as present, so resolve keeps it as
// written.
bool entry_exists(const std::string& native) {
  struct stat st{};
  return ::lstat(native.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` without regard to case; "" when there is none.
// Several candidates (e.g. "a" and "A" beside each other) give the first in byte order, so the
// choice does not depend on the order the directory happens to list them.
std::string find_ignoring_case(const std::string& folder, const std::string& name) {
  // resolve passes "" for the first component of a relative path, and otherwise a prefix that ends
  // in '/', which opendir accepts.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (equal_ignoring_case(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  ::closedir(dir);
  return best;
}

bool write_all(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The process's file-creation mask without changing it (umask() itself would have to set it).
mode_t current_umask() {
  // The kernel writes the mask in octal, e.g. "Umask:\t0022" gives 022. Without the file or the
  // line, 022 is assumed.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

}  // namespace

// Only backslashes change; the path is not made absolute and nothing is collapsed.
std::string to_native_separators(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string resolve(const std::string& path) {
  const std::string native = to_native_separators(path);
  // An exact match skips the folder scans; the empty path comes back as it is.
  if (native.empty() || entry_exists(native)) return native;

  const bool absolute = native.front() == '/';
  const bool trailing_separator = native.size() > 1 && native.back() == '/';
  std::string result = absolute ? "/" : "";
  bool missing = false;  // once a component is missing, nothing below it can exist
  std::size_t pos = 0;
  // Walks the components and repairs the case of each one. Example: "Docs\Read.TXT" with
  // docs/read.txt on disk: "Docs" misses and the scan of "." finds "docs"; then "docs/Read.TXT"
  // misses and the scan of "docs/" finds "read.txt", giving "docs/read.txt".
  while (pos <= native.size()) {
    std::size_t end = native.find('/', pos);
    if (end == std::string::npos) end = native.size();
    std::string component = native.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;  // repeated separators
    std::string name = component;
    // "." and ".." are kept as written and not looked up. After the first missing component the
    // rest are copied unchanged, so a file or folder about to be created keeps the caller's
    // spelling.
    if (!missing && component != "." && component != "..") {
      std::string candidate = result + component;
      if (!entry_exists(candidate)) {
        std::string found = find_ignoring_case(result, component);
        if (found.empty()) {
          missing = true;
        } else {
          name = found;
        }
      }
    }
    result += name;
    result += '/';
  }
  // Each component added a '/', so the last one is removed unless the input ended with one; "/"
  // alone stays.
  if (result.size() > 1 && result.back() == '/' && !trailing_separator) result.pop_back();
  return result;
}

// "a/b" gives "a", "/b" gives "/" so that the root is kept, and "b" gives "".
std::string directory_of(const std::string& path) {
  std::size_t pos = path.find_last_of("/\\");
  if (pos == std::string::npos) return "";
  if (pos == 0) return path.substr(0, 1);
  return path.substr(0, pos);
}

// The text after the last separator of either kind; "a/" gives "".
std::string file_name_of(const std::string& path) {
  std::size_t pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (is_separator(folder.back())) return folder + name;
  return folder + "/" + name;
}

// stat follows links, so unlike resolve's check, a link whose target is gone does not exist here.
bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(resolve(path).c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st{};
  return ::stat(resolve(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::int64_t> file_size(const std::string& path) {
  struct stat st{};
  // A folder has no size here; every other kind reports st_size.
  if (::stat(resolve(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

std::optional<std::string> read_file(const std::string& path) {
  int fd = ::open(resolve(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  // Reads in 64 KiB pieces until read returns 0, so the result is the whole content or nothing.
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;  // a folder, or an I/O error
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

Status write_file_atomic(const std::string& path, const std::string& bytes, Flush flush) {
  const std::string target = resolve(path);
  std::string folder = directory_of(target);
  // Beside the target so that the rename below stays within one file system and replaces the
  // target in one step.
  std::string temp = join(folder.empty() ? "." : folder, "." + file_name_of(target) + ".tmpXXXXXX");
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return posix::os_error("create a temporary file for", target, errno);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);

  // mkstemp creates 0600; the replacement keeps the mode of the file it replaces, or gets the
  // mode a plain creation would have given it.
  struct stat st{};
  // A new file gets 0666 minus the umask, e.g. 0644 with umask 022, the mode that open with
  // O_CREAT would have given it.
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~current_umask());
  // The chain stops at the first step that fails, so the errno read on the next line is that
  // step's.
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && (flush == Flush::Lazily || ::fsync(fd) == 0);
  int failure = ok ? 0 : errno;
  // close can report a delayed write error; it counts only when nothing failed before, so the
  // first error is the one reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return posix::os_error("write", target, failure);
  }
  // With Flush::Lazily neither the file's data nor the folder entry is synced.
  if (flush == Flush::Lazily) return Status();
  // Make the rename itself durable.
  int dir_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return Status();
}

Status append_file(const std::string& path, const std::string& bytes) {
  const std::string target = resolve(path);
  // O_APPEND puts each write at the current end, even when others append too. A missing file is
  // created with 0666 minus the umask.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return posix::os_error("open", target, errno);
  bool ok = write_all(fd, bytes);
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  return ok ? Status() : posix::os_error("append to", target, failure);
}

// Only a "\r\n" pair loses its '\r': "a\r\nb\r" gives "a\nb\r".
std::string text_from_disk(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

// Every '\n' gains a '\r' before it: "a\nb" gives "a\r\nb". A stored "\r\n" becomes "\r\r\n", and
// text_from_disk turns that back into "\r\n".
std::string text_to_disk(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::optional<std::string> read_text(const std::string& path) {
  auto bytes = read_file(path);
  if (!bytes) return std::nullopt;
  return text_from_disk(*bytes);
}

Status write_text_atomic(const std::string& path, const std::string& text) {
  return write_file_atomic(path, text_to_disk(text));
}

Status remove_file(const std::string& path) {
  const std::string target = resolve(path);
  // A file that is already gone counts as removed, so removing it twice succeeds.
  if (::unlink(target.c_str()) == 0 || errno == ENOENT) return {};
  return posix::os_error("remove", target, errno);
}

Status rename_file(const std::string& from, const std::string& to) {
  const std::string source = resolve(from);
  const std::string target = resolve(to);
  if (::rename(source.c_str(), target.c_str()) == 0) return {};
  return posix::os_error("rename", source + " to " + target, errno);
}

Status make_directory(const std::string& path) {
  const std::string target = resolve(path);
  if (::mkdir(target.c_str(), 0777) == 0) return {};
  const int error_number = errno;
  struct stat st{};
  // EEXIST may mean a file of that name: only an existing folder counts as success, and a file is
  // reported as ENOTDIR.
  if (error_number == EEXIST && ::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return posix::os_error("create the folder", target, ENOTDIR);
  }
  return posix::os_error("create the folder", target, error_number);
}

Status make_directories(const std::string& path) {
  const std::string target = resolve(path);
  if (target.empty()) return Status::error(Status::Code::InvalidArgument, "cannot create a folder without a name");
  // Makes each prefix that ends before a '/' in turn, and then the whole path: "/a/b/c" makes
  // "/a", "/a/b", then "/a/b/c". A '/' that follows another '/' is skipped. Folders that already
  // exist pass through make_directory as success.
  for (std::size_t pos = 1; pos <= target.size(); ++pos) {
    if (pos == target.size() || target[pos] == '/') {
      if (target[pos - 1] == '/') continue;
      if (Status made = make_directory(target.substr(0, pos)); !made) return made;
    }
  }
  return {};
}

std::vector<std::string> list_directory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(resolve(path).c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  // Sorted by byte value, so callers see the same order whatever order the folder lists them in. A
  // folder that cannot be opened gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string current_directory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    // ERANGE means the buffer was too small: it doubles (256, 512, ...) and the call is tried
    // again. Any other error gives "".
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

Status set_current_directory(const std::string& path) {
  const std::string target = resolve(path);
  if (::chdir(target.c_str()) == 0) return {};
  return posix::os_error("change to the folder", target, errno);
}

std::string executable_path() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink writes no NUL and cuts a long target to the buffer, so a result that fills the
    // buffer may be cut and the buffer doubles; a shorter result is complete.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// "" when the path cannot be read.
std::string executable_directory() { return directory_of(executable_path()); }

TempDirectory::TempDirectory(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X characters in place
  // and creates the folder with mode 0700.
  std::string pattern = join(base != nullptr && *base != '\0' ? base : "/tmp", prefix + "-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot create a temporary folder " + pattern);
  }
  path_ = pattern;
}

// The whole tree goes with the object; the Status from remove_tree is dropped.
TempDirectory::~TempDirectory() { remove_tree(path_); }

Status remove_tree(const std::string& path) {
  // Checked before resolve, so an empty name never reaches remove_all.
  if (path.empty()) return Status::error(Status::Code::InvalidArgument, "cannot remove a folder without a name");
  const std::string target = resolve(path);
  std::error_code error;
  std::filesystem::remove_all(target, error);  // does not follow symbolic links
  if (!error) return {};
  return posix::os_error("remove", target, error.value());
}

}  // namespace platform::fs
