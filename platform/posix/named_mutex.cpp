// Named mutexes as lock files under <machine>/objects.
//
// Every holder keeps the object's file open with a shared flock; the object exists while any
// shared lock is held, and the kernel drops the lock when its holder dies, so a killed program
// abandons its mutex. Whether anybody holds the object is asked with a non-blocking exclusive
// flock. Creating, asking and the clean-up on close all run under one guard lock for the whole
// namespace, so a test never sees a half-made object and a file is never removed while another
// process is about to lock it.
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include "os_error.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr const char* kGuardFileName = ".namespace-guard";
constexpr const char* kObjectFileSuffix = ".mutex";
// Encoded names longer than this are shortened and given a hash, to stay within the 255 bytes a
// file name may have.
constexpr std::size_t kMaxEncodedName = 200;
constexpr mode_t kFileMode = 0666;  // narrowed by the umask
constexpr mode_t kFolderMode = 0777;

// "Global\" and "Local\" name the same namespace here: the machine has one session.
std::string_view without_namespace_prefix(std::string_view name) {
  for (std::string_view prefix : {std::string_view("Global\\"), std::string_view("Local\\")}) {
    if (name.substr(0, prefix.size()) == prefix) return name.substr(prefix.size());
  }
  return name;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// The file name for an object name. Object names compare with regard to case and may hold any
// character, so every byte that is not a plain letter, digit, '-' or '_' is written as %XX:
// distinct names always give distinct files, and no name can reach outside the folder or
// collide with the guard file.
std::string object_file_name(std::string_view name) {
  std::string encoded =
      text::percent_encode(name, [](char c) { return text::is_ascii_alnum(c) || c == '-' || c == '_'; });
  if (encoded.size() > kMaxEncodedName) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(name)));
    encoded.resize(kMaxEncodedName - 17);
    encoded += '~';
    encoded += hash;
  }
  return encoded + kObjectFileSuffix;
}

int open_retrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, kFileMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int flock_retrying(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// Whether some holder keeps a shared lock on the object file. The probe's own exclusive lock,
// when it gets one, is given up again at once.
bool held_by_someone(int fd) {
  if (flock_retrying(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  flock_retrying(fd, LOCK_UN);
  return false;
}

// The namespace-wide guard, held exclusively while it lives.
class NamespaceGuard {
 public:
  explicit NamespaceGuard(const std::string& objects_directory) {
    ::mkdir(objects_directory.c_str(), kFolderMode);  // usually there already
    const std::string path = objects_directory + "/" + kGuardFileName;
    fd_ = open_retrying(path, O_RDWR | O_CREAT);
    if (fd_ < 0) {
      failure_ = posix::os_error("open the named-object guard", path, errno);
    } else if (flock_retrying(fd_, LOCK_EX) != 0) {
      failure_ = posix::os_error("lock the named-object guard", path, errno);
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~NamespaceGuard() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  NamespaceGuard(const NamespaceGuard&) = delete;
  NamespaceGuard& operator=(const NamespaceGuard&) = delete;
  bool held() const { return fd_ >= 0; }
  const Status& failure() const { return failure_; }

 private:
  int fd_ = -1;
  Status failure_;
};

std::string object_path(const Machine& machine, const std::string& name) {
  return machine.objects_directory() + "/" + object_file_name(without_namespace_prefix(name));
}

}  // namespace

// The open object file, held with a shared lock while the object is open. The file itself stays
// on close: removing it here could race with a process that has just opened it under the guard.
// exists() tidies files nobody holds.
struct NamedMutex::Handle {
  explicit Handle(int descriptor) : fd(descriptor) {}
  ~Handle() { ::close(fd); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int fd;
};

NamedMutex::NamedMutex() = default;

Result<NamedMutex> NamedMutex::create(const Machine& machine, const std::string& name, bool initially_owned) {
  // Ownership only matters to waiting, which nothing here does: the object exists either way.
  (void)initially_owned;
  if (without_namespace_prefix(name).empty()) {
    return Status::error(Status::Code::InvalidArgument, "cannot create the named object \"" + name +
                                                            "\": an object without a name cannot be shared");
  }
  NamespaceGuard guard(machine.objects_directory());
  if (!guard.held()) return guard.failure();
  const std::string path = object_path(machine, name);
  int fd = open_retrying(path, O_RDWR | O_CREAT);
  if (fd < 0) return posix::os_error("create the named object", path, errno);
  NamedMutex mutex;
  mutex.already_existed_ = held_by_someone(fd);
  if (flock_retrying(fd, LOCK_SH) != 0) {
    const int error_number = errno;
    ::close(fd);
    return posix::os_error("hold the named object", path, error_number);
  }
  mutex.handle_ = std::make_unique<Handle>(fd);
  return mutex;
}

bool NamedMutex::exists(const Machine& machine, const std::string& name) {
  if (without_namespace_prefix(name).empty()) return false;
  NamespaceGuard guard(machine.objects_directory());
  if (!guard.held()) return false;
  const std::string path = object_path(machine, name);
  int fd = open_retrying(path, O_RDWR);
  if (fd < 0) return false;
  bool held = held_by_someone(fd);
  if (!held) ::unlink(path.c_str());  // left behind by a holder that died
  ::close(fd);
  return held;
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : handle_(std::move(other.handle_)), already_existed_(std::exchange(other.already_existed_, false)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    handle_ = std::move(other.handle_);
    already_existed_ = std::exchange(other.already_existed_, false);
  }
  return *this;
}

NamedMutex::~NamedMutex() = default;

void NamedMutex::close() { handle_.reset(); }

}  // namespace platform
