// Where the emulated machine lives on this system: /var/lib/zentari when that is writable, else
// $XDG_STATE_HOME/zentari (default ~/.local/state/zentari); and the probe for new files.
#include "machine_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/environment.h"

namespace platform::os {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kSystemDirectory = "/var/lib/zentari";
constexpr const char* kStateFolderName = "zentari";

std::string home_directory() {
  std::string home = environment_variable("HOME").value_or("");
  if (!home.empty()) return home;
  if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  return {};
}

// Whether the directory `path`, or the folder it would be created in, accepts new entries.
bool writable_or_creatable(const std::string& path) {
  std::error_code ec;
  stdfs::path candidate(path);
  while (!candidate.empty() && !stdfs::exists(candidate, ec)) {
    stdfs::path parent = candidate.parent_path();
    if (parent == candidate) break;
    candidate = parent;
  }
  if (candidate.empty() || !stdfs::is_directory(candidate, ec)) return false;
  return ::access(candidate.c_str(), W_OK | X_OK) == 0;
}

std::string state_directory() {
  // A relative XDG_STATE_HOME is invalid and ignored, as the base-directory convention says.
  std::string state = environment_variable("XDG_STATE_HOME").value_or("");
  if (!state.empty() && state.front() == '/') return (stdfs::path(state) / kStateFolderName).string();
  std::string home = home_directory();
  if (home.empty()) home = ".";
  return (stdfs::path(home) / ".local" / "state" / kStateFolderName).string();
}

}  // namespace

std::string default_machine_directory() {
  if (writable_or_creatable(kSystemDirectory)) return kSystemDirectory;
  return state_directory();
}

bool can_create_files_in(const std::string& directory, std::string* reason) {
  std::string probe = (stdfs::path(directory) / ".zentari-write-probe-XXXXXX").string();
  int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace platform::os
