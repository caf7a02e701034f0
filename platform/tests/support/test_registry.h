#pragma once
// Reaching a machine's registry from a test: a registry that cannot be opened, or a list that
// cannot be read, fails the test with the reason instead of leaving a null to trip over later.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/machine_context.h"
#include "platform/registry.h"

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

}  // namespace machine_test
