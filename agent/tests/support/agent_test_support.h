/*
 * Two RAII guards put back process-wide state when a scope ends: one the current directory, the
 * other a single environment variable, which can be set or removed. Copying is deleted so the
 * restore runs exactly once.
 */
#pragma once
// Small helpers the agent's tests share: a current-directory guard and an environment variable
// set for one test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/fs.h"

namespace agent_test {

class CurrentDirectoryGuard {
 public:
  // The previous directory is captured before the change. A failed change only marks the test as
  // failed, and the destructor still switches back.
  explicit CurrentDirectoryGuard(const std::string& folder) : previous_(platform::fs::current_directory()) {
    EXPECT_TRUE(platform::fs::set_current_directory(folder));
  }
  ~CurrentDirectoryGuard() { platform::fs::set_current_directory(previous_); }
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

 private:
  std::string previous_;
};

class EnvironmentGuard {
 public:
  EnvironmentGuard(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    // An unset variable leaves previous_ empty, so the destructor removes the variable rather than
    // setting it to an empty value.
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ~EnvironmentGuard() {
    if (previous_) {
      ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace agent_test
