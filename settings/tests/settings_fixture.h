/*
 * Gives each test its own folder, registry and settings files, with doubles in place of the
 * service, named-object and program-start calls; gtest builds a fresh fixture for every test, so
 * nothing carries between tests. Members are initialised in declaration order, and that order
 * matters: the registry is opened from a machine rooted in dir_, settings_ wraps *registry_, and
 * mailer_ takes mailer_path_, so each must stay below what it uses. The helpers read and write the
 * same files and registry key as the code under test, so tests can arrange input and inspect
 * output directly.
 */
#pragma once
// A private machine for one settings test: a registry, the mailer settings file and the rules file
// in a temporary folder, and doubles for the service manager, named objects and program starts.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "agent/settings_registry.h"
#include "common/mailer_ini.h"
#include "machine_seams.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/machine.h"
#include "platform/registry.h"

namespace zencfg::test_support {

// Built from the ZENTARI_INSTALL_DIR macro, so mailer_ can encrypt and decrypt credentials with
// the built library.
inline const std::string kBuiltCryptoLibrary = std::string(ZENTARI_INSTALL_DIR) + "/RIRARER.dll";

class FakeServices : public ServiceControl {
 public:
  std::optional<ServiceState> state;  // nullopt: the service does not exist
  std::vector<std::string> calls;
  std::optional<ServiceState> query(const std::string&) override { return state; }
  // Records every call and succeeds only when a state is set, so with no service both start and
  // stop fail.
  bool start(const std::string& name) override {
    calls.push_back("start " + name);
    return state.has_value();
  }
  bool stop(const std::string& name) override {
    calls.push_back("stop " + name);
    return state.has_value();
  }
};

class FakeObjects : public NamedObjects {
 public:
  std::set<std::string> held;
  // exists and free_to_take are exact opposites over held: a name placed in held counts as present
  // and taken.
  bool exists(const std::string& name) override { return held.count(name) != 0; }
  bool free_to_take(const std::string& name) override { return held.count(name) == 0; }
};

class FakeStarter : public ProgramStarter {
 public:
  std::vector<std::string> started;
  // Never fails; tests read started to see which command lines were launched.
  bool start(const std::string& command_line) override {
    started.push_back(command_line);
    return true;
  }
};

class SettingsFixture : public ::testing::Test {
 protected:
  platform::fs::TempDirectory dir_{"zencfg-test"};
  std::unique_ptr<platform::Registry> registry_ =
      platform::registry_or_unavailable(platform::Machine(dir_.path()).open_registry());
  ravlin::SettingsRegistry settings_{*registry_};
  std::string mailer_path_ = platform::fs::join(dir_.path(), "Dovrin.ini");
  std::string rules_path_ = platform::fs::join(dir_.path(), "kalvi.ini");
  zentari::CMailerIni mailer_{mailer_path_, kBuiltCryptoLibrary};
  FakeServices services_;
  FakeObjects objects_;
  FakeStarter starter_;

  std::optional<std::string> file_value(const std::string& section, const std::string& key) const {
    std::string out;
    // This default comes back when the key is missing, and the check below treats that as absence,
    // so a key stored empty yields "" rather than nullopt.
    const std::string absent = "\x01" "absent";
    platform::ini::read_string(mailer_path_, section, key, absent, out);
    if (out == absent) return std::nullopt;
    return out;
  }
  void set_file_value(const std::string& section, const std::string& key, const std::string& value) const {
    ASSERT_TRUE(platform::ini::write_string(mailer_path_, section, key, value));
  }
  platform::Result<platform::RegistryValue> reg(const std::string& name) {
    return registry_->get_value(ravlin::kSettingsRoot, ravlin::kSettingsKeyPath, name);
  }
  void set_reg_string(const std::string& name, const std::string& text) {
    ASSERT_TRUE(registry_->set_string(ravlin::kSettingsRoot, ravlin::kSettingsKeyPath, name, text));
  }
  void set_reg_number(const std::string& name, std::uint32_t number) {
    ASSERT_TRUE(registry_->set_dword(ravlin::kSettingsRoot, ravlin::kSettingsKeyPath, name, number));
  }
  // A missing file and an empty file both give "".
  std::string file_bytes(const std::string& path) const { return platform::fs::read_file(path).value_or(""); }
};

}  // namespace zencfg::test_support
