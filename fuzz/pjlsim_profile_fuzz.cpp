// pjlsim's profile parser on any text: it parses or says why, and a parsed profile answers a
// query without failing. Seeds: the shipped profiles.
#include <algorithm>

#include "device.h"
#include "fuzz_check.h"
#include "profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto profile = pjlsim::parse_profile(text, "fuzz.profile", "fuzz", &error);
  if (!profile) {
    zentari_fuzz::require(!error.empty(), "a rejected profile says why");
    return 0;
  }
  profile->faults.padding_bytes = std::min<std::size_t>(profile->faults.padding_bytes, 4096);
  pjlsim::Device device(std::move(*profile));
  pjlsim::Session session(device);
  for (const char* command : {"@PJL INFO STATUS", "@PJL INFO ID", "@PJL INQUIRE PAPER", "@PJL INFO PAGES",
                              "@PJL USTATUS DEVICE=ON", "@PJL INFO USTATUS"}) {
    session.handle_command(command);
  }
  session.unsolicited_status(0);
  return 0;
}
