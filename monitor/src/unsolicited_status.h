#pragma once
// After the printer passes (which switch unsolicited device status off), switch it back on for the
// printers that the maker's status monitor watches: the key names of section "VMPJP04A" of
// "vmstatus.ini" in the Windows folder.
#include <cstddef>
#include <string>

namespace platform {
class MachineContext;
class Spooler;
}  // namespace platform

namespace orvek {

// The status monitor's names are read through one buffer of this many bytes.
inline constexpr std::size_t kStatusMonitorNamesBufferSize = 4160;

void restore_unsolicited_status(const platform::MachineContext& machine, platform::Spooler& spooler);

}  // namespace orvek
