// The preference dialog's behaviour (see preference_dialog.h).
#include "preference_dialog.h"

#include "agent_settings.h"
#include "datagram_reader.h"
#include "protocol.h"
#include "tray_command_line.h"

namespace ravlin::tray {

// A field that cannot be read stays empty. The port is turned into text only when ReadNumber
// succeeds.
PreferenceFields PreferenceDialog::Open() const {
  PreferenceFields fields;
  settings_.ReadString("Server IP Address", kSettingBufferSize, fields.server);
  std::uint32_t port = 0;
  if (settings_.ReadNumber("Port Number", port)) fields.port = std::to_string(port);
  settings_.ReadString("Location", kSettingBufferSize, fields.location);
  settings_.ReadString("Contact", kSettingBufferSize, fields.contact);
  return fields;
}

bool PreferenceDialog::Ok(const PreferenceFields& fields) {
  // Location and contact are written before any check, so they stay stored even when the port or
  // server is then refused.
  settings_.WriteString("Location", fields.location.substr(0, kMaxValueChars));
  settings_.WriteString("Contact", fields.contact.substr(0, kMaxValueChars));
  if (fields.port.empty()) {
    log_.Write(kInvalidPortText);
    log_.Write("No data of Port Number");
    return false;
  }
  // The port must fall in 1..65535. For example, "70000" gives 70000 and is refused, while "8000"
  // passes.
  const int port = LeadingNumber(fields.port);
  if (port < 1 || port > 65535) {
    log_.Write(kInvalidPortText);
    log_.Write("Out of Port Number Range");
    return false;
  }
  // An empty server skips the resolve check and is stored as empty.
  if (!fields.server.empty() && !resolves_(fields.server)) {
    log_.Write(kInvalidAddressText);
    log_.Write(fields.server);
    return false;
  }
  std::uint32_t stored = 0;
  // The old port is read before the new one is written, so a restart is requested only when the
  // port changed or none was stored. Changing 11562 to 8000 restarts; keeping 11562 does not.
  const bool had_port = settings_.ReadNumber("Port Number", stored);
  settings_.WriteNumber("Port Number", static_cast<std::uint32_t>(port));
  settings_.WriteString("Server IP Address", fields.server.substr(0, kMaxValueChars));
  if (!had_port || stored != static_cast<std::uint32_t>(port)) restart_receive_();
  return true;
}

PreferenceFields PreferenceDialog::Defaults() {
  return PreferenceFields{"", std::to_string(protocol::kDefaultCommandPort), "", ""};
}

}  // namespace ravlin::tray
