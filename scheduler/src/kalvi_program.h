#pragma once
// The scheduler program on the machine: its command line, the rules-file lookup, the registry,
// the named endpoint that takes the place of its hidden window, and the restart of its service.
#include <cstdint>
#include <string>

namespace platform {
class Machine;
}

namespace scheduler {

// The endpoint a running scheduler answers at ("exit", "reload"): the window class of the
// scheduler elsewhere. A second scheduler on the machine takes the next free slot, so that
// "/E" still finds one of them.
inline constexpr const char* kSchedulerEndpoint = "KalviClass";
inline constexpr int kSchedulerEndpointSlots = 8;
// The service that keeps the scheduler running, restarted by "/R".
inline constexpr const char* kSchedulerService = "KalviSvc";
// Between the stop and the start of "/R" (program time).
inline constexpr std::int64_t kRestartPauseMs = 500;
// Where the rule listing is kept while "DEBUG"/"Window" is set: in the machine's Windows folder.
inline constexpr const char* kListingFileName = "kalvi-window.txt";
inline constexpr const char* kDefaultRulesFile = "kalvi.ini";

enum class KalviCommand { Run, Restart, Exit };

// "/R" or "-R" restarts, "/E", "-E", "/S", "-S" exits (either case); anything else runs with the
// text as the rules file ("kalvi.ini" when empty).
KalviCommand classify_argument(const std::string& argument_text);

// The rules file for a name: the name as the INI functions place it, else the same text after
// the scheduler's own folder; empty when neither has "VERSION"/"Ver".
std::string find_rules_file(const platform::Machine& machine, const std::string& name, const std::string& own_folder);

// The whole program; returns its exit code (always 0, as the scheduler ends quietly; what went
// wrong is written to standard error).
int run_kalvi(const std::string& argument_text);

}  // namespace scheduler
