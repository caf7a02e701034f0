// Moving the old mail values from the registry into the mailer settings file.
#include "settings_migration.h"

#include <cstdint>
#include <string>

#include "registry_values.h"

namespace zencfg {
namespace {

using namespace zentari::mailer_entry;
namespace value = registry_value;

// A registry string that is present is read and always deleted.
bool take_string(const ravlin::SettingsRegistry& settings, const char* name, std::string& out) {
  // Returns false when the value is absent or cannot be read, and then nothing is deleted. A value
  // that was read is deleted whether or not the caller copies it, which is how the old mail values
  // leave the registry.
  if (!settings.ReadString(name, kRegistryStringBuffer, out)) return false;
  settings.DeleteValue(name);
  return true;
}

// The text starts empty and ReadString's result is ignored, so an entry that ReadString does not
// fill reads as empty. Every caller takes empty to mean that the file has no value yet.
std::string read_file_text(const zentari::CMailerIni& mailer, int entry) {
  std::string text;
  mailer.ReadString(entry, text);
  return text;
}

// "Notification" and "Email Report": the file's raw text decides whether the switch is copied.
void move_switch(const ravlin::SettingsRegistry& settings, const zentari::CMailerIni& mailer, const char* name,
                 int entry) {
  // The file is read before take_string runs, and take_string comes first in the condition. So the
  // registry value is deleted even when the file already has text and nothing is copied.
  const std::string file_text = read_file_text(mailer, entry);
  std::string registry_text;
  if (take_string(settings, name, registry_text) && file_text.empty()) {
    // Only the exact text "ON" becomes 1; any other registry text, such as "on" or "OFF", is
    // written as 0.
    mailer.WriteBool(entry, registry_text == "ON" ? 1 : 0);
  }
}

}  // namespace

void migrate_registry_mail_settings(const ravlin::SettingsRegistry& settings, const zentari::CMailerIni& mailer) {
  {
    // One registry address fills both file entries, so both are read first. The address is copied
    // only when both are empty; if either already has text, neither is touched.
    const std::string notification_address = read_file_text(mailer, kNotificationEmailAddress);
    const std::string report_address = read_file_text(mailer, kReportEmailAddress);
    std::string registry_text;
    if (take_string(settings, value::kNotificationEmailAddress, registry_text) && notification_address.empty() &&
        report_address.empty()) {
      mailer.WriteString(kNotificationEmailAddress, registry_text);
      mailer.WriteString(kReportEmailAddress, registry_text);
    }
  }
  {
    const std::string file_text = read_file_text(mailer, kSmtpServerAddress);
    std::string registry_text;
    if (take_string(settings, value::kSmtpServerAddress, registry_text) && file_text.empty()) {
      mailer.WriteString(kSmtpServerAddress, registry_text);
    }
  }
  {
    int file_port = 0;
    mailer.ReadInt(kSmtpServerPortNumber, file_port);
    std::uint32_t registry_port = 0;
    // The number is deleted as soon as it is read. An absent registry port leaves the file's entry
    // unchanged, even when that entry is invalid.
    if (settings.ReadNumber(value::kSmtpServerPortNumber, registry_port)) {
      settings.DeleteValue(value::kSmtpServerPortNumber);
      // A valid port in the file wins. Otherwise the registry port is written if it is valid, or
      // kDefaultSmtpPort if it is not.
      if (!is_valid_port(file_port)) {
        mailer.WriteInt(kSmtpServerPortNumber, is_valid_port(registry_port) ? static_cast<int>(registry_port)
                                                                            : kDefaultSmtpPort);
      }
    }
  }
  move_switch(settings, mailer, value::kNotification, kNotification);
  move_switch(settings, mailer, value::kEmailReport, kEmailReport);
  {
    // The report format is copied as text, on the same rule as the addresses.
    const std::string file_text = read_file_text(mailer, kReportFormat);
    std::string registry_text;
    if (take_string(settings, value::kReportFormat, registry_text) && file_text.empty()) {
      mailer.WriteString(kReportFormat, registry_text);
    }
  }
}

}  // namespace zencfg
