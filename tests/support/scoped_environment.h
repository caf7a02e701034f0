#pragma once
// What a test changes in its own process for a while and must give back: an environment
// variable and the current directory. Every room's tests use these, so the programs they start
// and the code they call see the change, and the next test sees none of it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/environment.h"
#include "platform/fs.h"

namespace zentari_test {

// Sets (or, given nullopt, removes) one environment variable and restores the previous state.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), previous_(platform::environment_variable(name_)) {
    const platform::Status set = platform::set_environment_variable(name_, value);
    EXPECT_TRUE(set.ok()) << set.message();
  }
  ~ScopedEnvironmentVariable() { platform::set_environment_variable(name_, previous_); }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Changes the current directory and changes it back.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& folder) : previous_(platform::fs::current_directory()) {
    EXPECT_TRUE(platform::fs::set_current_directory(folder)) << folder;
  }
  ~ScopedCurrentDirectory() { platform::fs::set_current_directory(previous_); }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::string previous_;
};

}  // namespace zentari_test
