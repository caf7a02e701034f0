// Host identity: the choice among the host's addresses and the MAC text are ours; the facts come
// from the platform. Where the system offers no adapter-status service, the hardware address of
// the first adapter that has one takes its place; the text form and the preference stay.
#include "agent/host_identity.h"

#include <cctype>
#include <cstdio>

#include "platform/host_network.h"

namespace ravlin {

bool GetHostName(std::string& out) {
  out.clear();
  const auto name = platform::net::host_name();
  if (!name || name->size() > kHostNameChars) return false;
  out = *name;
  return true;
}

std::string ChooseAddressFrom(const std::vector<std::string>& addresses, std::string_view reference) {
  std::string chosen;
  std::size_t best = 0;
  for (const std::string& address : addresses) {
    std::size_t common = 0;
    while (common < address.size() && common < reference.size() && address[common] == reference[common]) ++common;
    // ">=": among equal counts the later address wins.
    if (chosen.empty() || common >= best) {
      chosen = address;
      best = common;
    }
  }
  return chosen;
}

std::string ChooseAddress(const std::string& reference) {
  std::string name;
  if (!GetHostName(name)) return "";
  return ChooseAddressFrom(platform::net::resolve_ipv4(name), reference);
}

std::string FirstAddress() {
  std::string name;
  if (!GetHostName(name)) return "";
  const std::vector<std::string> addresses = platform::net::resolve_ipv4(name);
  return addresses.empty() ? std::string() : addresses.front();
}

std::string FormatMacAddress(const std::array<std::uint8_t, 6>& bytes) {
  char text[kMacTextChars + 1];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                bytes[5]);
  return text;
}

std::string GetMacAddress() {
  const auto adapters = platform::net::adapter_hardware_addresses();
  if (adapters.empty()) return "";
  return FormatMacAddress(adapters.front());
}

std::string ScanListingForMacAddress(std::string_view listing) {
  char work[kMacTextChars + 1] = {};
  std::size_t p = 0;
  for (const char c : listing) {
    if (p > kMacTextChars - 1) {
      // Seventeen characters collected, and one more character follows them.
      std::string text(work, kMacTextChars);
      for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return text;
    }
    if (c == '-') {
      // A separator belongs after every second digit: positions 2, 5, 8, ...
      if ((p + 1) % 3 == 0) {
        work[p++] = ':';
      } else {
        p = 0;
      }
    } else if (std::isxdigit(static_cast<unsigned char>(c))) {
      if ((p + 1) % 3 == 0) {
        // A third digit in a row: no group of two, so a run can only start here.
        work[0] = c;
        p = 1;
      } else {
        work[p++] = c;
      }
    } else {
      p = 0;
    }
  }
  return "";
}

namespace {

class SystemIdentity : public HostIdentity {
 public:
  bool HostName(std::string& out) const override { return GetHostName(out); }
  std::string Address(const std::string& reference) const override { return ChooseAddress(reference); }
  std::string MacAddress() const override { return GetMacAddress(); }
};

}  // namespace

const HostIdentity& SystemHostIdentity() {
  static const SystemIdentity identity;
  return identity;
}

}  // namespace ravlin
