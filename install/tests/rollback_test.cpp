// A failure injected at each step of an installation: the step's result, its messages, and the
// rollback leaving the machine as it was (registry and service table compared whole).
#include <gtest/gtest.h>

#include <functional>

#include "install_flows.h"
#include "install_steps.h"
#include "support/installation_fixture.h"

namespace install {
namespace {

using platform::RootKey;
using testing_support::difference;
using testing_support::key_entry;
using testing_support::RegistrySnapshot;
using testing_support::snapshot;
using testing_support::value_entry;

// Each case injects one fault, either through a Rollback member or through the context. It then
// runs run_silent_install and compares the whole registry afterwards with an expected snapshot:
// the snapshot taken before, plus what the case says should remain. Copy failures must leave only
// the settings written from the options, and no started process. Registration failures must remove
// the product key and both services, ending with a remove command, while a driver service created
// before the fault is kept. The trailing backslash lets a service name be appended directly.
const std::string kServices = "SYSTEM\\CurrentControlSet\\Services\\";

class Rollback : public testing_support::InstallationTest {
 protected:
  // Everything below `path` in the current registry, added to `s`.
  void keep_from_now(RegistrySnapshot& s, const std::string& root, const std::string& path) {
    // Entries count when they equal the prefix, or start with prefix plus "\\" for subkeys or
    // prefix plus "|" for values. A sibling whose name merely begins with the same text is not
    // caught.
    const std::string prefix = key_entry(root, path);
    for (const auto& [key, value] : snapshot(registry_)) {
      if (key == prefix || key.rfind(prefix + "\\", 0) == 0 || key.rfind(prefix + "|", 0) == 0) s[key] = value;
    }
  }
  void add_key(RegistrySnapshot& s, const std::string& root, const std::string& path) {
    // Each ancestor is added as well: "A\\B\\C" adds "A" and "A\\B" here, then "A\\B\\C" below.
    // "<key>" is how a snapshot marks a key that has no value.
    for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
      s[key_entry(root, path.substr(0, at))] = "<key>";
    }
    s[key_entry(root, path)] = "<key>";
  }

 public:
  // The faults the cases inject.
  void remove_media(const std::string& name) { ASSERT_TRUE(platform::fs::remove_file(media_ + name)); }
  // Makes a folder under the install folder at the given name, standing where the copy would write
  // that file.
  void block(const std::string& name) { platform::fs::make_directories(install_folder() + name); }
  void unreachable() { services_.manager_unreachable = true; }
  void fail_key(const std::string& key) { faulty_registry().failing_key = key; }
  void fail_value(const std::string& name) { faulty_registry().failing_value = name; }
};

// One parameter row: the test name, the fault to inject, the messages expected once system wording
// is cut, and whether the driver file stays.
struct CopyFailure {
  const char* name;
  std::function<void(Rollback&, InstallerContext&)> inject;
  std::vector<std::string> messages;
  bool driver_left;  // the driver was copied before the failure, and stays as installed drivers do
};

class CopyStepFailure : public Rollback, public testing::WithParamInterface<CopyFailure> {};

// The baseline is taken after the fault is injected and before the run.
TEST_P(CopyStepFailure, RollsBackToTheSettingsAlone) {
  InstallerContext c = context();
  GetParam().inject(*this, c);
  RegistrySnapshot expected = snapshot(registry_);
  const std::string settings = kSettingsKey;

  EXPECT_EQ(run_silent_install(c, {}, "-l Lab"), kStepCannotCopy);

  // The settings the options wrote stay; nothing else is left.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"Location", "sz:Lab"}, {"Default Location", "sz:Lab"}, {"Default Value", "dword:1"},
           {"Default Server IP Address", "sz:"}, {"Default Contact", "sz:"},
           {"Default Port Number", "dword:11562"}}) {
    // Repeating add_key inside the loop is harmless, because it writes the same entries each time.
    add_key(expected, "HKLM", settings);
    expected[value_entry("HKLM", settings, name)] = value;
  }
  const RegistrySnapshot after = snapshot(registry_);
  EXPECT_EQ(after, expected) << difference(expected, after);
  EXPECT_FALSE(platform::fs::exists(install_folder()));
  EXPECT_EQ(platform::fs::exists(system_folder(machine_) + "drivers/ZOVOD.sys"), GetParam().driver_left);
  // The system's reason is shown under the caption "Error <number>"; its wording is the system's own.
  std::vector<std::string> shown;
  // A line that starts with "Error " is cut at its first colon, so "Error 2: <system text>"
  // becomes "Error 2". "Copy Error: Error at 3" does not start that way and is compared whole.
  for (const std::string& line : messages_.shown) {
    shown.push_back(line.rfind("Error ", 0) == 0 ? line.substr(0, line.find(':')) : line);
  }
  EXPECT_EQ(shown, GetParam().messages);
  // A copy failure must stop before any process is started.
  EXPECT_TRUE(runner_.started.empty());
}

