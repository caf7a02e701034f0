// The installer as a program, from the release folder the build lays out: a silent installation
// onto a fresh machine that brings the services up, both uninstall phases (the second at the next
// log-on), and the refusals that change nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process.h"
#include "support/installation_fixture.h"

namespace install {
namespace {

using platform::RootKey;

class InstallerProgram : public testing_support::InstallationTest {
 protected:
  InstallerProgram() {
    // No screen: messages go to standard error, questions read standard input.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      platform::set_environment_variable(name, std::nullopt);
    }
    release_ = folder_text(platform::fs::join(root(), "release"));
    copy_tree(ZENTARI_RELEASE_DIR, release_);
  }

  void copy_tree(const std::string& from, const std::string& to) {
    platform::fs::make_directories(to);
    for (const std::string& name : platform::fs::list_directory(from)) {
      const std::string source = platform::fs::join(from, name);
      if (platform::fs::is_folder_entry(source)) {
        copy_tree(source, platform::fs::join(to, name));
      } else {
        copy(source, platform::fs::join(to, name));
      }
    }
  }

  // Runs a command line with standard input from nothing; its exit code.
  int run(const std::string& command_line) {
    platform::StartOptions options;
    options.wait = platform::WaitMode::UntilExit;
    options.timeout_ms = 120000 * platform::time_scale();  // real time: this process divides its waits by the scale
    const auto result = platform::start_process(command_line, options, platform::system_clock());
    if (!result) {
      ADD_FAILURE() << command_line << ": " << result.status().message();
      return -1;
    }
    EXPECT_TRUE(result->finished) << command_line;
    return result->exit_code;
  }

  std::string zmachine() { return "\"" + std::string(ZENTARI_INSTALL_DIR) + "/zmachine\""; }

  bool running(const std::string& service) {
    return static_cast<bool>(
        manager_.wait_for_state(service, platform::ServiceState::Running, platform::kServiceRequestTimeoutMs));
  }

  // The scheduler the service host started writes its own key when it starts; waited for, so a
  // registry snapshot no longer races it.
  bool scheduler_started() {
    for (int i = 0; i < 3000; ++i) {
      if (registry_.get_value(RootKey::LocalMachine, kSchedulerKey, "Reload") &&
          registry_.get_value(RootKey::LocalMachine, kSchedulerKey, "DebugFlag")) {
        return true;
      }
      platform::system_clock().sleep_ms(10 * platform::time_scale());
    }
    return false;
  }

  std::string release_;
};

TEST_F(InstallerProgram, ReleaseInstallsSilentlyAndUninstallsInTwoPhases) {
  ASSERT_EQ(run("\"" + release_ + "Install\" " + options()), kStepOk);
  const std::string folder = install_folder();
  std::set<std::string> expected;
  for (const std::string& name : platform::fs::list_directory(release_ + "files")) expected.insert(name);
  for (const std::string& beside : {std::string("zencfg"), testing_support::kFirewallLibraryFile,
                                    std::string("uninstall"), std::string("ExtendSetting.ini")}) {
    expected.insert(beside);
  }
  EXPECT_EQ(installed_files(), expected);
  EXPECT_TRUE(running("KalviSvc"));
  EXPECT_TRUE(running("ZNTA_Agent"));
  EXPECT_EQ(registry_.get_value(RootKey::LocalMachine, kSettingsKey, "Location")->as_string(), "Lab");

  put(folder + "Ravlin.dat", "data\r\n");
  ASSERT_EQ(run("\"" + folder + "uninstall\" -h"), kUninstallOk);
  EXPECT_FALSE(manager_.open_service("KalviSvc"));
  EXPECT_FALSE(manager_.open_service("ZNTA_Agent"));
  for (const std::string& name : installed_files()) {
    EXPECT_TRUE(name.find(".dat") != std::string::npos || name.find(".ini") != std::string::npos) << name;
  }
  EXPECT_TRUE(installed_files().count("Ravlin.dat"));
  EXPECT_TRUE(registry_.key_exists(RootKey::LocalMachine, kSettingsKey));

  ASSERT_EQ(run(zmachine() + " logon"), 0);
  EXPECT_FALSE(platform::fs::exists(folder));
  EXPECT_FALSE(registry_.key_exists(RootKey::LocalMachine, kSettingsKey));
  EXPECT_TRUE(machine_test::listed(registry_.value_names(RootKey::LocalMachine, kRunOnceKey)).empty());
  EXPECT_TRUE(platform::fs::list_directory(temp_folder(machine_)).empty());
}

TEST_F(InstallerProgram, AnyOtherFileNameIsIllegalAndChangesNothing) {
  copy(release_ + "Install", release_ + "setup");
  const auto before = testing_support::snapshot(registry_);
  EXPECT_EQ(run("\"" + release_ + "setup\" -p 11600"), 0);
  EXPECT_EQ(testing_support::snapshot(registry_), before);
  EXPECT_FALSE(platform::fs::exists(install_folder()));
}

TEST_F(InstallerProgram, ADamagedExtendSettingFileIsRefusedBeforeAnythingChanges) {
  put(release_ + "ExtendSetting.ini", "[Delete]\r\nfiles=../../../registry.db\r\n");
  const auto before = testing_support::snapshot(registry_);
  EXPECT_EQ(run("\"" + release_ + "Install\" -p 11600"), kResultBadInput);
  EXPECT_EQ(testing_support::snapshot(registry_), before);
  EXPECT_FALSE(platform::fs::exists(install_folder()));
}

TEST_F(InstallerProgram, UninstallAnsweredNoDoesNothing) {
  ASSERT_EQ(run("\"" + release_ + "Install\" " + options()), kStepOk);
  ASSERT_TRUE(agent_loop_started());
  ASSERT_TRUE(scheduler_started());
  const auto before = testing_support::snapshot(registry_);
  const std::set<std::string> files = installed_files();
  // No answer on standard input counts as No. The shell gives the program an empty input.
  const std::string command = "'" + install_folder() + "uninstall' -r " + install_folder() + " < /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const auto after = testing_support::snapshot(registry_);
  EXPECT_EQ(after, before) << testing_support::difference(before, after);
  EXPECT_EQ(installed_files(), files);
  EXPECT_TRUE(running("KalviSvc"));
}

TEST_F(InstallerProgram, TheSecondPhaseRemovesOnlyTheRecordedInstallation) {
  ASSERT_EQ(run("\"" + release_ + "Install\" " + options()), kStepOk);
  const std::string elsewhere = folder_text(platform::fs::join(root(), "precious"));
  put(elsewhere + "keep.txt", "mine\n");
  copy(install_folder() + "uninstall", root() + "/unins");
  EXPECT_EQ(run("\"" + root() + "/unins\" " + elsewhere), 0);
  EXPECT_TRUE(platform::fs::exists(elsewhere + "keep.txt"));
  EXPECT_TRUE(registry_.key_exists(RootKey::LocalMachine, kSettingsKey));
}

}  // namespace
}  // namespace install
