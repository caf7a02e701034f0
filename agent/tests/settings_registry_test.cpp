/*
 * Runs SettingsRegistry against a registry stored under a fresh temporary machine folder, so each
 * test starts with the settings key absent. Values go in through SettingsRegistry and are checked
 * through the raw platform registry, or the other way round. This pins down the stored form:
 * strings keep a terminator and numbers are 4-byte DWORDs. It also covers how reads behave on an
 * absent key or value, on a value of the wrong kind and on a buffer that is too small.
 */
#include "agent/settings_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/fs.h"
#include "platform/machine.h"

namespace ravlin {
namespace {

// Members are built in declaration order. The directory comes first because the registry is opened
// from its path, and settings_ comes last because it keeps a reference to *registry_.
class SettingsRegistryTest : public ::testing::Test {
 protected:
  platform::fs::TempDirectory dir_{"settings-registry"};
  std::unique_ptr<platform::Registry> registry_ =
      platform::registry_or_unavailable(platform::Machine(dir_.path()).open_registry());
  SettingsRegistry settings_{*registry_};

};

// A string read on an absent key fails and clears the target, and creating the key is a side
// effect of that read.
TEST_F(SettingsRegistryTest, ReadThatCreatesTheKeyYieldsFalse) {
  ASSERT_FALSE(registry_->key_exists(kSettingsRoot, kSettingsKeyPath));
  std::string text = "stale";
  EXPECT_FALSE(settings_.ReadString("Location", 256, text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(registry_->key_exists(kSettingsRoot, kSettingsKeyPath));

  // The key now exists; a value that some other program wrote meanwhile is found.
  ASSERT_TRUE(registry_->set_dword(kSettingsRoot, kSettingsKeyPath, "Port Number", 11562));
  std::uint32_t number = 0;
  // The key made by the failed read above now holds a value written directly through the registry,
  // and SettingsRegistry finds it.
  EXPECT_TRUE(settings_.ReadNumber("Port Number", number));
  EXPECT_EQ(number, 11562u);
}

// Unlike a failed string read, a failed number read leaves the target as it was, whether the key
// or only the value is missing.
TEST_F(SettingsRegistryTest, NumberReadOnAbsentKeyCreatesItAndLeavesTargetAlone) {
  std::uint32_t number = 7;
  EXPECT_FALSE(settings_.ReadNumber("Port Number", number));
  EXPECT_EQ(number, 7u);
  EXPECT_TRUE(registry_->key_exists(kSettingsRoot, kSettingsKeyPath));
  EXPECT_FALSE(settings_.ReadNumber("Port Number", number));  // key exists, value does not
  EXPECT_EQ(number, 7u);
}

// Value names match without regard to case: written as "Location", the value is found as
// "location" and as "LOCATION". The 9 characters of "2nd floor" are stored as 10 bytes, including
// a NUL. An empty string reads back as present and empty.
TEST_F(SettingsRegistryTest, StringsAreStoredWithTheirTerminator) {
  EXPECT_TRUE(settings_.WriteString("Location", "2nd floor"));
  const auto stored = registry_->get_value(kSettingsRoot, kSettingsKeyPath, "location");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, platform::ValueType::String);
  EXPECT_EQ(stored->data, std::string("2nd floor\0", 10));

  std::string text;
  EXPECT_TRUE(settings_.ReadString("LOCATION", 256, text));
  EXPECT_EQ(text, "2nd floor");
  EXPECT_TRUE(settings_.WriteString("Contact", ""));
  EXPECT_TRUE(settings_.ReadString("Contact", 256, text));
  EXPECT_EQ(text, "");
}

TEST_F(SettingsRegistryTest, StringLongerThanTheBufferReadsAsAbsent) {
  struct Case {
    std::size_t length;
    std::size_t buffer;
    bool fits;
  };
  // The buffer size counts the terminator, so a string of length L fits only when L + 1 <= buffer.
  // For example, 255 fits in 256 but 256 does not, and a buffer of 0 cannot hold even the empty
  // string. A failed read also clears the stale text.
  const Case cases[] = {{255, 256, true}, {256, 256, false}, {254, 255, true},
                        {255, 255, false}, {300, 256, false}, {0, 1, true}, {0, 0, false}};
  for (const Case& c : cases) {
    const std::string value(c.length, 'L');
    ASSERT_TRUE(settings_.WriteString("Location", value));
    std::string text = "stale";
    EXPECT_EQ(settings_.ReadString("Location", c.buffer, text), c.fits) << c.length << "/" << c.buffer;
    EXPECT_EQ(text, c.fits ? value : std::string()) << c.length << "/" << c.buffer;
  }
}

// Raw data of 4 bytes without a NUL still needs a buffer of 5, so the read allows room for a
// terminator the stored bytes do not have.
TEST_F(SettingsRegistryTest, StringWrittenWithoutTerminatorStillNeedsRoomForOne) {
  platform::RegistryValue bare;
  bare.data = std::string(4, 'x');
  ASSERT_TRUE(registry_->set_value(kSettingsRoot, kSettingsKeyPath, "Order", bare));
  std::string text;
  EXPECT_FALSE(settings_.ReadString("Order", 4, text));
  EXPECT_TRUE(settings_.ReadString("Order", 5, text));
  EXPECT_EQ(text, "xxxx");
}

// Numbers are stored as the DWORD type with 4 bytes of data, and the full unsigned 32-bit range
// round-trips, up to 0xFFFFFFFF.
TEST_F(SettingsRegistryTest, NumbersAreDwords) {
  EXPECT_TRUE(settings_.WriteNumber("Port Number", 8000));
  const auto stored = registry_->get_value(kSettingsRoot, kSettingsKeyPath, "Port Number");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, platform::ValueType::Dword);
  EXPECT_EQ(stored->data.size(), 4u);

  std::uint32_t number = 0;
  EXPECT_TRUE(settings_.ReadNumber("Port Number", number));
  EXPECT_EQ(number, 8000u);
  EXPECT_TRUE(settings_.WriteNumber("Port Number", 0xFFFFFFFFu));
  EXPECT_TRUE(settings_.ReadNumber("Port Number", number));
  EXPECT_EQ(number, 0xFFFFFFFFu);
}

// A value of the wrong kind reads as absent. A string read clears its target, while a number read
// keeps 5.
TEST_F(SettingsRegistryTest, ValueOfTheOtherKindReadsAsAbsent) {
  ASSERT_TRUE(settings_.WriteNumber("Port Number", 11562));
  ASSERT_TRUE(settings_.WriteString("Get Log", "OK"));
  std::string text = "stale";
  EXPECT_FALSE(settings_.ReadString("Port Number", 256, text));
  EXPECT_EQ(text, "");
  std::uint32_t number = 5;
  EXPECT_FALSE(settings_.ReadNumber("Get Log", number));
  EXPECT_EQ(number, 5u);
}

// Deleting a value leaves the key and its other values in place.
TEST_F(SettingsRegistryTest, DeleteRemovesOnlyThatValue) {
  ASSERT_TRUE(settings_.WriteString("Notification", "ON"));
  ASSERT_TRUE(settings_.WriteString("Location", "lab"));
  settings_.DeleteValue("Notification");
  std::string text;
  EXPECT_FALSE(settings_.ReadString("Notification", 256, text));
  EXPECT_TRUE(settings_.ReadString("Location", 256, text));
  EXPECT_EQ(text, "lab");
}

}  // namespace
}  // namespace ravlin
