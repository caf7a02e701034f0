/*
 * Builds the status-monitor command lines and runs them one at a time. The program is looked up
 * once, the spooler's printers are filtered by port, and each accepted printer's line goes to the
 * starter, which blocks before the next. A spooler that cannot be opened or listed ends the run
 * before any start.
 */
#include "launcher_run.h"

#include "platform/machine_context.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "status_monitor_location.h"

namespace launcher {

std::string status_monitor_command_line(const std::string& program, const std::string& printer,
                                        const std::string& port) {
  const bool quote = program.find_first_of(" \t") != std::string::npos;
  std::string line = quote ? "\"" + program + "\"" : program;
  return line + " -" + printer + " on " + port;
}

LauncherOutcome run_launcher(const LauncherRun& run) {
  LauncherOutcome outcome;
  const std::string program = status_monitor_program(run.registry);
  outcome.program_registered = !program.empty();
  auto spooler = run.machine.open_spooler();
  // A spooler that cannot be opened has its status wrapped as a failed printer list, so the single
  // check below reports both kinds of failure.
  auto printers = spooler ? (*spooler)->enum_printers()
                          : platform::Result<std::vector<platform::PrinterInfo>>(spooler.status());
  if (!printers) {
    outcome.spooler_failure = printers.status().message();
    return outcome;
  }
  for (const platform::PrinterInfo& printer : *printers) {
    if (!is_direct_port(printer.port, run.generation)) continue;
    ++outcome.accepted_printers;
    // Without a registered folder there is nothing to start: the attempt fails and is skipped.
    if (program.empty()) continue;
    const std::string line = status_monitor_command_line(program, printer.name, printer.port);
    if (run.starter.start_and_wait(line)) outcome.started.push_back(line);
  }
  return outcome;
}

}  // namespace launcher
