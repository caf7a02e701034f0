// Facts the programs report about the machine: computer name and OS version.
#include "platform/host.h"


#include <gtest/gtest.h>


#include "machine_test_support.h"
#include "test_registry.h"
#include "platform/limits.h"
#include "platform/registry.h"

namespace {

using platform::RootKey;

// Key the computer name is read from; the value is named ComputerName.
constexpr const char* kComputerNameKey = "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
// Key holding CurrentMajorVersionNumber and CurrentMinorVersionNumber as DWORDs and
// CurrentBuildNumber as a string.
constexpr const char* kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

class HostTest : public ::testing::Test {
 protected:
  // Each test creates the scratch machine's folder and opens a registry on it, so the values set
  // here are what computer_name and os_version read.
  void SetUp() override {
    ASSERT_TRUE(platform::fs::make_directories(scratch_.machine().directory()));
    registry_ = machine_test::open_test_registry(scratch_.machine());
    ASSERT_TRUE(registry_);
  }
  const platform::Machine& machine() const { return scratch_.machine(); }
  platform::Registry& registry() { return *registry_; }

  // scratch_ is declared before registry_, so it is constructed first and destroyed after the
  // registry.
  machine_test::ScratchMachine scratch_;
  std::unique_ptr<platform::Registry> registry_;
};

TEST_F(HostTest, ComputerNameComesFromTheRegistryElseTheHostName) {
  // With no value set, the host name in upper case is used.
  EXPECT_EQ(platform::computer_name(machine()), machine_test::upper_host_name());

  ASSERT_TRUE(registry().set_string(RootKey::LocalMachine, kComputerNameKey, "ComputerName", "PRINTROOM-7"));
  EXPECT_EQ(platform::computer_name(machine()), "PRINTROOM-7");

  // A 300-character name comes back cut to kMaxPathChars characters.
  ASSERT_TRUE(registry().set_string(RootKey::LocalMachine, kComputerNameKey, "ComputerName", std::string(300, 'N')));
  EXPECT_EQ(platform::computer_name(machine()), std::string(platform::kMaxPathChars, 'N'));

  ASSERT_TRUE(registry().set_string(RootKey::LocalMachine, kComputerNameKey, "ComputerName", ""));
  EXPECT_EQ(platform::computer_name(machine()), machine_test::upper_host_name()) << "an empty name is no name";
}

TEST_F(HostTest, WithoutAUsableRegistryTheFactsAreTheHostNameAndTheDefaults) {
  // A machine whose folder does not exist has no registry to read.
  EXPECT_EQ(platform::computer_name(platform::Machine(scratch_.folder() + "/no/such/machine")),
            machine_test::upper_host_name());

  // A registry that holds other facts but cannot be opened just now is not read.
  ASSERT_TRUE(registry().set_string(RootKey::LocalMachine, kComputerNameKey, "ComputerName", "PRINTROOM-7"));
  ASSERT_TRUE(registry().set_dword(RootKey::LocalMachine, kVersionKey, "CurrentMajorVersionNumber", 6));
  // locked refers to machine(), but its registry fails to open with Busy. The values seeded above
  // must be ignored, giving the host name and major version 10 instead of PRINTROOM-7 and 6.
  const machine_test::UnopenableRegistryContext locked(
      machine(), platform::Status::error(platform::Status::Code::Busy, "registry database: database is locked"));
  EXPECT_EQ(platform::computer_name(locked), machine_test::upper_host_name());
  EXPECT_EQ(platform::os_version(locked).major, 10u);
}

TEST_F(HostTest, OsVersionComesFromTheRegistryWithCurrentWindowsAsDefault) {
  // With none of the values present, the result is 10.0, build 19045.
  platform::OsVersion absent = platform::os_version(machine());
  EXPECT_EQ(absent.major, 10u);
  EXPECT_EQ(absent.minor, 0u);
  EXPECT_EQ(absent.build, 19045u);

  ASSERT_TRUE(registry().set_dword(RootKey::LocalMachine, kVersionKey, "CurrentMajorVersionNumber", 6));
  ASSERT_TRUE(registry().set_dword(RootKey::LocalMachine, kVersionKey, "CurrentMinorVersionNumber", 3));
  ASSERT_TRUE(registry().set_string(RootKey::LocalMachine, kVersionKey, "CurrentBuildNumber", "9600"));
  platform::OsVersion seeded = platform::os_version(machine());
  EXPECT_EQ(seeded.major, 6u);
  EXPECT_EQ(seeded.minor, 3u);
  EXPECT_EQ(seeded.build, 9600u);
}

TEST_F(HostTest, MalformedVersionValuesFallBackToTheDefaults) {
  // Each value is malformed in a different way: the major is a string instead of a DWORD, the
  // minor is one byte long instead of four, and the build has a trailing letter.
  ASSERT_TRUE(registry().set_string(RootKey::LocalMachine, kVersionKey, "CurrentMajorVersionNumber", "11"));
  platform::RegistryValue short_dword{platform::ValueType::Dword, std::string("\x05", 1)};
  ASSERT_TRUE(registry().set_value(RootKey::LocalMachine, kVersionKey, "CurrentMinorVersionNumber", short_dword));
  ASSERT_TRUE(registry().set_string(RootKey::LocalMachine, kVersionKey, "CurrentBuildNumber", "19045a"));
  platform::OsVersion version = platform::os_version(machine());
  EXPECT_EQ(version.major, 10u);
  EXPECT_EQ(version.minor, 0u);
  EXPECT_EQ(version.build, 19045u);
}

}  // namespace
