#pragma once
// Reaching a machine's registry from a test: a registry that cannot be opened, or a list that
// cannot be read, fails the test with the reason instead of leaving a null to trip over later.
// And machine contexts whose registry fails, to show that a caller reports the failure instead
// of pretending success.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine_context.h"
#include "platform/registry.h"
#include "platform/status.h"

namespace machine_test {

inline std::unique_ptr<platform::Registry> open_test_registry(const platform::MachineContext& machine) {
  auto registry = machine.open_registry();
  EXPECT_TRUE(registry) << registry.status().message();
  return registry ? std::move(*registry) : nullptr;
}

// The names listed, or a failed expectation that says why there are none.
inline std::vector<std::string> listed(const platform::Result<std::vector<std::string>>& names) {
  EXPECT_TRUE(names) << names.status().message();
  return names ? *names : std::vector<std::string>();
}

// Reads through to another registry and refuses every change, as a registry the user may not
// write would.
class ReadOnlyRegistry final : public platform::Registry {
 public:
  explicit ReadOnlyRegistry(std::unique_ptr<platform::Registry> target) : target_(std::move(target)) {}

  platform::Status key_exists(platform::RootKey root, const std::string& path) override {
    return target_->key_exists(root, path);
  }
  platform::Result<bool> create_key(platform::RootKey, const std::string& path) override { return refused(path); }
  platform::Status delete_key(platform::RootKey, const std::string& path) override { return refused(path); }
  platform::Result<platform::RegistryValue> get_value(platform::RootKey root, const std::string& path,
                                                      const std::string& name) override {
    return target_->get_value(root, path, name);
  }
  platform::Status set_value(platform::RootKey, const std::string& path, const std::string&,
                             const platform::RegistryValue&) override {
    return refused(path);
  }
  platform::Status delete_value(platform::RootKey, const std::string& path, const std::string&) override {
    return refused(path);
  }
  platform::Result<std::vector<std::string>> sub_keys(platform::RootKey root, const std::string& path) override {
    return target_->sub_keys(root, path);
  }
  platform::Result<std::vector<std::string>> value_names(platform::RootKey root, const std::string& path) override {
    return target_->value_names(root, path);
  }

 private:
  static platform::Status refused(const std::string& path) {
    return platform::Status::error(platform::Status::Code::AccessDenied, "registry key " + path + " is read-only");
  }
  std::unique_ptr<platform::Registry> target_;
};

// A machine whose registry is read-only.
class ReadOnlyRegistryContext final : public platform::MachineContextWrapper {
 public:
  using MachineContextWrapper::MachineContextWrapper;
  platform::Result<std::unique_ptr<platform::Registry>> open_registry() const override {
    auto registry = target().open_registry();
    if (!registry) return registry.status();
    return std::unique_ptr<platform::Registry>(std::make_unique<ReadOnlyRegistry>(std::move(*registry)));
  }
};

// A machine whose registry cannot be opened; every open fails with `reason`.
class UnopenableRegistryContext final : public platform::MachineContextWrapper {
 public:
  UnopenableRegistryContext(const platform::MachineContext& target, platform::Status reason)
      : MachineContextWrapper(target), reason_(std::move(reason)) {}
  platform::Result<std::unique_ptr<platform::Registry>> open_registry() const override { return reason_; }

 private:
  platform::Status reason_;
};

}  // namespace machine_test
