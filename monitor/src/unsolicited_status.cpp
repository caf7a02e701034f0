#include "unsolicited_status.h"

#include "platform/ini.h"
#include "platform/machine_context.h"
#include "platform/pjl.h"
#include "platform/spooler.h"

namespace orvek {
namespace {

// The three USTATUS switches and the zero byte that ends them (the literal's terminator): 77
// bytes in one RAW job.
constexpr char kUnsolicitedOnJobText[] =
    ZENTARI_PJL_UEL "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS PAGE=ON\r\n@PJL USTATUS JOB=ON\r\n";
static_assert(sizeof kUnsolicitedOnJobText == 77);

const std::string& unsolicited_on_job() {
  static const std::string job(kUnsolicitedOnJobText, sizeof kUnsolicitedOnJobText);
  return job;
}

}  // namespace

void restore_unsolicited_status(const platform::MachineContext& machine, platform::Spooler& spooler) {
  const std::string settings = machine.profile_path("vmstatus.ini");
  std::size_t used = 0;
  for (const std::string& name : platform::ini::key_names(settings, "VMPJP04A")) {
    // The names share one buffer: zero-separated, ended by an empty name.
    used += name.size() + 1;
    if (used + 1 > kStatusMonitorNamesBufferSize) break;
    auto printer = spooler.open_printer(name);
    if (!printer) continue;
    if (!(*printer)->start_document("", "RAW")) continue;
    const std::string& job = unsolicited_on_job();
    (*printer)->write(job.data(), static_cast<std::uint32_t>(job.size()));
    (*printer)->end_document();
  }
}

}  // namespace orvek