// The last lambda uses each row's name field as the test name.
INSTANTIATE_TEST_SUITE_P(
    Steps, CopyStepFailure,
    testing::Values(
        CopyFailure{"FilesFolderMissing",
                    [](Rollback&, InstallerContext& c) { platform::fs::remove_tree(c.folders.source + "files"); },
                    {},
                    false},
        CopyFailure{"CopyFailsHalfWay",
                    [](Rollback& t, InstallerContext&) { t.block("Sundrel"); },
                    {},
                    false},
        CopyFailure{"DriverMissing",
                    [](Rollback& t, InstallerContext&) { t.remove_media("ZOVOD.sys"); },
                    {"Error 2", "Copy Error: Error at 3"},
                    false},
        CopyFailure{"SettingsProgramMissing",
                    [](Rollback& t, InstallerContext&) { t.remove_media("zencfg"); },
                    {"Error 2", "Copy Error: Error at 13"},
                    true},
        CopyFailure{"InstallerMissing",
                    [](Rollback&, InstallerContext& c) { c.folders.self = c.folders.source + "gone/Install"; },
                    {"Error 2", "Copy Error: Error at 14"},
                    true}),
    [](const testing::TestParamInfo<CopyFailure>& info) { return info.param.name; });

struct RegistrationFailure {
  const char* name;
  std::function<void(Rollback&)> inject;
  int result;
  bool driver_service_left;  // created before the failure; installed drivers stay
};

class RegistrationStepFailure : public Rollback, public testing::WithParamInterface<RegistrationFailure> {};

// Here the baseline is taken before the fault is injected, unlike the copy cases.
TEST_P(RegistrationStepFailure, RollsBackEverything) {
  RegistrySnapshot expected = snapshot(registry_);
  GetParam().inject(*this);
  InstallerContext c = context();

  EXPECT_EQ(run_silent_install(c, {}, options()), GetParam().result);

  // The driver service key is kept with everything under it as it stands after the run, whatever
  // values the run gave it.
  if (GetParam().driver_service_left) {
    add_key(expected, "HKLM", kServices + "ZoVod");
    keep_from_now(expected, "HKLM", kServices + "ZoVod");
  }
  // The rollback takes the settings key away, with what the test had put there.
  for (auto it = expected.begin(); it != expected.end();) {
    // erase returns the following iterator, which keeps the loop valid while it deletes. Any entry
    // whose text starts with the product key's entry is dropped, its own values and subkeys
    // included.
    it = it->first.rfind(key_entry("HKLM", kProductKey), 0) == 0 ? expected.erase(it) : std::next(it);
  }
  // Keys that held the removed ones stay, as they do on every system.
  add_key(expected, "HKLM", "Software\\Velmora");
  for (const auto& [root, key] : std::vector<std::pair<std::string, std::string>>{
           {"HKCR", "CLSID"}, {"HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace"}}) {
    // These parent keys are expected only when they exist after the run; the "HKCR" text is mapped
    // to its RootKey before the check.
    if (registry_.key_exists(root == "HKCR" ? RootKey::ClassesRoot : RootKey::LocalMachine, key)) add_key(expected, root, key);
  }
  const RegistrySnapshot after = snapshot(registry_);
  EXPECT_EQ(after, expected) << difference(expected, after);
  EXPECT_FALSE(platform::fs::exists(install_folder()));
  EXPECT_FALSE(manager_.open_service("KalviSvc"));
  EXPECT_FALSE(manager_.open_service("ZNTA_Agent"));
  // Whatever the fault, the last process the installer starts must be the host's remove command.
  EXPECT_EQ(runner_.started.back(), "RavlinSvc -remove");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RegistrationStepFailure,
    testing::Values(
        RegistrationFailure{"ServiceManagerUnreachable",
                            [](Rollback& t) { t.unreachable(); }, kStepCannotOpenServiceManager, false},
        RegistrationFailure{"ServiceHostDoesNotStart",
                            [](Rollback& t) { t.remove_media("files/Sundrel"); }, kStepCannotStartService, true},
        RegistrationFailure{"ControlPanelKeyCannotBeCreated",
                            [](Rollback& t) { t.fail_key(control_panel_class_key()); }, kStepCannotCreateKey, true},
        RegistrationFailure{"InstallDirCannotBeSet",
                            [](Rollback& t) { t.fail_value("Install Dir"); }, kStepCannotSetValue, true}),
    [](const testing::TestParamInfo<RegistrationFailure>& info) { return info.param.name; });

}  // namespace
}  // namespace install
