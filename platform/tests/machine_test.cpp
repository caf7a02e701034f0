// The emulated machine: where it lives, its folders, and the initialisation that seeds the
// system values the programs read.
#include "platform/machine.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "machine_test_support.h"
#include "test_registry.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "support/scoped_environment.h"

namespace {

using platform::Machine;
using platform::RootKey;
using platform::ValueType;
using ::testing::HasSubstr;
using zentari_test::ScopedCurrentDirectory;
using zentari_test::ScopedEnvironmentVariable;

// Used both as group and as user id, so the child loses the owner's write access.
constexpr uid_t kUnprivilegedId = 65534;  // "nobody"

TEST(MachineTest, FoldersAndProfilesLiveInTheMachineDirectory) {
  Machine machine("/srv/machine");
  EXPECT_EQ(machine.registry_path(), "/srv/machine/registry.db");
  EXPECT_EQ(machine.windows_directory(), "/srv/machine/windows");
  EXPECT_EQ(machine.objects_directory(), "/srv/machine/objects");
  EXPECT_EQ(machine.spool_directory(), "/srv/machine/spool");

  // A bare file name goes into the windows folder with its case kept. Any name with a folder part,
  // whether a relative ".\\" prefix, an absolute Unix path or a drive letter, comes back
  // unchanged.
  const std::vector<std::pair<std::string, std::string>> profiles = {
      {"vmstatus.ini", "/srv/machine/windows/vmstatus.ini"},
      {"Sundrel.INI", "/srv/machine/windows/Sundrel.INI"},
      {".\\Dovrin.ini", ".\\Dovrin.ini"},
      {"/opt/zentari/Ravlin.ini", "/opt/zentari/Ravlin.ini"},
      {"C:\\Zentari\\a.ini", "C:\\Zentari\\a.ini"},
  };
  for (const auto& [name, expected] : profiles) EXPECT_EQ(machine.profile_path(name), expected) << name;
}

TEST(MachineTest, EnvironmentChoosesTheDirectoryMadeAbsoluteAndItsFoldersAreCreated) {
  platform::fs::TempDirectory folder;
  // The temp folder becomes the current directory, so the relative variable resolves inside it and
  // anything created is removed with it.
  ScopedCurrentDirectory in(folder.path());
  {
    ScopedEnvironmentVariable variable("ZENTARI_MACHINE", "relative/machine");
    // The relative value is joined to the current directory, so "relative/machine" becomes
    // "<folder>/relative/machine".
    EXPECT_EQ(Machine::default_directory(), folder.path() + "/relative/machine");
    EXPECT_FALSE(platform::fs::exists(folder.path() + "/relative")) << "default_directory touches nothing";

    // Unlike default_directory, from_environment creates the windows, objects and spool folders.
    platform::Result<Machine> machine = Machine::from_environment();
    ASSERT_TRUE(machine.ok()) << machine.status().message();
    EXPECT_EQ(machine->directory(), folder.path() + "/relative/machine");
    for (const std::string& sub : {machine->windows_directory(), machine->objects_directory(),
                                   machine->spool_directory()}) {
      EXPECT_TRUE(platform::fs::is_directory(sub)) << sub;
    }
  }
}

TEST(MachineTest, WithoutTheVariableTheDirectoryIsTheSystemOrTheStateFolder) {
  // std::nullopt unsets ZENTARI_MACHINE for this scope, so the fallback rule is exercised.
  ScopedEnvironmentVariable variable("ZENTARI_MACHINE", std::nullopt);
  ScopedEnvironmentVariable state("XDG_STATE_HOME", "/home/someone/.state");
  const std::string chosen = Machine::default_directory();
  // Both the system folder and "zentari" under XDG_STATE_HOME are accepted outcomes.
  EXPECT_TRUE(chosen == "/var/lib/zentari" || chosen == "/home/someone/.state/zentari") << chosen;
}

// One registry value expected after initialisation, with its data as the raw stored bytes.
struct Seed {
  const char* key;
  const char* name;
  ValueType type;
  std::string data;
};

// Packs a DWORD into four bytes, least significant first, so 10 becomes the bytes 0x0A, 0, 0, 0.
std::string dword_bytes(std::uint32_t n) {
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
                     static_cast<char>(n >> 24)};
}

