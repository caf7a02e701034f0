#pragma once
// What the settings program asks of the machine besides its registry and files: the service
// manager, named mutexes and program starts. The dialogs get these as small interfaces so that
// their behaviour is tested against doubles and the real machine is wired in by the program.
#include <optional>
#include <string>

namespace zencfg {

// The states a service reports.
enum class ServiceState { Stopped, StartPending, StopPending, Running, ContinuePending, PausePending, Paused };

class ServiceControl {
 public:
  virtual ~ServiceControl() = default;
  // The service's current state; nullopt when the manager or the service cannot be opened.
  virtual std::optional<ServiceState> query(const std::string& service) = 0;
  // Starts the service without arguments; false when the manager or the service cannot be opened.
  virtual bool start(const std::string& service) = 0;
  // Sends the stop control.
  virtual bool stop(const std::string& service) = 0;
};

class NamedObjects {
 public:
  virtual ~NamedObjects() = default;
  // Whether the named mutex exists (some process holds it).
  virtual bool exists(const std::string& name) = 0;
  // Creates the mutex as owned and closes it again at once; true only when it could be created
  // and did not exist before, i.e. when nobody holds it.
  virtual bool free_to_take(const std::string& name) = 0;
};

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts a command line without window and without waiting; the program is looked for in the
  // settings program's own folder. False when it could not be started.
  virtual bool start(const std::string& command_line) = 0;
};

}  // namespace zencfg
