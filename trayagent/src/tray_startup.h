#pragma once
// The tray agent's start: its version, the one-agent-per-machine mutex it shares with the agent
// service, "Order" = "Run", its command line; and, when its window is made, the log decision and
// the port values.
#include <optional>
#include <string>

#include "agent_settings.h"
#include "platform/named_mutex.h"
#include "tray_command_line.h"

namespace platform {
class Machine;
}

namespace ravlin::tray {

inline constexpr const char* kTrayVersion = "3.05";
// The version the tray agent names in its identity replies.
inline constexpr const char* kTrayIdentityVersion = "2.0";

struct TrayStart {
  bool refused = false;              // the mutex exists: another agent runs; end at once
  TrayOptions options;
  std::optional<platform::NamedMutex> mutex;  // held while the program runs
};

TrayStart StartTrayAgent(const platform::Machine& machine, const SettingsRegistry& settings,
                         const std::string& argument_text);

// "Get Log" absent: writes "OK" and the default "Log File" and switches the log on. Otherwise on
// for "OK" with a readable "Log File".
LogDecision DecideTrayLog(const SettingsRegistry& settings);

// "Order" = "Down" and the mutex released, as the program ends.
void EndTrayAgent(const SettingsRegistry& settings, TrayStart& start);

}  // namespace ravlin::tray
