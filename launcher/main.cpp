// pelkor: starts the maker's status monitor once for every printer on a directly attached port.
// It reads no command line and always ends with exit code 1; every failure is silent, as the
// system expects, but a line on stderr says what could not be done.
#include <cstdio>

#include "launcher_run.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/guarded_main.h"

namespace {

class ProcessStarter : public launcher::ProgramStarter {
 public:
  bool start_and_wait(const std::string& command_line) override {
    platform::StartOptions options;
    options.wait = platform::WaitMode::UntilExit;
    // Program time: a time scale or a faster machine clock shortens it like every other fixed wait.
    options.timeout_ms = launcher::kStatusMonitorWaitMs;
    const auto started = platform::start_process(command_line, options, platform::system_clock());
    if (!started) {
      std::fprintf(stderr, "pelkor: cannot start \"%s\": %s\n", command_line.c_str(), started.status().message().c_str());
    }
    return started.ok();
  }
};

int run() {
  auto machine = platform::Machine::from_environment();
  if (!machine) {
    std::fprintf(stderr, "pelkor: %s\n", machine.status().message().c_str());
    return launcher::kLauncherExitCode;
  }
  auto registry_opened = machine->open_registry();
  if (!registry_opened) {
    std::fprintf(stderr, "pelkor: %s\n", registry_opened.status().message().c_str());
    return launcher::kLauncherExitCode;
  }
  platform::Registry& registry = **registry_opened;
  ProcessStarter starter;
  const launcher::LauncherOutcome outcome =
      launcher::run_launcher({registry, *machine, launcher::generation_of(platform::os_version(*machine)), starter});
  if (!outcome.spooler_failure.empty()) {
    std::fprintf(stderr, "pelkor: the printers cannot be listed: %s\n", outcome.spooler_failure.c_str());
  }
  if (outcome.accepted_printers > 0 && !outcome.program_registered) {
    std::fprintf(stderr, "pelkor: no status monitor is registered; %zu printer(s) left without one\n",
                 outcome.accepted_printers);
  }
  return launcher::kLauncherExitCode;
}

}  // namespace

int main() {
  return platform::guarded_main("pelkor", launcher::kLauncherExitCode, [&] { return run(); });
}
