/*
 * Builds a throwaway machine under a temporary directory for each test and flattens its whole
 * registry into one sorted map of text entries. snapshot walks every value and sub-key of four
 * root keys through snapshot_key, so that snapshots taken before and after an installation can be
 * passed to difference, which lists each added, removed or changed entry. Paths and value names
 * are lower-cased by folded before they become map keys, so entries that differ only in ASCII case
 * land on one key.
 */
#pragma once
// A temporary emulated machine for the installer's tests, and a whole-registry snapshot so a test
// can compare everything an installation left behind, the service table included.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "test_registry.h"

namespace install::testing_support {

// "hklm\path" -> "<key>" for every key, "hklm\path|name" -> "sz:text" / "dword:N" / ...; names are
// folded to lower case, as the registry compares them.
using RegistrySnapshot = std::map<std::string, std::string>;

// Only ASCII A to Z are lowered; every other byte, including those of non-ASCII text, passes
// through unchanged.
inline std::string folded(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// The snapshot's name of a key ("HKLM", "Software\\Velmora") or of one of its values.
inline std::string key_entry(const std::string& root, const std::string& path) { return folded(root + "\\" + path); }
inline std::string value_entry(const std::string& root, const std::string& path, const std::string& name) {
  return folded(root + "\\" + path + "|" + name);
}

inline void snapshot_key(platform::Registry& registry, platform::RootKey root, const std::string& path,
                         RegistrySnapshot& out) {
  const std::string prefix = folded(platform::root_key_name(root) + "\\" + path);
  // A root itself gets no "<key>" entry, because snapshot starts each root with an empty path;
  // only its values and sub-keys appear.
  if (!path.empty()) out[prefix] = "<key>";
  for (const std::string& name : machine_test::listed(registry.value_names(root, path))) {
    auto value = registry.get_value(root, path, name);
    if (!value) continue;
    std::string text;
    if (value->type == platform::ValueType::String) {
      text = "sz:" + value->as_string();
    } else if (value->type == platform::ValueType::Dword && value->as_dword()) {
      text = "dword:" + std::to_string(*value->as_dword());
    } else if (static_cast<std::uint32_t>(value->type) == 2) {
      text = "expand:" + value->as_string();
    } else if (static_cast<std::uint32_t>(value->type) == 7) {
      text = "multi:" + value->data;
      // Multi-string data keeps its NUL separators until here, so "a\0b\0\0" becomes "multi:a|b||"
      // and the entry stays printable.
      for (char& c : text) c = (c == '\0') ? '|' : c;
    } else {
      // Any other type keeps only its type number and byte count, e.g. "type3:16", so a change of
      // content that keeps the same length is not seen.
      text = "type" + std::to_string(static_cast<std::uint32_t>(value->type)) + ":" + std::to_string(value->data.size());
    }
    out[prefix + "|" + folded(name)] = text;
  }
  for (const std::string& sub : machine_test::listed(registry.sub_keys(root, path))) {
    // Children of a root start without a leading separator: the root's child "Software" gets path
    // "Software", and its child "X" gets "Software\X".
    snapshot_key(registry, root, path.empty() ? sub : path + "\\" + sub, out);
  }
}

inline RegistrySnapshot snapshot(platform::Registry& registry) {
  RegistrySnapshot out;
  for (auto root : {platform::RootKey::LocalMachine, platform::RootKey::ClassesRoot, platform::RootKey::CurrentUser,
                    platform::RootKey::Users}) {
    snapshot_key(registry, root, "", out);
  }
  return out;
}

// Entries that differ between two snapshots, for a readable failure: "+key=value", "-key=value".
inline std::string difference(const RegistrySnapshot& before, const RegistrySnapshot& after) {
  std::string text;
  for (const auto& [key, value] : after) {
    auto it = before.find(key);
    // A changed value shows up twice, as "+key=new" here and "-key=old" in the loop below; an
    // entry present on only one side shows up once.
    if (it == before.end() || it->second != value) text += "+" + key + "=" + value + "\n";
  }
  for (const auto& [key, value] : before) {
    auto it = after.find(key);
    if (it == after.end() || it->second != value) text += "-" + key + "=" + value + "\n";
  }
  return text;
}

class MachineTest : public ::testing::Test {
 protected:
  // Members are built in declaration order (temp_, machine_, registry_owner_, registry_), so the
  // machine is created inside the temporary directory and registry_ binds only after its owner
  // exists.
  MachineTest()
      : temp_("install-test"),
        machine_(*platform::Machine::open(platform::fs::join(temp_.path(), "machine"))),
        registry_owner_(platform::registry_or_unavailable(machine_.open_registry())),
        registry_(*registry_owner_) {
    const platform::Status initialised = platform::initialise_machine(machine_);
    // A failed initialisation is recorded rather than ending construction, so fixtures and tests
    // can check initialise_ok_.
    initialise_ok_ = initialised.ok();
    EXPECT_TRUE(initialise_ok_) << initialised.message();
  }

  const std::string& root() const { return temp_.path(); }

  platform::fs::TempDirectory temp_;
  platform::Machine machine_;
  std::unique_ptr<platform::Registry> registry_owner_;
  platform::Registry& registry_;
  bool initialise_ok_ = false;
};

}  // namespace install::testing_support
