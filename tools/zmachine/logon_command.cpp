// zmachine logon: what the machine runs when a user logs on: the command lines of the "RunOnce"
// key, each removed before it runs so that it runs once even if it fails.
#include <cstdint>
#include <iostream>

#include "commands.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace {

constexpr const char* kRunOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// How long the log-on waits for each program before it starts the next (program time).
constexpr std::int64_t kLogonProgramWaitMs = 60000;

constexpr const char* kUsage =
    "usage: zmachine logon\n"
    "\n"
    "Runs what a log-on runs: every command line of HKLM\\" 
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce, in the order of the value names. Each\n"
    "value is deleted before its command runs; each command is waited for (at most a minute,\n"
    "shortened by ZENTARI_TIME_SCALE) before the next starts. Prints one line per command.\n"
    "\n"
    "exit codes: 0 done (also when a command could not be started: it says so on stderr),\n"
    "3 the machine or its registry cannot be used\n";

}  // namespace

int run_logon_command(const platform::Machine& machine, const std::vector<std::string>& args) {
  if (wants_help(args)) {
    std::cout << kUsage;
    return kExitOk;
  }
  if (!args.empty()) {
    std::cerr << "zmachine logon: unexpected argument \"" << args.front() << "\" (see zmachine logon --help)\n";
    return kExitUsage;
  }
  auto opened = machine.open_registry();
  if (!opened) {
    std::cerr << "zmachine logon: " << opened.status().message() << "\n";
    return kExitFailure;
  }
  platform::Registry& registry = **opened;
  // The programs of the log-on find their machine in the environment, as every program does.
  if (platform::Machine::default_directory() != machine.directory()) {
    std::cerr << "zmachine logon: the log-on's programs would not run on " << machine.directory()
              << "; set ZENTARI_MACHINE to it instead of giving --machine\n";
    return kExitUsage;
  }
  constexpr auto root = platform::RootKey::LocalMachine;
  platform::Result<std::vector<std::string>> names = registry.value_names(root, kRunOnceKey);
  if (!names) {
    std::cerr << "zmachine logon: " << names.status().message() << "\n";
    return kExitFailure;
  }
  for (const std::string& name : *names) {
    auto value = registry.get_value(root, kRunOnceKey, name);
    registry.delete_value(root, kRunOnceKey, name);
    if (!value || value->type != platform::ValueType::String) {
      std::cerr << "zmachine logon: RunOnce value \"" << name << "\" is not a command line; removed\n";
      continue;
    }
    const std::string command = value->as_string();
    platform::StartOptions options;
    options.wait = platform::WaitMode::UntilExit;
    options.timeout_ms = kLogonProgramWaitMs;  // program time, shortened by the machine's clock
    const auto result = platform::start_process(command, options, platform::system_clock());
    if (!result) {
      std::cerr << "zmachine logon: " << name << ": cannot start " << command << ": " << result.status().message() << "\n";
      continue;
    }
    std::cout << name << ": " << command;
    if (result->finished) std::cout << " (exit code " << result->exit_code << ")";
    std::cout << "\n";
  }
  return kExitOk;
}
