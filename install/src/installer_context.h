#pragma once
// What the installer acts on, as small interfaces: the registry, the service manager, started
// programs, the firewall library and the user. Production wires the machine's real ones; tests
// use the same real ones and wrap them to make one chosen action fail, so every rollback path
// can be seen against a real registry, service table and folder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform {
class Clock;
class Machine;
}  // namespace platform

namespace install {

// REG_EXPAND_SZ: the control-panel entry's values hold it.
inline constexpr platform::ValueType kExpandString = static_cast<platform::ValueType>(2);

class RegistryAccess {
 public:
  explicit RegistryAccess(platform::Registry& registry) : registry_(registry) {}
  virtual ~RegistryAccess() = default;

  virtual bool create_key(platform::RootKey root, const std::string& path);
  virtual bool set_value(platform::RootKey root, const std::string& path, const std::string& name,
                         const platform::RegistryValue& value);
  virtual bool delete_key(platform::RootKey root, const std::string& path);
  virtual bool delete_value(platform::RootKey root, const std::string& path, const std::string& name);
  virtual std::optional<platform::RegistryValue> get_value(platform::RootKey root, const std::string& path,
                                                           const std::string& name);
  virtual std::vector<std::string> sub_keys(platform::RootKey root, const std::string& path);

  bool set_string(platform::RootKey root, const std::string& path, const std::string& name, const std::string& text,
                  platform::ValueType type = platform::ValueType::String);
  bool set_dword(platform::RootKey root, const std::string& path, const std::string& name, std::uint32_t number);

 private:
  platform::Registry& registry_;
};

// One service as the installer registers it.
struct ServiceDefinition {
  std::string name;
  std::string display_name;
  std::uint32_t type = 0x10;          // own process; 1 = kernel driver
  std::uint32_t start = 2;            // automatic
  std::uint32_t error_control = 1;    // normal
  std::string image;
  std::string group;
  bool request_tag = false;
  std::vector<std::string> depend_on_services;
  std::vector<std::string> depend_on_groups;
};

enum class StartOutcome { Started, AlreadyRunning, Failed };

class ServiceControl {
 public:
  virtual ~ServiceControl() = default;
  // False when the service manager cannot be reached.
  virtual bool open_manager() = 0;
  // Creates the service, or opens it when it exists already; false when neither works.
  virtual bool create_or_open(const ServiceDefinition& service) = 0;
  virtual bool exists(const std::string& name) = 0;
  virtual StartOutcome start(const std::string& name) = 0;
  // Sends the stop request and waits for the service to stop; false when it did not run.
  virtual bool stop(const std::string& name) = 0;
  virtual bool remove(const std::string& name) = 0;
  // Waits (within the service manager's bound) until a service marked for deletion is gone; false
  // when it is still there.
  virtual bool wait_until_gone(const std::string& name) = 0;
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Starts the program with its parameters, hidden, and goes on at once.
  virtual bool open(const std::string& program, const std::string& parameters) = 0;
  // Starts it and waits until it ends, at most timeout_ms of program time.
  virtual bool run_and_wait(const std::string& program, const std::string& parameters, std::int64_t timeout_ms) = 0;
};

// The three calls of the firewall library the installer makes.
class Firewall {
 public:
  virtual ~Firewall() = default;
  virtual bool enabled() = 0;
  virtual void open_application(const std::string& program, const std::string& display_name) = 0;
  virtual void close_application(const std::string& program) = 0;
};

enum class MessageIcon { None, Warning, Question, Error };

class Messages {
 public:
  virtual ~Messages() = default;
  virtual void show(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
  // Yes (true) or No.
  virtual bool ask(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

// The folders the installer works with; every folder text ends with a separator.
struct InstallFolders {
  std::string source;   // the running installer's folder
  std::string install;  // the installation folder
  std::string system;   // the machine's system folder
  std::string temp;     // the machine's temporary folder
  std::string self;     // the running program's own file
};

struct InstallerContext {
  const platform::Machine& machine;
  RegistryAccess& registry;
  ServiceControl& services;
  ProgramRunner& programs;
  Firewall* firewall;  // nullptr when the firewall library is absent
  Messages& messages;
  platform::Clock& clock;
  InstallFolders folders;
  unsigned os_major = 10;
};

}  // namespace install
