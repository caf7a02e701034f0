// The emulated machine's registry and spooler as the machine context hands them out, and the
// context of this process.
#include "platform/machine_context.h"

#include <memory>

#include "emulated_registry.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "emulated_spooler.h"

namespace platform {

// Each call opens a new registry on registry.db, owned by the caller through the unique_ptr.
Result<std::unique_ptr<Registry>> Machine::open_registry() const {
  return open_emulated_registry(registry_path());
}

Result<std::unique_ptr<Spooler>> Machine::open_spooler() const { return make_emulated_spooler(spool_directory()); }

// Each call forwards to target_, so the wrapper hands out exactly what the wrapped context gives.
Result<std::unique_ptr<Registry>> MachineContextWrapper::open_registry() const { return target_.open_registry(); }
Result<std::unique_ptr<Spooler>> MachineContextWrapper::open_spooler() const { return target_.open_spooler(); }
std::string MachineContextWrapper::profile_path(const std::string& name) const { return target_.profile_path(name); }

// The directory comes from ZENTARI_MACHINE or the system default, and its folders are prepared. A
// failure status is passed back; on success the Machine itself serves as the context.
Result<std::unique_ptr<MachineContext>> MachineContext::for_this_process() {
  Result<Machine> machine = Machine::from_environment();
  if (!machine) return machine.status();
  return std::unique_ptr<MachineContext>(std::make_unique<Machine>(std::move(*machine)));
}

}  // namespace platform
