#pragma once
// The run-level pass: executes the script's "*" lines once for the whole run, before any printer
// is polled. It may move the data file, start the debug log, write facts about the PC and the
// ports, and run or name the follow-up program lists.
#include <functional>
#include <string>
#include <vector>

#include "run_state.h"

namespace orvek {

// The client settings file (in the current directory) whose CLIENTINFO/PC names another PC.
inline constexpr const char* kClientSettingsPath = ".\\zentari.ini";
inline constexpr const char* kNotSupported = "not support";
inline constexpr const char* kPreprocSection = "PREPROC";

struct RunLevelServices {
  std::vector<PortRecord>& ports;
  // The port check: updates the record's flags, device ID and model; true when it may be polled.
  std::function<bool(PortRecord&)> check_port;
  // Runs the entries of one section of a follow-up list file.
  std::function<void(const std::string& list_file, const std::string& section)> run_follow_up_list;
};

void run_level_pass(RunState& state, const EngineContext& context, const RunLevelServices& services);

}  // namespace orvek
