#pragma once
// What the programs need from the machine they run on, behind one interface: its registry, its
// spooler, and the place of INI files named without a folder. The emulated machine
// (platform/machine.h) is one implementation and runs on every system, so tests stay sealed in a
// throw-away machine; a Windows build can offer the system's own registry and spooler as another.
//
// Code that only reads or writes the registry or the spooler takes a `const MachineContext&`;
// MachineContextWrapper forwards every call to another context, so a test can replace one part
// (a registry that refuses writes, a spooler that has vanished) and keep the rest.
#include <memory>
#include <string>

#include "platform/export.h"
#include "platform/status.h"

namespace platform {

class Registry;
class Spooler;

class ZENTARI_PLATFORM_API MachineContext {
 public:
  virtual ~MachineContext() = default;

  // A connection to the machine's registry; the failure says why it cannot be opened.
  virtual Result<std::unique_ptr<Registry>> open_registry() const = 0;
  // The machine's spooler (its ports, printers and job queues).
  virtual Result<std::unique_ptr<Spooler>> open_spooler() const = 0;
  // Where an INI file lives: a name without a folder is placed in the Windows folder, as the
  // private-profile functions place it; a name with a folder part is returned as given.
  virtual std::string profile_path(const std::string& name) const = 0;

  // The machine this process runs on. This build offers the emulated machine the environment
  // names (Machine::from_environment); a Windows build can return the system itself.
  static Result<std::unique_ptr<MachineContext>> for_this_process();
};

// Forwards every call to `target`, which must outlive the wrapper. Derive from it and override
// the one call a test wants to change.
class ZENTARI_PLATFORM_API MachineContextWrapper : public MachineContext {
 public:
  explicit MachineContextWrapper(const MachineContext& target) : target_(target) {}

  Result<std::unique_ptr<Registry>> open_registry() const override;
  Result<std::unique_ptr<Spooler>> open_spooler() const override;
  std::string profile_path(const std::string& name) const override;

  const MachineContext& target() const { return target_; }

 private:
  const MachineContext& target_;
};

}  // namespace platform
