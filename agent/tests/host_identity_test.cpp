/*
 * Checks the host-identity helpers that work on values passed in: choosing an address by how alike
 * it is to a reference, formatting six MAC bytes and finding a MAC in adapter-listing text. These
 * are driven by case tables with exact expected results. One last test runs the live queries on
 * this host and checks only the form of what they return, since the real name, adapters and
 * addresses vary from machine to machine.
 */
#include "agent/host_identity.h"

#include <gtest/gtest.h>

namespace ravlin {
namespace {

TEST(ChooseAddress, TakesTheAddressThatLooksMostLikeTheReference) {
  struct Case {
    std::vector<std::string> addresses;
    std::string reference;
    std::string chosen;
  } cases[] = {
      {{"10.0.0.5", "192.168.1.20"}, "192.168.1.7", "192.168.1.20"},
      {{"10.0.0.5", "192.168.1.20"}, "10.0.0.1", "10.0.0.5"},
      {{"192.168.1.20", "192.168.2.20"}, "192.168.1.7", "192.168.1.20"},  // 10 characters against 8
      {{"10.0.0.5", "10.0.0.6"}, "172.16.0.1", "10.0.0.6"},             // a tie: the last one
      {{"10.0.0.5", "192.168.1.20"}, "", "192.168.1.20"},               // no reference: the last one
      {{"127.0.1.1"}, "10.1.1.1", "127.0.1.1"},
      {{}, "10.1.1.1", ""},                                             // the name does not resolve
  };
  for (const Case& c : cases) {
    // The reference labels a failing case; the no-reference case prints as nothing.
    EXPECT_EQ(ChooseAddressFrom(c.addresses, c.reference), c.chosen) << c.reference;
  }
}

TEST(MacAddress, FormatsSixBytesAsLowerCaseText) {
  // Each byte becomes two lower-case hex digits, with colons between them: 6 × 2 + 5 = 17
  // characters.
  EXPECT_EQ(FormatMacAddress({0x00, 0x0C, 0x29, 0xAB, 0xCD, 0xEF}), "00:0c:29:ab:cd:ef");
}

// The cases fix the rule: a run of dash-separated two-digit groups counts only when something
// follows it. Only its first six groups are taken, and they are rewritten with colons in lower
// case. Fewer than six groups, or digits without separators, give an empty result.
TEST(MacAddress, ListingScanFindsTheFirstRunOfSixGroups) {
  struct Case {
    const char* name;
    std::string listing;
    std::string mac;
  } cases[] = {
      {"physical address line", "   Physical Address. . . . . . . . . : 00-1A-2B-3C-4D-5E\r\n", "00:1a:2b:3c:4d:5e"},
      {"first adapter wins",
       "Description: A\n Physical Address: 00-11-22-33-44-55\nPhysical Address: 66-77-88-99-AA-BB\n",
       "00:11:22:33:44:55"},
      {"run at the very end of the listing", "Physical Address: 00-1A-2B-3C-4D-5E", ""},
      {"five groups only", "Physical Address: 00-1A-2B-3C-4D\n", ""},
      {"longer run: its first six groups", "DUID: 00-01-00-01-2A-3B-4C-5D\n", "00:01:00:01:2a:3b"},
      {"seventeen digits without separators are no address", "Id: 0123456789abcdef0123\n", ""},
      {"no run at all", "Windows IP Configuration\n\n   Host Name . . : pc\n", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanListingForMacAddress(c.listing), c.mac) << c.name;
  }
}

// The host name must resolve and be non-empty, but an empty MAC is accepted, so the test also
// passes on a host where no adapter address is found.
TEST(HostIdentityOfThisHost, NameIsThereAndMacTextHasItsForm) {
  std::string name;
  ASSERT_TRUE(GetHostName(name));
  EXPECT_FALSE(name.empty());
  const std::string mac = GetMacAddress();
  if (!mac.empty()) {
    ASSERT_EQ(mac.size(), kMacTextChars);
    // Every third character from index 2 must be a colon; for the 17-character form this checks
    // indexes 2, 5, 8, 11 and 14.
    for (std::size_t i = 2; i < mac.size(); i += 3) EXPECT_EQ(mac[i], ':');
  }
  const std::string address = ChooseAddress("127.0.0.1");
  // The chosen address may be empty but never longer than dotted-quad text.
  EXPECT_LE(address.size(), kDottedAddressChars);
}

}  // namespace
}  // namespace ravlin
