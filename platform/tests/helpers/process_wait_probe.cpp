// Starts a command line and waits for its end on the system clock for the given program time,
// then writes what the wait gave into a file: "finished <exit code>", "not finished <pid>" or
// "not started <reason>". Arguments: the result file, the wait in program milliseconds, the
// command line (the rest of the arguments, joined by blanks).
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::string command_line;
  for (int i = 3; i < argc; ++i) command_line += (i > 3 ? " " : "") + std::string(argv[i]);
  platform::StartOptions options;
  options.wait = platform::WaitMode::UntilExit;
  options.timeout_ms = std::atoll(argv[2]);
  const auto outcome = platform::start_process(command_line, options, platform::system_clock());
  std::string text;
  if (!outcome) {
    text = "not started " + outcome.status().message();
  } else if (outcome->finished) {
    text = "finished " + std::to_string(outcome->exit_code);
  } else {
    text = "not finished " + std::to_string(outcome->pid);
  }
  return platform::fs::write_file_atomic(argv[1], text) ? 0 : 1;
}
