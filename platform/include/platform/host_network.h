#pragma once
// The host's network identity as the socket library reports it: its host name, the IPv4 addresses
// a name resolves to, and the hardware addresses of its network adapters.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::net {

using HardwareAddress = std::array<std::uint8_t, 6>;

// The host name as the system reports it (not case-folded); nullopt when it cannot be had.
ZENTARI_PLATFORM_API std::optional<std::string> host_name();
// The IPv4 addresses `name` (a host name or dotted address) resolves to, in dotted form and in
// the resolver's order without repeats; empty when it does not resolve.
ZENTARI_PLATFORM_API std::vector<std::string> resolve_ipv4(const std::string& name);
// The hardware addresses of the adapters that have one (all-zero addresses, as loopback has, are
// left out), in the system's adapter order.
ZENTARI_PLATFORM_API std::vector<HardwareAddress> adapter_hardware_addresses();

}  // namespace platform::net
