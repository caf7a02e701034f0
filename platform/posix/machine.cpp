// The emulated machine: where its directory is, the folders inside it, and the one-time
// initialisation that seeds the system values the programs read from the registry.
#include "platform/machine.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host_name.h"
#include "platform/registry.h"

namespace platform {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kMachineVariable = "ZENTARI_MACHINE";
constexpr const char* kSystemDirectory = "/var/lib/zentari";
constexpr const char* kStateFolderName = "zentari";
constexpr const char* kProgramsFolderName = "programs";

// The text is stored only when the caller gave somewhere to put it.
void set_error(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

std::string environment(const char* name) {
  // An unset variable and one set to "" both give "", and callers treat "" as absent.
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string home_directory() {
  // HOME takes precedence over the password database. With neither, the result is "" and the
  // caller falls back.
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  return {};
}

// Whether the directory `path`, or the folder it would be created in, accepts new entries.
bool writable_or_creatable(const std::string& path) {
  std::error_code ec;
  stdfs::path candidate(path);
  // Walks up to the nearest existing ancestor. For example, if only "/var/lib" exists,
  // "/var/lib/zentari" is judged by "/var/lib". The parent == candidate check stops at the root,
  // whose parent is itself.
  while (!candidate.empty() && !stdfs::exists(candidate, ec)) {
    stdfs::path parent = candidate.parent_path();
    if (parent == candidate) break;
    candidate = parent;
  }
  if (candidate.empty() || !stdfs::is_directory(candidate, ec)) return false;
  // Creating an entry in a directory needs both write and search permission on it.
  return ::access(candidate.c_str(), W_OK | X_OK) == 0;
}

std::string state_directory() {
  // A relative XDG_STATE_HOME is invalid and ignored, as the base-directory convention says.
  std::string state = environment("XDG_STATE_HOME");
  if (!state.empty() && state.front() == '/') return (stdfs::path(state) / kStateFolderName).string();
  std::string home = home_directory();
  // Without a home directory, the state folder falls back to "./.local/state/zentari" under the
  // current directory.
  if (home.empty()) home = ".";
  return (stdfs::path(home) / ".local" / "state" / kStateFolderName).string();
}

std::string absolute_path(const std::string& directory) {
  std::error_code ec;
  // If absolute() fails, the given text is kept. Otherwise, "a/../b" under /home/u becomes
  // "/home/u/b".
  stdfs::path absolute = stdfs::absolute(directory, ec);
  if (ec) return directory;
  return absolute.lexically_normal().string();
}

// Proves that new files can be made in `directory` by making (and removing) one: this also holds
// for a privileged user, for whom permission bits alone say nothing, and for read-only mounts.
bool probe_writable(const std::string& directory, std::string* reason) {
  std::string probe = (stdfs::path(directory) / ".zentari-write-probe-XXXXXX").string();
  // mkstemp replaces the six Xs with a unique suffix, so probes running at the same time never
  // open each other's file. The probe file is removed straight away.
  int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool make_folder(const std::string& path, const char* what, std::string* error) {
  std::error_code ec;
  // create_directories also succeeds when the folder already exists, so the is_directory check is
  // what catches a plain file with that name. `what` names the folder in the message.
  stdfs::create_directories(path, ec);
  if (ec) {
    set_error(error, std::string(what) + " " + path + " cannot be created: " + ec.message());
    return false;
  }
  if (!stdfs::is_directory(path, ec)) {
    set_error(error, std::string(what) + " " + path + " exists but is not a directory");
    return false;
  }
  return true;
}

bool prepare_folders(const Machine& machine, std::string* error) {
  if (machine.directory().empty()) {
    set_error(error, "machine directory is not set");
    return false;
  }
  // The machine directory is created and probed before its three subfolders. That way, an
  // unwritable directory is reported as unwritable rather than as a failure to create a subfolder.
  if (!make_folder(machine.directory(), "machine directory", error)) return false;
  std::string reason;
  if (!probe_writable(machine.directory(), &reason)) {
    set_error(error, "machine directory " + machine.directory() + " is not writable: " + reason);
    return false;
  }
  for (const std::string& folder :
       {machine.windows_directory(), machine.objects_directory(), machine.spool_directory()}) {
    if (!make_folder(folder, "machine folder", error)) return false;
  }
  return true;
}

// One registry value to be written only if missing. `type` chooses whether `text` or `number` is
// written.
struct SeedValue {
  const char* key;
  const char* name;
  ValueType type;
  std::string text;  // for strings
  std::uint32_t number = 0;  // for DWORDs
};

}  // namespace

Machine::Machine(std::string directory) : directory_(std::move(directory)) {}

// Chooses, in order: ZENTARI_MACHINE made absolute; the system directory, when it or its nearest
// existing ancestor passes the permission-bit test; otherwise the per-user state directory. The
// real write probe happens later, in open().
std::string Machine::default_directory() {
  std::string chosen = environment(kMachineVariable);
  if (!chosen.empty()) return absolute_path(chosen);
  if (writable_or_creatable(kSystemDirectory)) return kSystemDirectory;
  return state_directory();
}

Result<Machine> Machine::open(const std::string& directory) {
  // The directory is made absolute once here, so every path derived from it stays the same if the
  // current directory changes later.
  Machine machine(absolute_path(directory));
  std::string reason;
  if (!prepare_folders(machine, &reason)) return Status::error(Status::Code::IoError, reason);
  return machine;
}

Result<Machine> Machine::from_environment() { return open(default_directory()); }

std::string Machine::registry_path() const { return (stdfs::path(directory_) / "registry.db").string(); }
std::string Machine::windows_directory() const { return (stdfs::path(directory_) / "windows").string(); }
std::string Machine::objects_directory() const { return (stdfs::path(directory_) / "objects").string(); }
std::string Machine::spool_directory() const { return (stdfs::path(directory_) / "spool").string(); }

std::string Machine::profile_path(const std::string& name) const {
  // A name holding a slash or backslash is used as a path as is. For example, "app.ini" becomes
  // "<machine>/windows/app.ini".
  if (name.find_first_of("/\\") != std::string::npos) return name;
  return (stdfs::path(windows_directory()) / name).string();
}

// Can be repeated: folders are created only when missing, and each seed is written only when
// absent. Values that programs have changed since are therefore kept.
Status initialise_machine(const Machine& machine) {
  std::string reason;
  if (!prepare_folders(machine, &reason)) return Status::error(Status::Code::IoError, reason);
  const std::string programs = (stdfs::path(machine.directory()) / kProgramsFolderName).string();
  if (!make_folder(programs, "program-files folder", &reason)) return Status::error(Status::Code::IoError, reason);

  auto opened = machine.open_registry();
  if (!opened) return opened.status();
  Registry& registry = **opened;

  const char* kWindowsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  const char* kWindowsNtKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  const char* kCodePageKey = "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  const char* kComputerNameKey = "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
  // The computer-name seed comes from the host name, upper-cased and shortened; if gethostname
  // fails, it is seeded as an empty string.
  const SeedValue seeds[] = {
      {kWindowsKey, "ProgramFilesDir", ValueType::String, programs},
      {kWindowsNtKey, "CurrentVersion", ValueType::String, "6.3"},
      {kWindowsNtKey, "CurrentMajorVersionNumber", ValueType::Dword, {}, 10},
      {kWindowsNtKey, "CurrentMinorVersionNumber", ValueType::Dword, {}, 0},
      {kWindowsNtKey, "CurrentBuildNumber", ValueType::String, "19045"},
      {kWindowsNtKey, "ProductName", ValueType::String, "Windows 10 Pro"},
      {kCodePageKey, "OEMCP", ValueType::String, "437"},
      {kCodePageKey, "ACP", ValueType::String, "1252"},
      {kComputerNameKey, "ComputerName", ValueType::String, os::upper_case_host_name()},
  };
  for (const SeedValue& seed : seeds) {
    Result<RegistryValue> present = registry.get_value(RootKey::LocalMachine, seed.key, seed.name);
    if (present) continue;
    // Only NotFound means the value is absent. Any other read error is returned at once, and the
    // seeds after it are left unwritten.
    if (present.status().code() != Status::Code::NotFound) return present.status();
    Status written = seed.type == ValueType::Dword
                         ? registry.set_dword(RootKey::LocalMachine, seed.key, seed.name, seed.number)
                         : registry.set_string(RootKey::LocalMachine, seed.key, seed.name, seed.text);
    if (!written) {
      // Keeps the registry's own status code and adds the name of the value that failed.
      return Status::error(written.code(),
                           "cannot seed registry value " + std::string(seed.name) + ": " + written.message());
    }
  }
  return Status();
}

}  // namespace platform
