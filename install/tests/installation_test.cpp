// Installing, reinstalling and uninstalling on a real machine: the files, and the registry and
// service table compared whole after each.
#include <gtest/gtest.h>

#include <algorithm>

#include "install_flows.h"
#include "platform/process.h"
#include "install_steps.h"
#include "support/installation_fixture.h"
#include "uninstall.h"

namespace install {
namespace {

using platform::RootKey;
using testing_support::difference;
using testing_support::key_entry;
using testing_support::RegistrySnapshot;
using testing_support::snapshot;
using testing_support::value_entry;

// Adds a value and every key above it.
void add(RegistrySnapshot& s, const std::string& root, const std::string& path, const std::string& name,
         const std::string& text) {
  // For "A\\B\\C" the loop adds entries for "A" and "A\\B", then the line below adds "A\\B\\C".
  // The value entry is skipped only when the name is empty and the text is "<key>", so default
  // values with real text are still added.
  for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
    s[key_entry(root, path.substr(0, at))] = "<key>";
  }
  s[key_entry(root, path)] = "<key>";
  if (!name.empty() || text != "<key>") s[value_entry(root, path, name)] = text;
}
// Like add, but only the key and its parents, for keys that stay behind without values.
void add_key(RegistrySnapshot& s, const std::string& root, const std::string& path) {
  for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
    s[key_entry(root, path.substr(0, at))] = "<key>";
  }
  s[key_entry(root, path)] = "<key>";
}
// Erases the key's entry together with every entry that extends it by a backslash (subkeys) or by
// "|" (values). Requiring the separator keeps a key such as "KalviSvcX" from being caught by
// "KalviSvc".
void remove_key(RegistrySnapshot& s, const std::string& root, const std::string& path) {
  const std::string prefix = key_entry(root, path);
  for (auto it = s.begin(); it != s.end();) {
    const std::string& k = it->first;
    const bool inside = k == prefix || k.rfind(prefix + "\\", 0) == 0 || k.rfind(prefix + "|", 0) == 0;
    it = inside ? s.erase(it) : std::next(it);
  }
}

// Ends with a backslash so that a service name can be appended directly.
const std::string kServices = "SYSTEM\\CurrentControlSet\\Services\\";

class Installation : public testing_support::InstallationTest {
 protected:
  // What options() writes into the settings key.
  void add_option_settings(RegistrySnapshot& s) {
    // Port and Location come from options(). "Default Value" = 1 comes from the first paired
    // write. The empty Server IP and Contact defaults come from the fill at the end of
    // apply_silent_settings.
    add(s, "HKLM", kSettingsKey, "Port Number", "dword:" + std::to_string(port_));
    add(s, "HKLM", kSettingsKey, "Default Port Number", "dword:" + std::to_string(port_));
    add(s, "HKLM", kSettingsKey, "Default Value", "dword:1");
    add(s, "HKLM", kSettingsKey, "Location", "sz:Lab");
    add(s, "HKLM", kSettingsKey, "Default Location", "sz:Lab");
    add(s, "HKLM", kSettingsKey, "Default Server IP Address", "sz:");
    add(s, "HKLM", kSettingsKey, "Default Contact", "sz:");
  }

  void add_driver_service(RegistrySnapshot& s) {
    const std::string key = kServices + "ZoVod";
    add(s, "HKLM", key, "DisplayName", "sz:ZoVod");
    add(s, "HKLM", key, "ImagePath", "sz:%SystemRoot%\\System32\\drivers\\ZoVod.sys");
    add(s, "HKLM", key, "Start", "dword:2");
    add(s, "HKLM", key, "Type", "dword:1");
    add(s, "HKLM", key, "ErrorControl", "dword:1");
    add(s, "HKLM", key, "ObjectName", "sz:LocalSystem");
    add(s, "HKLM", key, "Group", "sz:Extended base");
    add(s, "HKLM", key, "Tag", "dword:1");
    // Multi-string values use the snapshot's own text form. The expected text must match it
    // character for character.
    add(s, "HKLM", key, "DependOnService", "multi:Parport||");
    add(s, "HKLM", key, "DependOnGroup", "multi:Parallel arbitrator||");
  }

