#pragma once
// The installer's service actions over the machine's service manager. What the manager's own
// configuration does not carry (error control, load-order group, tag, dependencies) is written
// beside it into the service's registry key, where the system keeps it.
#include "installer_context.h"
#include "platform/services.h"

namespace install {

class MachineServiceControl : public ServiceControl {
 public:
  MachineServiceControl(platform::ServiceManager& manager, RegistryAccess& registry)
      : manager_(manager), registry_(registry) {}
  bool open_manager() override { return true; }
  bool create_or_open(const ServiceDefinition& service) override;
  bool exists(const std::string& name) override;
  StartOutcome start(const std::string& name) override;
  bool stop(const std::string& name) override;
  bool remove(const std::string& name) override;
  bool wait_until_gone(const std::string& name) override;

 private:
  platform::ServiceManager& manager_;
  RegistryAccess& registry_;
};

}  // namespace install
