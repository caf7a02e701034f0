#pragma once
// The preference dialog's behaviour: the server, port, location and contact of the settings key.
// OK stores location and contact at once, then checks the port and the server; a refusal is
// written to the agent log only and leaves the dialog open.
#include <functional>
#include <string>

#include "agent/settings_registry.h"
#include "agent_log.h"

namespace ravlin::tray {

inline constexpr const char* kInvalidAddressText = "Invalid IP Address";
inline constexpr const char* kInvalidPortText = "Invalid value.\r\nIt should be between \"1-65535\"";

struct PreferenceFields {
  std::string server;
  std::string port;
  std::string location;
  std::string contact;
  friend bool operator==(const PreferenceFields&, const PreferenceFields&) = default;
};

class PreferenceDialog {
 public:
  // `resolves` tells whether a server name resolves; `restart_receive` restarts the receive
  // thread on a changed port.
  PreferenceDialog(const SettingsRegistry& settings, AgentLog& log, std::function<bool(const std::string&)> resolves,
                   std::function<void()> restart_receive)
      : settings_(settings), log_(log), resolves_(std::move(resolves)), restart_receive_(std::move(restart_receive)) {}

  PreferenceFields Open() const;
  // True when the dialog may close.
  bool Ok(const PreferenceFields& fields);
  // What "Default" puts into the fields; nothing is stored.
  static PreferenceFields Defaults();

 private:
  const SettingsRegistry& settings_;
  AgentLog& log_;
  std::function<bool(const std::string&)> resolves_;
  std::function<void()> restart_receive_;
};

}  // namespace ravlin::tray
