#pragma once
// The emulated machine's spooler over the files in its spool folder (spool_store.h). Internal to
// the platform library: programs reach it through MachineContext::open_spooler().
#include <memory>
#include <string>

#include "platform/spooler.h"

namespace platform {

std::unique_ptr<Spooler> make_emulated_spooler(std::string spool_directory);

}  // namespace platform
