// The emulated machine: where its directory is, the folders inside it, and the one-time
// initialisation that seeds the system values the programs read from the registry. Where a
// machine lives by default, and the probe for new files, are the system's (machine_location.h).
#include "platform/machine.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host_name.h"
#include "machine_location.h"
#include "platform/environment.h"
#include "platform/registry.h"

namespace platform {
namespace {

namespace stdfs = std::filesystem;

// Environment variable that overrides the system's default machine directory; default_directory()
// uses it only when it holds a non-empty value.
constexpr const char* kMachineVariable = "ZENTARI_MACHINE";
constexpr const char* kProgramsFolderName = "programs";

// Resolves `directory` against the working directory and normalises it lexically, so "a/./b/../c"
// in /home/u becomes /home/u/a/c. If resolution fails, the input comes back unchanged, so callers
// always get a string to work with.
std::string absolute_path(const std::string& directory) {
  std::error_code ec;
  stdfs::path absolute = stdfs::absolute(directory, ec);
  if (ec) return directory;
  return absolute.lexically_normal().string();
}

// Creating a folder that already exists is not an error, so this also passes for folders made by
// an earlier run. The is_directory check then rejects a path that exists but is not a folder.
// `what` names the folder in the error text.
Status make_folder(const std::string& path, const char* what) {
  std::error_code ec;
  stdfs::create_directories(path, ec);
  if (ec) {
    return Status::error(Status::Code::IoError, std::string(what) + " " + path + " cannot be created: " + ec.message());
  }
  if (!stdfs::is_directory(path, ec)) {
    return Status::error(Status::Code::IoError, std::string(what) + " " + path + " exists but is not a directory");
  }
  return Status();
}

// Works in a fixed order: the machine directory, then a real file-creation probe in it, then its
// subfolders. It returns the first failure, so later folders are not attempted once one step
// fails.
Status prepare_folders(const Machine& machine) {
  // An empty directory is rejected before any folder is made.
  if (machine.directory().empty()) return Status::error(Status::Code::InvalidArgument, "machine directory is not set");
  if (Status made = make_folder(machine.directory(), "machine directory"); !made) return made;
  std::string reason;
  if (!os::can_create_files_in(machine.directory(), &reason)) {
    return Status::error(Status::Code::AccessDenied,
                         "machine directory " + machine.directory() + " is not writable: " + reason);
  }
  // Only these three subfolders are made here; the programs folder is made only by
  // initialise_machine.
  for (const std::string& folder :
       {machine.windows_directory(), machine.objects_directory(), machine.spool_directory()}) {
    if (Status made = make_folder(folder, "machine folder"); !made) return made;
  }
  return Status();
}

// One value to seed under the local-machine root. `type` chooses whether `number` (DWORD) or
// `text` is written; the other field is ignored.
struct SeedValue {
  const char* key;
  const char* name;
  ValueType type;
  std::string text;  // for strings
  std::uint32_t number = 0;  // for DWORDs
};

}  // namespace

// Stores the directory exactly as given. Unlike open(), it neither makes the path absolute nor
// creates any folder.
Machine::Machine(std::string directory) : directory_(std::move(directory)) {}

// For example, ZENTARI_MACHINE=vm1 with working directory /home/u gives /home/u/vm1. An unset or
// empty variable falls back to the system's default, which is returned without absolute_path.
std::string Machine::default_directory() {
  std::string chosen = environment_variable(kMachineVariable).value_or("");
  if (!chosen.empty()) return absolute_path(chosen);
  return os::default_machine_directory();
}

// The path is made absolute first, so a later change of working directory does not move the
// machine. A machine is returned only after its folders exist and the directory accepts new files;
// otherwise the status from prepare_folders is returned.
Result<Machine> Machine::open(const std::string& directory) {
  Machine machine(absolute_path(directory));
  if (Status prepared = prepare_folders(machine); !prepared) return prepared;
  return machine;
}

Result<Machine> Machine::from_environment() { return open(default_directory()); }

// Each derived path is as absolute as directory_ is; a machine at /m keeps its registry in
// /m/registry.db.
std::string Machine::registry_path() const { return (stdfs::path(directory_) / "registry.db").string(); }
std::string Machine::windows_directory() const { return (stdfs::path(directory_) / "windows").string(); }
std::string Machine::objects_directory() const { return (stdfs::path(directory_) / "objects").string(); }
std::string Machine::spool_directory() const { return (stdfs::path(directory_) / "spool").string(); }

// A name containing a slash or backslash is taken as a path and returned unchanged. A bare name
// such as app.ini resolves to <machine>/windows/app.ini.
std::string Machine::profile_path(const std::string& name) const {
  if (name.find_first_of("/\\") != std::string::npos) return name;
  return (stdfs::path(windows_directory()) / name).string();
}

// Can be run repeatedly: existing folders are accepted and each seed is written only when absent,
// so values changed since the first run are kept.
Status initialise_machine(const Machine& machine) {
  if (Status prepared = prepare_folders(machine); !prepared) return prepared;
  const std::string programs = (stdfs::path(machine.directory()) / kProgramsFolderName).string();
  if (Status made = make_folder(programs, "program-files folder"); !made) return made;

  // The registry is opened only after the folders exist, because its file lives in the machine
  // directory.
  auto opened = machine.open_registry();
  if (!opened) return opened.status();
  Registry& registry = **opened;

  const char* kWindowsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  const char* kWindowsNtKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  const char* kCodePageKey = "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  const char* kComputerNameKey = "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
  // ProgramFilesDir points at the programs folder made just above. ComputerName is the upper-cased
  // host name at the time it is first seeded; it is not refreshed later.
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
    // A value already present under that name, of any type, is left untouched.
    if (present) continue;
    // Any failure other than NotFound stops seeding; seeds written before it stay in the registry.
    if (present.status().code() != Status::Code::NotFound) return present.status();
    // DWORD seeds write `number`; every other seed writes `text`.
    Status written = seed.type == ValueType::Dword
                         ? registry.set_dword(RootKey::LocalMachine, seed.key, seed.name, seed.number)
                         : registry.set_string(RootKey::LocalMachine, seed.key, seed.name, seed.text);
    if (!written) {
      return Status::error(written.code(),
                           "cannot seed registry value " + std::string(seed.name) + ": " + written.message());
    }
  }
  return Status();
}

}  // namespace platform
