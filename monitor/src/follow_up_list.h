#pragma once
// The follow-up list file named by a script: section "PREPROC" lists programs to run before the
// printers are polled, section "POSTPROC" programs to run after the data file is published.
// Keys "0" to "31" are read in order up to the first missing or empty one; each value is a mode
// character, a comma and the command, started from the monitor's folder.
#include <cstdint>
#include <string>

namespace platform {
class Clock;
}

namespace orvek {

inline constexpr int kFollowUpEntries = 32;
// How long an entry that asks to be waited for is waited for: program time on the monitor's clock.
inline constexpr std::int64_t kFollowUpWaitMs = 60000;

// Runs the entries of `section` of the list file. Programs that cannot be started are skipped.
void run_follow_up_list(const std::string& list_file, const std::string& section, const std::string& monitor_folder,
                       platform::Clock& clock);

}  // namespace orvek
