#pragma once
// The emulated machine: one directory that holds what a Windows PC keeps in its registry, service
// manager, spooler, named-object namespace and Windows folder.
//
//   <machine>/registry.db   the registry (SQLite)
//   <machine>/windows/      INI files named without a folder ("vmstatus.ini", "sundrel.ini")
//   <machine>/objects/      named objects (mutex lock files)
//   <machine>/spool/        ports, printers and job queues
//
// The directory is $ZENTARI_MACHINE; without it, /var/lib/zentari when that is writable, else
// $XDG_STATE_HOME/zentari (default ~/.local/state/zentari).
#include <memory>
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/machine_context.h"
#include "platform/status.h"

namespace platform {

// The emulated machine is one MachineContext: its registry and spooler live in its directory.
class ZENTARI_PLATFORM_API Machine final : public MachineContext {
 public:
  explicit Machine(std::string directory);

  // The machine of this process (see above). Creates the directory and its sub-folders when
  // missing; the failure says which folder could not be made and why.
  static Result<Machine> from_environment();
  // The machine in `directory` (made absolute), creating the directory and its sub-folders when
  // missing.
  static Result<Machine> open(const std::string& directory);
  // The directory from_environment() would use, without touching the disk.
  static std::string default_directory();

  const std::string& directory() const { return directory_; }
  std::string registry_path() const;
  std::string windows_directory() const;
  std::string objects_directory() const;
  std::string spool_directory() const;

  std::string profile_path(const std::string& name) const override;

  Result<std::unique_ptr<Registry>> open_registry() const override;
  Result<std::unique_ptr<Spooler>> open_spooler() const override;

 private:
  std::string directory_;
};

// Creates the machine's folders and seeds the system values the programs read: the program-files
// folder, the OS version, the code pages and the computer name. Values already present are kept.
// Fails when the directory cannot be prepared or the registry cannot be written.
ZENTARI_PLATFORM_API Status initialise_machine(const Machine& machine);

}  // namespace platform