  // The agent registers itself with "-install".
  void add_agent_service(RegistrySnapshot& s) {
    const std::string key = kServices + "ZNTA_Agent";
    // DisplayName and Description are copied from the live registry, so only their presence is
    // checked, not their text.
    const RegistrySnapshot actual = snapshot(registry_);
    add(s, "HKLM", key, "DisplayName", actual.at(value_entry("HKLM", key, "DisplayName")));
    add(s, "HKLM", key, "ImagePath", "sz:" + install_folder() + "RavlinSvc");
    add(s, "HKLM", key, "Start", "dword:2");
    add(s, "HKLM", key, "Type", "dword:16");
    add(s, "HKLM", key, "ErrorControl", "dword:1");
    add(s, "HKLM", key, "ObjectName", "sz:LocalSystem");
    add(s, "HKLM", key, "Description", actual.at(value_entry("HKLM", key, "Description")));
    add(s, "HKLM", kSettingsKey, "Version", "sz:3.2");  // every start of the agent writes it
    // What the agent service's loop writes when it starts.
    add(s, "HKLM", kSettingsKey, "Order", "sz:Run");
    add(s, "HKLM", kSettingsKey, "Get Log", "sz:NG");
    add(s, "HKLM", kSettingsKey, "Log File", "sz:.\\agent.log");
  }

  void add_scheduler_service(RegistrySnapshot& s) {
    const std::string key = kServices + "KalviSvc";
    // The display name differs from the key's name, so the two cannot be derived from each other.
    add(s, "HKLM", key, "DisplayName", "sz:ZenPrSvc");
    add(s, "HKLM", key, "ImagePath", "sz:" + install_folder() + "Sundrel.exe");
    add(s, "HKLM", key, "Start", "dword:2");
    add(s, "HKLM", key, "Type", "dword:16");
    add(s, "HKLM", key, "ErrorControl", "dword:1");
    add(s, "HKLM", key, "ObjectName", "sz:LocalSystem");
    add(s, "HKLM", key, "Group", "sz:VelmoraSplGroup");
    add(s, "HKLM", key, "DependOnService", "multi:Spooler||");
  }

  void add_control_panel_entry(RegistrySnapshot& s) {
    // The path of the settings program, used inside the expandable resource strings below.
    const std::string settings = install_folder() + "zencfg";
    add(s, "HKLM", control_panel_namespace_key(), "", "sz:Zentari");
    const std::string klass = control_panel_class_key();
    add(s, "HKCR", klass, "", "sz:Zentari");
    add(s, "HKCR", klass, "System.ApplicationName", "sz:Velmora.Zentari");
    add(s, "HKCR", klass, "System.ControlPanel.Category", "sz:2");
    add(s, "HKCR", klass, "LocalizedString", "expand:@" + settings + ",-109");
    add(s, "HKCR", klass, "InfoTip", "expand:@" + settings + ",-108");
    add(s, "HKCR", klass + "\\DefaultIcon", "", "expand:" + settings + ",-128");
    add(s, "HKCR", klass + "\\shell\\Open\\Command", "", "expand:" + settings);
  }

  // The registry after options() on the machine whose snapshot was `before`.
  RegistrySnapshot installed(const RegistrySnapshot& before) {
    // The expected registry after one install is the starting snapshot plus exactly these entries.
    // Because the comparison is whole, any extra or missing value fails.
    RegistrySnapshot s = before;
    add_option_settings(s);
    // Unlike the other paths here, "Install Dir" is stored without the final separator.
    add(s, "HKLM", kSettingsKey, "Install Dir", "sz:" + without_final_separator(install_folder()));
    add_driver_service(s);
    add_agent_service(s);
    add_scheduler_service(s);
    add_control_panel_entry(s);
    return s;
  }

  // The files the install folder holds right after an install. Files named only as firewall
  // exceptions are not among them.
  std::set<std::string> media_files() {
    return {"RavlinSvc", "Sundrel", "kalvi",  "kalvi.ini", "Ravlin.csv", testing_support::kPlatformLibraryFile,
            "zsvchost",  "zencfg",  "uninstall", testing_support::kFirewallLibraryFile};
  }

