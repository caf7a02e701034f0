#pragma once
// The settings program's seams wired to the emulated machine.
#include <string>

#include "machine_seams.h"
#include "platform/machine.h"
#include "platform/services.h"

namespace zencfg {

class MachineNamedObjects : public NamedObjects {
 public:
  explicit MachineNamedObjects(const platform::Machine& machine) : machine_(machine) {}
  bool exists(const std::string& name) override;
  bool free_to_take(const std::string& name) override;

 private:
  const platform::Machine& machine_;
};

// Starts programs from the settings program's own folder, without waiting.
class MachineProgramStarter : public ProgramStarter {
 public:
  bool start(const std::string& command_line) override;
};

// The machine's service manager.
class MachineServiceControl : public ServiceControl {
 public:
  explicit MachineServiceControl(const platform::Machine& machine);
  std::optional<ServiceState> query(const std::string& service) override;
  bool start(const std::string& service) override;
  bool stop(const std::string& service) override;

 private:
  platform::ServiceManager manager_;
};

}  // namespace zencfg
