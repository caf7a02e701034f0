#pragma once
// An installation test bed: a fresh machine, installation media laid out as the release folder
// is (the real agent, a stand-in service host, the real firewall library and installer), and the
// installer's context over the machine's real registry, service manager and programs. Wrappers
// make one chosen action fail, so every rollback can be driven; every service a test leaves
// running is stopped when the test ends.
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "install_folders.h"
#include "install_names.h"
#include "installer_context.h"
#include "machine_adapters.h"
#include "machine_fixture.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/library.h"
#include "platform/services.h"
#include "platform/udp.h"
#include "service_control.h"

namespace install::testing_support {

// The component and the platform library as files on this system.
inline const std::string kFirewallLibraryFile = platform::library_file_name("Fwgate");
inline const std::string kPlatformLibraryFile = ZENTARI_PLATFORM_LIBRARY_FILE;

// Fails the registry actions on one key (create) or one value (set).
class FaultyRegistry : public RegistryAccess {
 public:
  using RegistryAccess::RegistryAccess;
  std::string failing_key;    // folded path whose creation fails
  std::string failing_value;  // value name whose writing fails

  bool create_key(platform::RootKey root, const std::string& path) override {
    if (!failing_key.empty() && folded(path) == folded(failing_key)) return false;
    return RegistryAccess::create_key(root, path);
  }
  bool set_value(platform::RootKey root, const std::string& path, const std::string& name,
                 const platform::RegistryValue& value) override {
    if (!failing_key.empty() && folded(path) == folded(failing_key)) return false;
    if (!failing_value.empty() && folded(name) == folded(failing_value)) return false;
    return RegistryAccess::set_value(root, path, name, value);
  }
};

// The machine's service control, with the manager made unreachable on request.
class FaultyServices : public ServiceControl {
 public:
  explicit FaultyServices(ServiceControl& real) : real_(real) {}
  bool manager_unreachable = false;
  bool open_manager() override { return !manager_unreachable && real_.open_manager(); }
  bool create_or_open(const ServiceDefinition& service) override { return real_.create_or_open(service); }
  bool exists(const std::string& name) override { return real_.exists(name); }
  StartOutcome start(const std::string& name) override { return real_.start(name); }
  bool stop(const std::string& name) override { return real_.stop(name); }
  bool remove(const std::string& name) override { return real_.remove(name); }
  bool wait_until_gone(const std::string& name) override { return real_.wait_until_gone(name); }

 private:
  ServiceControl& real_;
};

// Starts programs for real and waits for each, also for those the installer does not wait for,
// so that what they register is in place before the test looks. Keeps the command lines.
class WaitingRunner : public ProgramRunner {
 public:
  explicit WaitingRunner(platform::Clock& clock) : real_(clock) {}
  std::vector<std::string> started;
  bool open(const std::string& program, const std::string& parameters) override {
    started.push_back(platform::fs::file_name_of(program) + " " + parameters);
    return real_.run_and_wait(program, parameters, kAgentWaitMs);
  }
  bool run_and_wait(const std::string& program, const std::string& parameters, std::int64_t timeout_ms) override {
    started.push_back(platform::fs::file_name_of(program) + " " + parameters);
    return real_.run_and_wait(program, parameters, timeout_ms);
  }

 private:
  PlatformProgramRunner real_;
};

class RecordingMessages : public Messages {
 public:
  std::vector<std::string> shown;  // "caption: text"
  bool answer = true;
  void show(const std::string& text, const std::string& caption, MessageIcon) override {
    shown.push_back(caption + ": " + text);
  }
  bool ask(const std::string& text, const std::string& caption, MessageIcon) override {
    shown.push_back(caption + "? " + text);
    return answer;
  }
};

class InstallationTest : public MachineTest {
 protected:
  InstallationTest()
      : manager_(machine_, platform::system_clock()),
        registry_access_(registry_),
        machine_services_(manager_, registry_access_),
        services_(machine_services_),
        runner_(platform::system_clock()) {
    platform::set_environment_variable("ZENTARI_MACHINE", machine_.directory());
    // The service manager's and the agent's fixed waits run a hundred times faster.
    platform::set_environment_variable("ZENTARI_TIME_SCALE", "100");
    media_ = folder_text(platform::fs::join(root(), "media"));
    lay_out_media();
    // The agent an installation starts listens on a port no other test uses, and on any free
    // discovery port, so tests that run side by side never meet.
    {
      auto probe = platform::net::UdpSocket::create();
      EXPECT_TRUE(probe && probe->bind(0, "0.0.0.0"));
      port_ = probe ? probe->local_port() : 0;
    }
    registry_.set_dword(platform::RootKey::LocalMachine, kSettingsKey, "Discovery Port Number", 0);
  }

  // "-p <the test's port> -l Lab".
  std::string options() const { return "-p " + std::to_string(port_) + " -l Lab"; }