// String values are stored with a terminating NUL, so "437" is compared as four bytes.
std::string sz(const std::string& text) { return text + '\0'; }

const char* const kNtKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

TEST(MachineInitialisationTest, SeedsTheSystemValuesAndTheFolders) {
  machine_test::ScratchMachine scratch;
  const Machine& machine = scratch.machine();
  // Runs on an empty scratch directory; it must create the folders and seed the registry.
  const platform::Status status = platform::initialise_machine(machine);
  ASSERT_TRUE(status.ok()) << status.message();

  for (const std::string& sub : {machine.windows_directory(), machine.objects_directory(), machine.spool_directory()}) {
    EXPECT_TRUE(platform::fs::is_directory(sub)) << sub;
  }
  // Five values sit under kNtKey, two code pages under Nls, and the computer name, which must be
  // the upper-cased host name.
  const std::vector<Seed> seeds = {
      {kNtKey, "CurrentVersion", ValueType::String, sz("6.3")},
      {kNtKey, "CurrentMajorVersionNumber", ValueType::Dword, dword_bytes(10)},
      {kNtKey, "CurrentMinorVersionNumber", ValueType::Dword, dword_bytes(0)},
      {kNtKey, "CurrentBuildNumber", ValueType::String, sz("19045")},
      {kNtKey, "ProductName", ValueType::String, sz("Windows 10 Pro")},
      {"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "OEMCP", ValueType::String, sz("437")},
      {"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP", ValueType::String, sz("1252")},
      {"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName", ValueType::String,
       sz(machine_test::upper_host_name())},
  };
  auto registry_opened = machine_test::open_test_registry(machine);
  ASSERT_TRUE(registry_opened);
  platform::Registry& registry = *registry_opened;
  for (const Seed& seed : seeds) {
    auto value = registry.get_value(RootKey::LocalMachine, seed.key, seed.name);
    ASSERT_TRUE(value) << seed.name;
    EXPECT_EQ(value->type, seed.type) << seed.name;
    EXPECT_EQ(value->data, seed.data) << seed.name;
  }

  // The program-files folder is a folder of the machine that exists.
  auto programs = registry.get_value(RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                                     "ProgramFilesDir");
  ASSERT_TRUE(programs);
  EXPECT_EQ(programs->type, ValueType::String);
  // rfind with position 0 is a starts-with test: the program-files folder must lie inside the
  // machine directory.
  EXPECT_EQ(programs->as_string().rfind(machine.directory() + "/", 0), 0u) << programs->as_string();
  EXPECT_TRUE(platform::fs::is_directory(programs->as_string()));
}

// Values written before initialisation must survive it, even when their key and value names differ
// in letter case from the seeded ones.
TEST(MachineInitialisationTest, KeepsValuesAlreadyPresent) {
  machine_test::ScratchMachine scratch;
  const Machine& machine = scratch.machine();
  // The machine directory must exist before its registry can be opened.
  ASSERT_TRUE(platform::fs::make_directories(machine.directory()));
  {
    auto registry_opened = machine_test::open_test_registry(machine);
    ASSERT_TRUE(registry_opened);
    platform::Registry& registry = *registry_opened;
    // The key and value names are all lower case; initialisation must treat them as
    // "ProgramFilesDir" under the mixed-case key.
    ASSERT_TRUE(registry.set_string(RootKey::LocalMachine, "software\\microsoft\\windows\\currentversion",
                                    "programfilesdir", "/opt/programs"));
    ASSERT_TRUE(registry.set_dword(RootKey::LocalMachine, kNtKey, "CurrentMajorVersionNumber", 11));
    ASSERT_TRUE(registry.set_string(RootKey::LocalMachine, kNtKey, "ProductName", "Custom"));
  }
  const platform::Status first = platform::initialise_machine(machine);
  ASSERT_TRUE(first.ok()) << first.message();
  // A second run must also succeed and leave every value as it was.
  const platform::Status again = platform::initialise_machine(machine);
  ASSERT_TRUE(again.ok()) << "running it again is harmless: " << again.message();

  auto registry_opened = machine_test::open_test_registry(machine);
  ASSERT_TRUE(registry_opened);
  platform::Registry& registry = *registry_opened;
  EXPECT_EQ(registry.get_value(RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir")
                ->as_string(),
            "/opt/programs");
  EXPECT_EQ(registry.get_value(RootKey::LocalMachine, kNtKey, "CurrentMajorVersionNumber")->as_dword(), 11u);
  EXPECT_EQ(registry.get_value(RootKey::LocalMachine, kNtKey, "ProductName")->as_string(), "Custom");
  // A value that was not pre-written is still seeded.
  EXPECT_EQ(registry.get_value(RootKey::LocalMachine, kNtKey, "CurrentBuildNumber")->as_string(), "19045");
  // Exactly the five kNtKey names must exist; the pre-written ones must not gain a differently
  // cased twin.
  EXPECT_EQ(machine_test::listed(registry.value_names(RootKey::LocalMachine, kNtKey)).size(), 5u)
      << "no duplicate in another case";
}

TEST(MachineInitialisationTest, DirectoryThatCannotBeCreatedGivesAOneLineReason) {
  platform::fs::TempDirectory folder;
  const std::string file = folder.path() + "/plain-file";
  ASSERT_TRUE(platform::fs::write_file_atomic(file, "x"));
  // Cases: a path that is a plain file, and a path below a plain file. Both must fail with a
  // one-line message naming the directory.
  for (const std::string& directory : {file, file + "/machine"}) {
    SCOPED_TRACE(directory);
    const platform::Status status = platform::initialise_machine(Machine(directory));
    EXPECT_FALSE(status.ok());
    EXPECT_THAT(status.message(), HasSubstr(directory));
    EXPECT_EQ(status.message().find('\n'), std::string::npos);
    // Machine::open must reject the same directories with the same kind of message.
    const platform::Result<Machine> opened = Machine::open(directory);
    EXPECT_FALSE(opened.ok());
    EXPECT_THAT(opened.status().message(), HasSubstr(directory));
  }
}

// Runs initialise_machine in a child process as an unprivileged user (a privileged one may
// write anywhere); returns the reason it gave, or "" when it succeeded.
std::string initialise_as_unprivileged(const std::string& directory) {
  // The pipe carries the child's failure message back to the parent.
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // Only root has to drop privileges. The group is changed before the user, because once the
    // user changes the process can no longer change its group. Exit code 3 reports a failed drop.
    if (::geteuid() == 0 && (::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)) ::_exit(3);
    const platform::Status status = platform::initialise_machine(Machine(directory));
    const std::string& error = status.message();
    // The message is sent only on failure. The child leaves with _exit so that the forked copy of
    // the test process runs no exit handlers.
    if (!status.ok() && !error.empty()) (void)!::write(pipe_fds[1], error.data(), error.size());
    ::_exit(status.ok() ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  // Reading stops at end of file, which comes only when the child exits. That depends on the
  // parent having closed its own write end first.
  std::string reason;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) reason.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int code = machine_test::exit_code_of(pid);
  if (code == 0) return "";
  // A nonzero exit with nothing on the pipe, such as exit 3, still gives a non-empty reason.
  return reason.empty() ? "failed without a reason (exit " + std::to_string(code) + ")" : reason;
}

TEST(MachineInitialisationTest, ReadOnlyDirectoryGivesAOneLineReason) {
  platform::fs::TempDirectory folder;
  const std::string directory = folder.path() + "/machine";
  ASSERT_TRUE(platform::fs::make_directories(directory));
  // The parent folder is opened up so that the unprivileged child can reach the machine directory.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);  // reachable for the unprivileged child
  // The machine directory becomes readable but not writable. It is set back to 0755 at the end so
  // the temp folder's contents can be removed.
  ASSERT_EQ(::chmod(directory.c_str(), 0555), 0);

  // The reason must say "not writable", name the directory and fit on one line.
  std::string reason = initialise_as_unprivileged(directory);
  EXPECT_THAT(reason, HasSubstr("not writable"));
  EXPECT_THAT(reason, HasSubstr(directory));
  EXPECT_EQ(reason.find('\n'), std::string::npos);
  ::chmod(directory.c_str(), 0755);
}

}  // namespace
