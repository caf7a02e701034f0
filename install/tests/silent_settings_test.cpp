// What a silent install's options leave in the settings key, compared whole.
#include <gtest/gtest.h>

#include "install_names.h"
#include "installer_context.h"
#include "silent_options.h"
#include "silent_settings.h"
#include "support/machine_fixture.h"

namespace install {
namespace {

using testing_support::difference;
using testing_support::RegistrySnapshot;
using testing_support::snapshot;

using testing_support::key_entry;
using testing_support::value_entry;

// Runs apply_silent_settings on a fresh machine registry, feeding it the options from
// parse_silent_options through a RegistryAccess, and compares the whole registry with the earlier
// snapshot plus the expected additions. with_key adds the chain of key entries the settings key
// needs. Further tests apply "-d" over earlier settings and use a RegistryAccess subclass that
// refuses one value name, which shows where a failed write stops the run.
struct SettingsCase {
  const char* name;
  std::string options;
  RegistrySnapshot added;  // what the run adds to a fresh machine's registry
  // Expected to be true only for the "-d" row.
  bool settings_only = false;
};

// The settings key and the keys written out above it are added as "<key>" entries, since a fresh
// registry may lack them and the snapshot lists keys as well as values.
RegistrySnapshot with_key(RegistrySnapshot values) {
  values[key_entry("HKLM", "Software")] = "<key>";
  values[key_entry("HKLM", "Software\\Velmora")] = "<key>";
  values[key_entry("HKLM", "Software\\Velmora\\Zentari")] = "<key>";
  values[key_entry("HKLM", kSettingsKey)] = "<key>";
  return values;
}

class SilentSettings : public testing_support::MachineTest,
                       public testing::WithParamInterface<SettingsCase> {};

TEST_P(SilentSettings, WritesExactlyTheseValues) {
  RegistryAccess access(registry_);
  RegistrySnapshot expected = snapshot(registry_);
  // An added entry replaces an earlier entry of the same name.
  for (const auto& [key, value] : with_key(GetParam().added)) expected[key] = value;

  const ParsedOptions parsed = parse_silent_options(GetParam().options);
  ASSERT_TRUE(parsed.ok);
  const SilentSettingsResult result = apply_silent_settings(access, parsed.options);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.settings_only, GetParam().settings_only);
  const RegistrySnapshot after = snapshot(registry_);
  EXPECT_EQ(after, expected) << difference(expected, after);
}

// The snapshot's name of a settings value.
std::string V(const char* name) { return value_entry("HKLM", kSettingsKey, name); }

// Every row except "-d" writes Default Value as 1, and a default with no option gives an empty
// string. "-p 70000" is out of range, so 11562 is written to both port values. The "-d" row writes
// no Default Value and reports settings_only.
INSTANTIATE_TEST_SUITE_P(
    Cases, SilentSettings,
    testing::Values(
        SettingsCase{"PortOutOfRange",
                     "-p 70000",
                     {{V("Port Number"), "dword:11562"}, {V("Default Port Number"), "dword:11562"},
                      {V("Default Value"), "dword:1"}, {V("Default Server IP Address"), "sz:"},
                      {V("Default Location"), "sz:"}, {V("Default Contact"), "sz:"}}},
        SettingsCase{"QuotedLocationThenPlainContact",
                     "-l \"Hall -B 3\" -c Ann",
                     {{V("Location"), "sz:Hall -B 3"}, {V("Default Location"), "sz:Hall -B 3"},
                      {V("Contact"), "sz:Ann"}, {V("Default Contact"), "sz:Ann"}, {V("Default Value"), "dword:1"},
                      {V("Default Server IP Address"), "sz:"}, {V("Default Port Number"), "dword:11562"}}},
        SettingsCase{"PortThenFullControlAtTheEnd",
                     "-p 80 -n",
                     {{V("Port Number"), "dword:80"}, {V("Default Port Number"), "dword:80"},
                      {V("Default Value"), "dword:1"}, {V("Full Control"), "sz:ON"},
                      {V("Default Server IP Address"), "sz:"}, {V("Default Location"), "sz:"},
                      {V("Default Contact"), "sz:"}}},
        SettingsCase{"ServerAndNoFullControl",
                     "-a 10.1.2.3 -m",
                     {{V("Server IP Address"), "sz:10.1.2.3"}, {V("Default Server IP Address"), "sz:10.1.2.3"},
                      {V("Default Value"), "dword:1"}, {V("Full Control"), "sz:OFF"},
                      {V("Default Location"), "sz:"}, {V("Default Contact"), "sz:"},
                      {V("Default Port Number"), "dword:11562"}}},
        SettingsCase{"ResetAlone",
                     "-d",
                     {{V("Port Number"), "dword:11562"}, {V("Default Port Number"), "dword:11562"},
                      {V("Default Server IP Address"), "sz:"}, {V("Default Location"), "sz:"},
                      {V("Default Contact"), "sz:"}},
                     true}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });


using SilentSettingsOverEarlierOnes = testing_support::MachineTest;

// The first run writes every setting, including Full Control ON. Then "-d" must erase the four
// values listed below and reset the port and defaults. Full Control and the separately written
// "Get Log" must be left as they were.
TEST_F(SilentSettingsOverEarlierOnes, ResetRemovesTheEarlierSettingsAndKeepsTheRest) {
  RegistryAccess access(registry_);
  ASSERT_TRUE(apply_silent_settings(access, parse_silent_options("-a srv -p 9000 -l Lab -c Ann -n").options).ok);
  // This value is written outside the options, to show that "-d" leaves values it does not own.
  access.set_string(platform::RootKey::LocalMachine, kSettingsKey, "Get Log", "OK");
  RegistrySnapshot expected = snapshot(registry_);
  // Erasing from the snapshot taken after the first run leaves exactly what "-d" should keep.
  for (const char* name : {"Server IP Address", "Location", "Contact", "Default Value"}) expected.erase(V(name));
  expected[V("Port Number")] = "dword:11562";
  expected[V("Default Port Number")] = "dword:11562";
  expected[V("Default Server IP Address")] = "sz:";
  expected[V("Default Location")] = "sz:";
  expected[V("Default Contact")] = "sz:";

  const SilentSettingsResult result = apply_silent_settings(access, parse_silent_options("-d").options);
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.settings_only);
  const RegistrySnapshot after = snapshot(registry_);
  EXPECT_EQ(after, expected) << difference(expected, after);
}

// A registry that refuses one value: the run stops there and reports it.
class RefusingRegistry : public RegistryAccess {
 public:
  RefusingRegistry(platform::Registry& registry, std::string refused) : RegistryAccess(registry), refused_(refused) {}
  bool set_value(platform::RootKey root, const std::string& path, const std::string& name,
                 const platform::RegistryValue& value) override {
    // Only the refused name fails; every other write goes through to the base class.
    if (name == refused_) return false;
    return RegistryAccess::set_value(root, path, name, value);
  }

 private:
  std::string refused_;
};

TEST_F(SilentSettingsOverEarlierOnes, AFailedWriteEndsTheRun) {
  RefusingRegistry access(registry_, "Default Location");
  const SilentSettingsResult result =
      apply_silent_settings(access, parse_silent_options("-l Lab -c Ann").options);
  EXPECT_FALSE(result.ok);
  // Contact is missing, so the run stopped at the refused Default Location before it reached
  // Contact, which shows that this value is written after Default Location.
  EXPECT_EQ(registry_.get_value(platform::RootKey::LocalMachine, kSettingsKey, "Contact").status().code(),
            platform::Status::Code::NotFound);
}

}  // namespace
}  // namespace install
