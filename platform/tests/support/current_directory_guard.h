#pragma once
// Changes the current directory for one test and restores it afterwards.
#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"

namespace platform_test {

class CurrentDirectoryGuard {
 public:
  explicit CurrentDirectoryGuard(const std::string& folder) : previous_(platform::fs::current_directory()) {
    EXPECT_TRUE(platform::fs::set_current_directory(folder));
  }
  ~CurrentDirectoryGuard() { platform::fs::set_current_directory(previous_); }
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

 private:
  std::string previous_;
};

}  // namespace platform_test
