/*
 * Starts the programs listed in one section of a list file, in key order, each from the monitor's
 * folder and with the wait mode its entry asks for.
 */
#include "follow_up_list.h"

#include <cstdio>

#include "platform/ini.h"
#include "platform/limits.h"
#include "platform/process.h"

namespace orvek {

void run_follow_up_list(const std::string& list_file, const std::string& section, const std::string& monitor_folder,
                       platform::Clock& clock) {
  for (int index = 0; index < kFollowUpEntries; ++index) {
    std::string value;
    // A zero result (missing or empty key) ends the list: later keys are not read even when
    // present.
    if (platform::ini::read_string(list_file, section, std::to_string(index), "", value) == 0) return;
    // Mode character, then a comma in the second character; anything else is skipped.
    if (value.size() < 2 || value[1] != ',') continue;
    platform::WaitMode wait;
    switch (value[0]) {
      case '0': wait = platform::WaitMode::None; break;
      case '1': wait = platform::WaitMode::UntilExit; break;
      case '2': wait = platform::WaitMode::UntilIdle; break;
      default: continue;
    }
    // For the entry "1,tool.exe /x" in folder F this starts "F\tool.exe /x" and waits until it
    // exits; overlong commands are cut to kMaxPathChars.
    std::string command = monitor_folder + "\\" + value.substr(2);
    if (command.size() > platform::kMaxPathChars) command.resize(platform::kMaxPathChars);

    platform::StartOptions options;
    options.starter_directory = monitor_folder;
    options.wait = wait;
    options.timeout_ms = kFollowUpWaitMs;
    const auto started = platform::start_process(command, options, clock);
    // A program that does not start is only reported; the remaining entries still run.
    if (!started) {
      std::fprintf(stderr, "orvek: follow-up program not started: %s (%s)\n", command.c_str(),
                   started.status().message().c_str());
    }
  }
}

}  // namespace orvek
