#pragma once
// The agent service's own steps on the settings key: the version it writes at start, the setting
// options of its command line, the folder named by "Current Directory", the values the receive
// loop creates when absent, and the decision on the agent log.
#include <string>
#include <vector>

#include "agent/settings_registry.h"

namespace ravlin {

inline constexpr const char* kServiceVersion = "3.2";
inline constexpr const char* kDefaultLogFile = ".\\agent.log";
// String values are read through buffers of this size (terminator included).
inline constexpr std::size_t kSettingBufferSize = 256;

// "Version" = "3.2".
void WriteServiceVersion(const SettingsRegistry& settings);

// Applies every argument that begins with "-" or "/" and a setting code ("sd", "sl", "sc", "sp",
// "sr", "sa"; the value runs to the first line feed). The "sd" reset of the mailer settings goes
// to the mailer settings file at `mailer_ini_path`.
void ApplySettingOptions(const SettingsRegistry& settings, const std::vector<std::string>& arguments,
                         const std::string& mailer_ini_path);

// The "Current Directory" value, or "" when absent or empty.
std::string ConfiguredCurrentDirectory(const SettingsRegistry& settings);

// Creates "Port Number" and "Discovery Port Number" with their defaults where absent.
void CreateMissingPortValues(const SettingsRegistry& settings);

struct LogDecision {
  bool on = false;
  std::string path;
};
// "Get Log" absent: writes "NG" and the default "Log File" and leaves the log off. Otherwise on
// only for exactly "OK" with a readable "Log File".
LogDecision DecideLog(const SettingsRegistry& settings);

}  // namespace ravlin