  // Waits until the agent service an installation started has written what its loop writes at
  // its start ("Order" = "Run", "Get Log", "Log File"), so that a registry snapshot no longer
  // races it. An agent removed before has left "Order" = "Down".
  bool agent_loop_started() {
    for (int i = 0; i < 3000; ++i) {
      auto order = registry_.get_value(platform::RootKey::LocalMachine, kSettingsKey, "Order");
      if (order && order->as_string() == "Run" &&
          registry_.get_value(platform::RootKey::LocalMachine, kSettingsKey, "Log File")) {
        return true;
      }
      platform::system_clock().sleep_ms(10 * platform::time_scale());
    }
    // Say what the agent did instead.
    const auto names = machine_test::listed(registry_.value_names(platform::RootKey::LocalMachine, kSettingsKey));
    for (const std::string& name : names) {
      auto value = registry_.get_value(platform::RootKey::LocalMachine, kSettingsKey, name);
      ADD_FAILURE() << name << " = " << (value ? value->as_string() : "?");
    }
    ADD_FAILURE() << platform::fs::read_file(platform::fs::join(machine_.directory(), "services/ZNTA_Agent.log"))
                         .value_or("(no service log)");
    return false;
  }

  ~InstallationTest() override {
    for (const std::string& name : manager_.service_names()) {
      if (manager_.control_service(name, platform::kServiceControlStop)) {
        manager_.wait_for_state(name, platform::ServiceState::Stopped, platform::kServiceRequestTimeoutMs);
      }
    }
    platform::set_environment_variable("ZENTARI_MACHINE", std::nullopt);
  }

  static std::string part(const std::string& folder, const std::string& name) {
    return platform::fs::join(folder, name);
  }

  void put(const std::string& path, const std::string& bytes) {
    platform::fs::make_directories(platform::fs::directory_of(path));
    ASSERT_TRUE(platform::fs::write_file_atomic(path, bytes)) << path;
  }
  void copy(const std::string& from, const std::string& to) {
    platform::fs::make_directories(platform::fs::directory_of(to));
    const platform::Status copied = platform::fs::copy_file(from, to);
    ASSERT_TRUE(copied) << copied.message();
  }

  // The media as the build lays out its release folder, with the programs the tests need.
  void lay_out_media() {
    const std::string built = ZENTARI_INSTALL_DIR;
    const std::string parts = ZENTARI_INSTALL_PARTS;
    const std::string files = media_ + kFilesFolder + "/";
    copy(part(built, "Install"), media_ + "Install");
    copy(part(built, kFirewallLibraryFile), media_ + kFirewallLibraryFile);
    copy(part(built, kPlatformLibraryFile), media_ + kPlatformLibraryFile);
    copy(part(built, "RavlinSvc"), files + "RavlinSvc");
    copy(part(built, kPlatformLibraryFile), files + kPlatformLibraryFile);
    copy(part(built, "zsvchost"), files + "zsvchost");  // the service manager's host, beside its callers
    copy(part(parts, "Sundrel"), files + "Sundrel");
    put(files + "kalvi", "scheduler placeholder\n");
    put(files + "kalvi.ini", "[RULES]\r\n");
    put(files + "Ravlin.csv", "script\r\n");
    put(media_ + "ZOVOD.sys", "driver\n");
    put(media_ + "zencfg", "settings program\n");
    put(media_ + "Ravlin.cpl", "applet\n");
  }

  // The installer's context as main() makes it, with the wrappers in between.
  InstallerContext context() {
    if (!firewall_loaded_) {
      firewall_ = FirewallLibrary::load(media_ + kFirewallLibraryFile);
      firewall_loaded_ = true;
    }
    const std::string folder = *default_install_folder(registry_access_);
    return InstallerContext{machine_,
                            faulty_registry_ ? *faulty_registry_ : registry_access_,
                            services_,
                            runner_,
                            firewall_.get(),
                            messages_,
                            platform::system_clock(),
                            InstallFolders{media_, folder, system_folder(machine_), temp_folder(machine_),
                                           media_ + "Install"},
                            10};
  }

  FaultyRegistry& faulty_registry() {
    if (!faulty_registry_) faulty_registry_ = std::make_unique<FaultyRegistry>(registry_);
    return *faulty_registry_;
  }

  std::string install_folder() { return *default_install_folder(registry_access_); }

  // The names in the installation folder, sorted.
  std::set<std::string> installed_files() {
    std::set<std::string> names;
    for (const std::string& name : platform::fs::list_directory(install_folder())) names.insert(name);
    return names;
  }

  platform::ServiceManager manager_;
  RegistryAccess registry_access_;
  MachineServiceControl machine_services_;
  FaultyServices services_;
  WaitingRunner runner_;
  RecordingMessages messages_;
  std::unique_ptr<FaultyRegistry> faulty_registry_;
  std::unique_ptr<FirewallLibrary> firewall_;
  bool firewall_loaded_ = false;
  std::string media_;
  std::uint16_t port_ = 0;
};

}  // namespace install::testing_support
