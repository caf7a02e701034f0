#pragma once
// A private emulated machine for one test, with its spooler.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/spooler.h"

namespace orvek::test_support {

struct TempMachine {
  platform::fs::TempDirectory directory{"orvek-test"};
  platform::Machine machine{directory.path()};
  std::unique_ptr<platform::Spooler> spooler;

  TempMachine() {
    const platform::Status status = platform::initialise_machine(machine);
    EXPECT_TRUE(status.ok()) << status.message();
    spooler = *machine.open_spooler();
  }
};

}  // namespace orvek::test_support