  // A started service reports running once its program is up: waited for, within the manager's bound.
  bool service_running(const std::string& name) {
    // Waits only up to the manager's request timeout, so a service that never starts fails the
    // check instead of hanging the test.
    return static_cast<bool>(manager_.wait_for_state(name, platform::ServiceState::Running,
                                                     platform::kServiceRequestTimeoutMs));
  }

  void expect_registry(const RegistrySnapshot& expected) {
    const RegistrySnapshot after = snapshot(registry_);
    // difference lists the entries that differ, so a failure shows what changed rather than two
    // whole snapshots.
    EXPECT_EQ(after, expected) << difference(expected, after);
  }
};

TEST_F(Installation, SilentInstallLaysOutFilesServicesAndEntries) {
  const RegistrySnapshot before = snapshot(registry_);
  InstallerContext c = context();
  // Empty extend settings ({}) mean the defaults and no [Execute] or [Delete] steps.
  ASSERT_EQ(run_silent_install(c, {}, options()), kStepOk);
  ASSERT_TRUE(agent_loop_started());

  EXPECT_EQ(installed_files(), media_files());
  EXPECT_TRUE(platform::fs::exists(system_folder(machine_) + "drivers/ZOVOD.sys"));
  EXPECT_FALSE(platform::fs::exists(system_folder(machine_) + "Ravlin.cpl"));  // only before version 6
  expect_registry(installed(before));
  EXPECT_TRUE(service_running("KalviSvc"));
  // On a fresh machine the only program started is the agent with "-install".
  EXPECT_EQ(runner_.started, (std::vector<std::string>{"RavlinSvc -install"}));
  // The silent install shows no messages and asks no questions.
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(Installation, ReinstallRemovesTheAgentFirstAndReplacesEveryFile) {
  InstallerContext c = context();
  const RegistrySnapshot before = snapshot(registry_);
  ASSERT_EQ(run_silent_install(c, {}, options()), kStepOk);
  ASSERT_TRUE(agent_loop_started());
  // Data, settings and log files are added after the first install. Unlike the uninstaller's first
  // phase, a reinstall removes all of them.
  put(install_folder() + "Ravlin.dat", "data\r\n");
  put(install_folder() + "Dovrin.ini", "[NOTIFICATION]\r\n");
  put(install_folder() + "logs/agent.log", "old\r\n");
  runner_.started.clear();

  ASSERT_EQ(run_silent_install(c, {}, options()), kStepOk);
  ASSERT_TRUE(agent_loop_started());
  // The existing agent is removed before the new one is registered.
  EXPECT_EQ(runner_.started, (std::vector<std::string>{"RavlinSvc -remove", "RavlinSvc -install"}));
  std::set<std::string> expected_files = media_files();
  expected_files.insert("logs");  // folders stay, their files go
  // Folders stay but lose their files: logs remains, empty.
  EXPECT_EQ(installed_files(), expected_files);
  EXPECT_TRUE(platform::fs::list_directory(install_folder() + "logs").empty());
  // The registry is the same as after the first install, so the reinstall leaves nothing extra
  // behind.
  expect_registry(installed(before));
  EXPECT_TRUE(service_running("KalviSvc"));
}

TEST_F(Installation, SettingsOnlyRunCopiesAndRegistersNothing) {
  InstallerContext c = context();
  RegistrySnapshot expected = snapshot(registry_);
  // "-d" alone writes only the settings: no install folder is created and no program is started.
  ASSERT_EQ(run_silent_install(c, {}, "-d"), kStepOk);
  // The default port is written directly by "-d", and its "Default" twin by the fill. No "Default
  // Value" appears because "-d" does not call first_write.
  add(expected, "HKLM", kSettingsKey, "Port Number", "dword:11562");
  add(expected, "HKLM", kSettingsKey, "Default Port Number", "dword:11562");
  add(expected, "HKLM", kSettingsKey, "Default Server IP Address", "sz:");
  add(expected, "HKLM", kSettingsKey, "Default Location", "sz:");
  add(expected, "HKLM", kSettingsKey, "Default Contact", "sz:");
  expect_registry(expected);
  EXPECT_FALSE(platform::fs::exists(install_folder()));
  EXPECT_TRUE(runner_.started.empty());
}

TEST_F(Installation, RefusedOptionsChangeNothing) {
  InstallerContext c = context();
  const RegistrySnapshot before = snapshot(registry_);
  // The first option string opens a quote it never closes. The second has a 300-character value,
  // more than kMaxOptionValueChars. Both are refused before anything is written.
  EXPECT_EQ(run_silent_install(c, {}, "-l \"Lab -p 80"), kResultBadInput);
  EXPECT_EQ(run_silent_install(c, {}, "-c " + std::string(300, 'x')), kResultBadInput);
  expect_registry(before);
  EXPECT_FALSE(platform::fs::exists(install_folder()));
}

TEST_F(Installation, FirewallExceptionsAreAddedWhenTheFirewallIsOn) {
  const std::string profile =
      "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile";
  // Turning EnableFirewall on in the standard profile is what makes the install add its
  // exceptions.
  registry_.set_dword(RootKey::LocalMachine, profile, "EnableFirewall", 1);
  InstallerContext c = context();
  // The firewall library must have loaded for the exceptions to be added.
  ASSERT_NE(c.firewall, nullptr);
  ASSERT_EQ(run_silent_install(c, {}, options()), kStepOk);
  ASSERT_TRUE(agent_loop_started());
  const std::string list = profile + "\\AuthorizedApplications\\List";
  const std::string agent = install_folder() + "RavlinSvc";
  const std::string mailer = install_folder() + "dovrin.exe";  // not on these media: named as the system would
  EXPECT_EQ(registry_.get_value(RootKey::LocalMachine, list, agent)->as_string(), agent + ":*:Enabled:Zentari Agent");
  EXPECT_EQ(registry_.get_value(RootKey::LocalMachine, list, mailer)->as_string(),
            mailer + ":*:Enabled:Zentari Mailer");
  EXPECT_TRUE(messages_.shown.empty());  // the silent install does not ask

  // The uninstaller's first phase takes both exceptions away again.
  ASSERT_EQ(run_uninstall_first_phase(c, {}), kUninstallOk);
  // After the first phase the List key still exists but holds no values.
  EXPECT_TRUE(machine_test::listed(registry_.value_names(RootKey::LocalMachine, list)).empty());
}

TEST_F(Installation, WithoutTheFirewallLibraryTheFirewallStepIsSkipped) {
  const std::string profile =
      "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile";
  registry_.set_dword(RootKey::LocalMachine, profile, "EnableFirewall", 1);
  // Without the library file, load returns nullptr. The context's firewall is then cleared, and
  // the install still succeeds without creating the List key.
  platform::fs::remove_file(media_ + testing_support::kFirewallLibraryFile);
  EXPECT_EQ(FirewallLibrary::load(media_ + testing_support::kFirewallLibraryFile), nullptr);
  InstallerContext c = context();
  c.firewall = nullptr;
  ASSERT_EQ(run_silent_install(c, {}, options()), kStepOk);
  ASSERT_TRUE(agent_loop_started());
  EXPECT_FALSE(registry_.key_exists(RootKey::LocalMachine, profile + "\\AuthorizedApplications\\List"));
}

TEST_F(Installation, UninstallFirstPhaseKeepsDataAndSettingsAndLeavesTheSecondPhaseForTheLogOn) {
  InstallerContext c = context();
  const RegistrySnapshot before = snapshot(registry_);
  ASSERT_EQ(run_silent_install(c, {}, options()), kStepOk);
  ASSERT_TRUE(agent_loop_started());
  put(install_folder() + "Ravlin.dat", "data\r\n");
  put(install_folder() + "Dovrin.ini", "[NOTIFICATION]\r\n");
  put(install_folder() + "logs/old.log", "old\r\n");
  // Taken after the files were added, which does not change the registry, so expected matches the
  // registry as installed.
  RegistrySnapshot expected = snapshot(registry_);
  runner_.started.clear();

  ASSERT_EQ(run_uninstall_first_phase(c, {}), kUninstallOk);
  EXPECT_EQ(runner_.started, (std::vector<std::string>{"RavlinSvc -remove"}));
  // Only the data and settings files remain, including kalvi.ini from the media.
  EXPECT_EQ(installed_files(), (std::set<std::string>{"Dovrin.ini", "Ravlin.dat", "kalvi.ini"}));
  // The temporary copy of the uninstaller is named "unins" in the machine's temporary folder.
  const std::string second_phase = temp_folder(machine_) + "unins";
  EXPECT_TRUE(platform::fs::exists(second_phase));
  remove_key(expected, "HKLM", kServices + "KalviSvc");
  remove_key(expected, "HKLM", kServices + "ZNTA_Agent");
  remove_key(expected, "HKLM", control_panel_namespace_key());
  remove_key(expected, "HKCR", control_panel_class_key());
  // The RunOnce value has the form second_phase_command builds: the quoted copy, then the install
  // folder with its final separator.
  add(expected, "HKLM", kRunOnceKey, kRunOnceValue, "sz:\"" + second_phase + "\" " + install_folder());
  add(expected, "HKLM", kSettingsKey, "Order", "sz:Down");  // the agent's last word as it stopped
  expect_registry(expected);

  // The next log-on runs the second phase: the rest goes, the driver stays.
  platform::StartOptions options;
  options.wait = platform::WaitMode::UntilExit;
  options.timeout_ms = 60000 * platform::time_scale();  // real time: this process divides its waits by the scale
  // Starts the machine's log-on in a separate process and waits for it to exit. Afterwards both
  // the install folder and the temporary copy must be gone.
  const auto logon = platform::start_process("\"" + std::string(ZENTARI_INSTALL_DIR) + "/zmachine\" logon", options,
                                             platform::system_clock());
  ASSERT_TRUE(logon) << logon.status().message();
  ASSERT_TRUE(logon->finished);
  EXPECT_EQ(logon->exit_code, 0);
  EXPECT_FALSE(platform::fs::exists(install_folder()));
  EXPECT_FALSE(platform::fs::exists(second_phase));
  // After both phases, the registry is the starting snapshot minus the product key, plus what
  // stays: the driver's service, the vendor's parent key, the RunOnce key, and the parents of the
  // control-panel entries.
  RegistrySnapshot after_all = before;
  remove_key(after_all, "HKLM", kProductKey);  // with the settings key the tests started from
  add_driver_service(after_all);
  add_key(after_all, "HKLM", "Software\\Velmora");
  add_key(after_all, "HKLM", kRunOnceKey);
  // Parent keys of the control-panel entry stay, as they do on every system.
  add_key(after_all, "HKLM", std::string(kControlPanelNamespaceKey).substr(0, std::string(kControlPanelNamespaceKey).size() - 1));
  add_key(after_all, "HKCR", "CLSID");
  expect_registry(after_all);
  // The driver file is not removed by either phase.
  EXPECT_TRUE(platform::fs::exists(system_folder(machine_) + "drivers/ZOVOD.sys"));
}

TEST_F(Installation, UninstallWithoutTheServiceHostServiceStopsAtOnce) {
  InstallerContext c = context();
  platform::fs::make_directories(install_folder());
  put(install_folder() + "orvek", "program\n");
  const RegistrySnapshot before = snapshot(registry_);
  // Without the scheduler service the first phase ends before any change: the registry, the
  // installed file and the runner's record all stay as they were.
  EXPECT_EQ(run_uninstall_first_phase(c, {}), kUninstallNoService);
  expect_registry(before);
  EXPECT_TRUE(platform::fs::exists(install_folder() + "orvek"));
  EXPECT_TRUE(runner_.started.empty());
}

TEST_F(Installation, UninstallWithoutAServiceManagerStopsAtPositionTwelve) {
  InstallerContext c = context();
  // Makes open_manager fail, so the first phase ends at its very first check.
  services_.manager_unreachable = true;
  EXPECT_EQ(run_uninstall_first_phase(c, {}), kUninstallCannotOpenServiceManager);
}

}  // namespace
}  // namespace install
