#pragma once
// One entry of the monitor's port table: a spooler port, the printer chosen for it, what the last
// port check found, and the port-library handle of the printer pass.
#include <array>
#include <cstdint>
#include <string>

#include "portlib/port_library_abi.h"

namespace orvek {

// Port flags: the result of the last port check, reported by "*PORTENUM".
namespace port_flag {
inline constexpr std::uint32_t kAvailable = 0x00000001;
inline constexpr std::uint32_t kNotLocal = 0x00000100;
inline constexpr std::uint32_t kLptBusy = 0x00001000;
inline constexpr std::uint32_t kLptFault = 0x00002000;
inline constexpr std::uint32_t kLptPaperError = 0x00004000;
inline constexpr std::uint32_t kLptNotSelected = 0x00008000;
inline constexpr std::uint32_t kNotResponse = 0x00010000;
inline constexpr std::uint32_t kInUse = 0x00100000;
inline constexpr std::uint32_t kJobExists = 0x00200000;
inline constexpr std::uint32_t kPaused = 0x00400000;
inline constexpr std::uint32_t kOffline = 0x00800000;
}  // namespace port_flag

// The device ID buffer as the port library fills it: a 2-byte length prefix, then the text.
inline constexpr std::size_t kDeviceIdBufferSize = 512;
inline constexpr std::size_t kDeviceIdPrefixSize = 2;
inline constexpr std::uint32_t kNoPrinterStatus = 0xFFFFFFFF;

struct PortRecord {
  std::string port_name;     // at most 259 characters
  std::string printer_name;  // empty when no printer uses the port
  std::array<unsigned char, kDeviceIdBufferSize> device_id_buffer{};
  std::string device_id;     // the IEEE 1284 device ID text, as terminated after the delivered length
  std::string model;         // from the device ID's MDL/MODEL key
  std::uint32_t spooler_status = kNoPrinterStatus;
  std::uint32_t port_flags = 0;
  VmPortHandle port_handle = 0;  // 0 and -1 both mean "no handle"

  bool has_handle() const { return port_handle != 0 && port_handle != -1; }
};

}  // namespace orvek
