#pragma once
// How the agent names this PC to the management server, and how the mailer names it in its
// reports: the host name, the one IPv4 address that looks most like the asker's, and the MAC
// address of the first network adapter that has one, as "%02x:%02x:%02x:%02x:%02x:%02x".
//
//   std::string name;
//   if (ravlin::GetHostName(name)) { ... }
//   std::string address = ravlin::ChooseAddress("192.168.1.7");  // "" when the name does not resolve
//   std::string mac = ravlin::GetMacAddress();                    // "" when no adapter has one
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

// A host name holds at most this many characters.
inline constexpr std::size_t kHostNameChars = 254;
// A dotted IPv4 address holds at most this many characters.
inline constexpr std::size_t kDottedAddressChars = 15;
// The MAC text: six two-digit lower-case hexadecimal numbers joined by colons.
inline constexpr std::size_t kMacTextChars = 17;

// False when the system gives no host name (or one longer than kHostNameChars).
bool GetHostName(std::string& out);
// One address of this host, chosen against `reference` (ChooseAddressFrom); "" when the host
// name does not resolve.
std::string ChooseAddress(const std::string& reference);
// The first address the host name resolves to (the one the mailer's reports show), or "" when
// the host name does not resolve.
std::string FirstAddress();
// The first adapter's hardware address as MAC text, or "" when no adapter has one.
std::string GetMacAddress();

// The address choice itself: the address whose dotted text shares the longest leading run of
// characters with `reference`; among equals (and for an empty reference) the last one.
std::string ChooseAddressFrom(const std::vector<std::string>& addresses, std::string_view reference);
std::string FormatMacAddress(const std::array<std::uint8_t, 6>& bytes);
// The fallback scan over an address tool's listing: the first run of six two-digit hexadecimal
// groups joined by "-" that is followed by at least one more character, as lower-case MAC text;
// "" when there is none.
std::string ScanListingForMacAddress(std::string_view listing);

// The same operations behind an interface, so the agent's replies can be built against a
// controlled host in tests.
class HostIdentity {
 public:
  virtual ~HostIdentity() = default;
  virtual bool HostName(std::string& out) const = 0;
  virtual std::string Address(const std::string& reference) const = 0;
  virtual std::string MacAddress() const = 0;
};

// This host, through the functions above.
const HostIdentity& SystemHostIdentity();

}  // namespace ravlin
