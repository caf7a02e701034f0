// Host name, name resolution and adapter hardware addresses through the C library.
#include "platform/host_network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

namespace platform::net {

// Reads into a buffer one byte larger than the name limit but passes one byte less than its size,
// so the last byte always stays zero and find('\0') always finds an end. An empty name is treated
// the same as a failed call.
std::optional<std::string> host_name() {
  std::string buffer(HOST_NAME_MAX + 1, '\0');
  if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return std::nullopt;
  buffer.resize(buffer.find('\0'));
  if (buffer.empty()) return std::nullopt;
  return buffer;
}

// Gives each IPv4 address once, as dotted text, in the order the resolver lists them. Resolution
// failure gives an empty list. A name holding a zero byte is refused, because c_str() would cut it
// short at that byte.
std::vector<std::string> resolve_ipv4(const std::string& name) {
  std::vector<std::string> addresses;
  if (name.empty() || name.find('\0') != std::string::npos) return addresses;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Asking for one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return addresses;
  for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
    // The duplicate check runs on the text form, so two list entries for one address add only one
    // string.
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
  }
  ::freeaddrinfo(list);
  return addresses;
}

// Gives six-byte link-level addresses, skipping all-zero ones, ordered by interface index. If
// getifaddrs fails the list is empty. If an index appears twice, emplace keeps its first address.
std::vector<HardwareAddress> adapter_hardware_addresses() {
  std::vector<HardwareAddress> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  // The link-level entries, ordered by interface index: the order in which the system lists its
  // adapters.
  std::map<int, HardwareAddress> by_index;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen != 6) continue;
    HardwareAddress address{};
    std::memcpy(address.data(), link->sll_addr, address.size());
    if (std::all_of(address.begin(), address.end(), [](std::uint8_t b) { return b == 0; })) continue;
    by_index.emplace(link->sll_ifindex, address);
  }
  ::freeifaddrs(list);
  for (const auto& [index, address] : by_index) addresses.push_back(address);
  return addresses;
}

}  // namespace platform::net
