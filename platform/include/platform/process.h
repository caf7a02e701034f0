#pragma once
// Processes started from Windows-style command lines: the text is split by the Windows rules,
// the program is looked for in the starter's folder first, and "X.exe" finds the executable "X".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/status.h"

namespace platform {

class Clock;

// Splits a command line by the Windows rules (blanks separate; double quotes group; 2n
// backslashes before a quote give n backslashes, 2n+1 give n and a literal quote).
ZENTARI_PLATFORM_API std::vector<std::string> split_command_line(const std::string& command_line);
// The text after the program name (leading blanks removed), as a Windows program receives it.
ZENTARI_PLATFORM_API std::string argument_text_of(const std::string& command_line);

// Finds the executable for `program` (a name or path, either separator, any case): a path with a
// folder is resolved as it stands; a bare name is looked for in `starter_directory`, then the
// current directory, then PATH. A name ending in ".exe" also finds the file without it.
ZENTARI_PLATFORM_API std::optional<std::string> resolve_program(const std::string& program, const std::string& starter_directory);

enum class WaitMode {
  None,       // start and go on at once
  UntilExit,  // wait until the program ends, at most the timeout
  UntilIdle,  // wait until the program is idle for input (here: started and running), at most the timeout
};

struct StartOptions {
  std::string starter_directory;   // where a bare program name is looked for first
  std::string working_directory;   // empty: inherit
  WaitMode wait = WaitMode::None;
  // For UntilExit: the program time the starter waits, on the clock given to start_process (the
  // system clock shortens it by the machine clock's rate and ZENTARI_TIME_SCALE, as every other
  // wait of the program; a virtual clock never blocks). Negative: without limit.
  std::int64_t timeout_ms = 0;
};

// What a started program did within the starter's wait.
struct ProcessOutcome {
  int pid = 0;
  bool finished = false;  // the program ended within the wait
  int exit_code = -1;     // valid when finished
};

// Starts the command line. The program gets its arguments split as above, and the exact argument
// text through ZENTARI_ARGUMENT_TEXT so it can read it whole (see program_argument_text).
// Finished children are reaped; nothing is left as a zombie. Fails (NotFound, InvalidArgument,
// or the system's reason) when the program cannot be started.
ZENTARI_PLATFORM_API Result<ProcessOutcome> start_process(const std::string& command_line, const StartOptions& options, Clock& clock);

// The argument text of this process: the text a starter handed over when it matches argv,
// otherwise argv[1..] joined by blanks.
ZENTARI_PLATFORM_API std::string program_argument_text(int argc, char** argv);

}  // namespace platform

namespace platform {

// Ends a program that start_process started: asks it to stop, and forces it after wait_ms of
// the clock's time. Fails when the program cannot be signalled (not ours, or no valid pid).
ZENTARI_PLATFORM_API Status terminate_process(int pid, std::int64_t wait_ms, Clock& clock);

// Whether the pid still names a process: a program that ended but was not yet collected still
// does, one that was collected does not.
ZENTARI_PLATFORM_API bool process_exists(int pid);

}  // namespace platform
