// The tray agent's start and end (see tray_startup.h).
#include "tray_startup.h"

#include <cstdio>

#include "agent_control.h"

namespace ravlin::tray {

// The version is written before the mutex is tried, so a refused start still stores it; "Order"
// and the command-line tokens are written only once this process holds the mutex.
TrayStart StartTrayAgent(const platform::Machine& machine, const SettingsRegistry& settings,
                         const std::string& argument_text) {
  TrayStart start;
  settings.WriteString("Version", kTrayVersion);
  auto mutex = platform::NamedMutex::create(machine, kAgentMutexName, false);
  // A mutex that could not be made counts as refused, as does one that another process already
  // made.
  if (!mutex || mutex->already_existed()) {
    start.refused = true;
    return start;
  }
  start.mutex.emplace(std::move(*mutex));
  settings.WriteString("Order", "Run");
  std::vector<std::string> refused;
  start.options = ApplyTrayTokens(settings, ParseTrayCommandLine(argument_text), &refused);
  // A refused token is reported on stderr and skipped; the other tokens are still applied.
  for (const std::string& why : refused) std::fprintf(stderr, "Ravlin: %s; not stored\n", why.c_str());
  return start;
}

LogDecision DecideTrayLog(const SettingsRegistry& settings) {
  LogDecision decision;
  std::string get_log;
  if (!settings.ReadString("Get Log", kSettingBufferSize, get_log)) {
    settings.WriteString("Get Log", "OK");
    settings.WriteString("Log File", kDefaultLogFile);
    decision.on = true;
    decision.path = kDefaultLogFile;
    return decision;
  }
  std::string path;
  // The match is exact and case-sensitive: "ok" leaves the log off.
  if (get_log == "OK" && settings.ReadString("Log File", kSettingBufferSize, path)) {
    decision.on = true;
    decision.path = path;
  }
  return decision;
}

void EndTrayAgent(const SettingsRegistry& settings, TrayStart& start) {
  settings.WriteString("Order", "Down");
  start.mutex.reset();
}

}  // namespace ravlin::tray
