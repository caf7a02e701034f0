#pragma once
// What kind of port a spooler port name names. The port check retries and the send path's status
// check depend on it.
#include <string>

namespace orvek {

// "LPT1:" to "LPT3:".
inline bool is_parallel_port(const std::string& name) {
  return name.size() == 5 && name.compare(0, 3, "LPT") == 0 && name[3] >= '1' && name[3] <= '3' && name[4] == ':';
}

// "USB" followed by three decimal digits ("USB001"; anything may follow).
inline bool is_usb_port(const std::string& name) {
  if (name.size() < 6 || name.compare(0, 3, "USB") != 0) return false;
  for (std::size_t i = 3; i < 6; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// The parallel-port status register bits the monitor looks at.
namespace lpt_status {
inline constexpr unsigned kNoError = 0x08;
inline constexpr unsigned kSelected = 0x10;
inline constexpr unsigned kPaperEnd = 0x20;
inline constexpr unsigned kMask = kNoError | kSelected | kPaperEnd;
inline constexpr unsigned kReady = kNoError | kSelected;
}  // namespace lpt_status

inline bool lpt_ready(unsigned status) { return (status & lpt_status::kMask) == lpt_status::kReady; }

}  // namespace orvek
