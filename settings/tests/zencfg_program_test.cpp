// The installed program: one instance per machine, the installation folder made current and the
// old mail settings moved before the dialog opens. Runs on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/machine.h"
#include "platform/status.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace {

// Bound in milliseconds shared by both polling loops and the second instance's timeout; at 20 ms
// per poll a loop makes at most 1000 polls.
constexpr std::int64_t kProgramBoundMs = 20000;

// Each test gets a fresh temporary directory that holds both the simulated machine and the
// installation folder, so nothing carries over between tests.
class ZencfgProgram : public ::testing::Test {
 protected:
  platform::fs::TempDirectory dir_{"zencfg-program"};
  platform::Machine machine_{platform::fs::join(dir_.path(), "machine")};
  std::string install_ = platform::fs::join(dir_.path(), "Zentari");
  // Stays zero until the first instance has started, so TearDown terminates a process only when
  // one was actually started.
  int first_pid_ = 0;

  void SetUp() override {
    const platform::Status status = platform::initialise_machine(machine_);
    ASSERT_TRUE(status.ok()) << status.message();
    ASSERT_TRUE(platform::fs::make_directories(install_));
    // Set in the test's own environment before any program starts, so the programs started later
    // can find this machine and use the offscreen platform.
    platform::set_environment_variable("ZENTARI_MACHINE", machine_.directory());
    platform::set_environment_variable("QT_QPA_PLATFORM", "offscreen");
  }
  void TearDown() override {
    // The first instance keeps running with its dialog open, so it is ended here with a 5000 ms
    // bound, even when an assertion stopped the test early.
    if (first_pid_ != 0) platform::terminate_process(first_pid_, 5000, platform::system_clock());
    // Passing nullopt removes the variable instead of leaving it set for later tests.
    platform::set_environment_variable("ZENTARI_MACHINE", std::nullopt);
  }
  // The path is quoted so that it stays a single command word even if it contains spaces.
  std::string program() const { return "\"" + platform::fs::join(ZENTARI_INSTALL_DIR, "zencfg") + "\""; }
};

TEST_F(ZencfgProgram, SecondInstanceEndsAtOnceAndTheFirstWorksInTheInstallationFolder) {
  {
    // The block limits the registry owner's lifetime, so the registry is closed again before the
    // program starts and reads it.
    const auto registry_owner = platform::registry_or_unavailable(machine_.open_registry());
    platform::Registry& registry = *registry_owner;
    // Install Dir sends the program to the test's own installation folder; the SMTP value is the
    // old setting that the program is expected to move.
    ASSERT_TRUE(registry.set_string(platform::RootKey::LocalMachine, "Software\\Velmora\\Zentari\\Settings",
                                    "Install Dir", install_));
    ASSERT_TRUE(registry.set_string(platform::RootKey::LocalMachine, "Software\\Velmora\\Zentari\\Settings",
                                    "SMTP Server Address", "mail.example.com"));
  }
  // Default options do not wait, so this call returns while the first instance is still running.
  const auto first = platform::start_process(program(), {}, platform::system_clock());
  ASSERT_TRUE(first) << first.status().message();
  first_pid_ = first->pid;
  // The first instance holds its mutex once it runs; wait for it within a bound.
  for (int waited = 0; waited < kProgramBoundMs && !platform::NamedMutex::exists(machine_, "Zentari"); waited += 20) {
    platform::system_clock().sleep_ms(20);
  }
  ASSERT_TRUE(platform::NamedMutex::exists(machine_, "Zentari"));

  // The second instance is awaited until it exits; finished together with exit code 0 shows that
  // it ended by itself and did not hit the 20000 ms timeout.
  platform::StartOptions wait;
  wait.wait = platform::WaitMode::UntilExit;
  wait.timeout_ms = kProgramBoundMs;
  const auto second = platform::start_process(program(), wait, platform::system_clock());
  ASSERT_TRUE(second) << second.status().message();
  EXPECT_TRUE(second->finished);
  EXPECT_EQ(second->exit_code, 0);

  // The old value went into the mailer settings file of the installation folder.
  std::string server;
  // The default is an empty string, so an empty result means the program has not written the value
  // yet and the loop polls again.
  for (int waited = 0; waited < kProgramBoundMs && server.empty(); waited += 20) {
    platform::ini::read_string(platform::fs::join(install_, "Dovrin.ini"), "SMTPSERVER", "SMTP Server Address", "", server);
    if (server.empty()) platform::system_clock().sleep_ms(20);
  }
  EXPECT_EQ(server, "mail.example.com");
}

}  // namespace
