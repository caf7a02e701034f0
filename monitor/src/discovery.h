#pragma once
// Printer and port discovery: the port table built from the spooler (each port paired with the
// printer installed on it), the port check that decides whether a printer may be polled, and what
// the device ID tells (model, model word, PJL or not).
#include <cstdint>
#include <string>
#include <vector>

#include "filter_hooks.h"
#include "port_library.h"
#include "platform/spooler.h"
#include "port_record.h"

namespace platform {
class Clock;
class Spooler;
}  // namespace platform

namespace orvek {

// Printer status bits that make a printer a worse choice for its port.
inline constexpr std::uint32_t kPrinterChoiceMask =
    platform::printer_status::kPaused | platform::printer_status::kError |
    platform::printer_status::kPendingDeletion | platform::printer_status::kOffline |
    platform::printer_status::kBusy | platform::printer_status::kNotAvailable |
    platform::printer_status::kUserIntervention;
static_assert(kPrinterChoiceMask == 0x101287);
// Job status bits of a job the spooler is done with.
inline constexpr std::uint32_t kJobDoneMask = platform::job_status::kDeleting | platform::job_status::kOffline |
                                              platform::job_status::kPrinted | platform::job_status::kComplete;
static_assert(kJobDoneMask == 0x10A4);
// Jobs looked at by the port check.
inline constexpr std::uint32_t kMaxJobsChecked = 32;

// Waits of the port check.
inline constexpr std::int64_t kUsbOpenRetryWaitMs = 100;
inline constexpr int kUsbOpenRetries = 1;
inline constexpr std::int64_t kLpt1OpenRetryWaitMs = 300;
inline constexpr int kLpt1OpenRetries = 8;
inline constexpr std::int64_t kLpt23OpenRetryWaitMs = 100;
inline constexpr int kLpt23OpenRetries = 2;
inline constexpr std::int64_t kDeviceIdSecondTryWaitMs = 1000;
inline constexpr std::int64_t kDeviceIdThirdTryWaitMs = 7000;
inline constexpr std::int64_t kLptStatusWaitMs = 1000;
inline constexpr int kLptStatusRereads = 5;

class Discovery {
 public:
  Discovery(PortLibrary& library, platform::Spooler& spooler, platform::Clock& clock, FilterHooks& filter);

  // One record per spooler port, in the spooler's order, each with its chosen printer and that
  // printer's status word. Empty when the spooler reports no port or a call fails.
  std::vector<PortRecord> build_port_table();
  // Why the last port table is empty when the spooler failed; empty when it answered.
  const std::string& spooler_failure() const { return spooler_failure_; }

  // Checks one port: opens it through the port library, reads the device ID, the parallel status
  // and the spooler's view of the printer. Updates the flags, device ID and model; true when the
  // printer may be polled. A record without a printer is not usable and keeps its flags.
  bool check_port(PortRecord& record);

 private:
  VmPortHandle open_with_retries(PortRecord& record);
  // Reads the device ID (three tries); false when every try failed.
  bool read_device_id(PortRecord& record, VmPortHandle handle);
  // The parallel status after the device answered; false (and the flags set) when not ready.
  bool parallel_status_ready(PortRecord& record, VmPortHandle handle);
  // The spooler's jobs and status for the printer; false when they make the port unusable.
  bool spooler_allows(PortRecord& record);

  PortLibrary& library_;
  platform::Spooler& spooler_;
  platform::Clock& clock_;
  FilterHooks& filter_;
  std::string spooler_failure_;
};

// The index of the printer chosen for `port_name` among printers with these ports and status words
// (-1 when none is installed on it). Port names compare without regard to case.
struct PrinterCandidate {
  std::string port;
  std::uint32_t status = 0;
};
int choose_printer(const std::string& port_name, const std::vector<PrinterCandidate>& printers);

// The model from the device ID text: the value of ";MDL:" (or its other spellings), empty when
// the ID has none.
std::string model_from_device_id(const std::string& device_id);
// The word for "PRINTERNAME": the text after the first "MDL:" up to ";" or a blank, else "Printer".
std::string model_word(const std::string& device_id);
// True when the device ID text says the printer speaks PJL.
bool pjl_capable(const std::string& device_id);
inline std::string model_word(const PortRecord& record) { return model_word(record.device_id); }
inline bool pjl_capable(const PortRecord& record) { return pjl_capable(record.device_id); }
// The port-flag names of a port line, each followed by one blank.
std::string port_flag_names(std::uint32_t flags);

}  // namespace orvek
