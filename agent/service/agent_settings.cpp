// The agent service's start steps on the settings key.
#include "agent_settings.h"

#include "common/mailer_ini.h"
#include "protocol.h"

namespace ravlin {
namespace {

// The value of a setting option: the text after its code up to the first line feed.
std::string OptionValue(const std::string& argument) {
  // Dropping the sign and the two-letter code leaves the value: "-slOffice 2\nB" gives "Office
  // 2\nB", and the next line cuts it to "Office 2".
  const std::string value = argument.substr(3);
  // Without a line feed, find gives npos and the whole text is kept.
  return value.substr(0, value.find('\n'));
}

std::uint32_t PortOptionValue(const std::string& text) {
  // The C library's conversion: text that is no number counts as 0.
  long long value = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Digits stop being added once the value passes 65536, so a long run of digits cannot overflow.
  // Any such value is out of range anyway.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= 65536; ++i) value = value * 10 + (text[i] - '0');
  if (negative) value = -value;
  // Zero, negatives, non-numbers and values above 65535 all fall back to the default: "abc" reads
  // as 0, and "-5" and "70000" are rejected too. "8080" stays 8080.
  if (value < 1 || value > 65535) return protocol::kDefaultCommandPort;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

void WriteServiceVersion(const SettingsRegistry& settings) { settings.WriteString("Version", kServiceVersion); }

void ApplySettingOptions(const SettingsRegistry& settings, const std::vector<std::string>& arguments,
                         const std::string& mailer_ini_path) {
  using namespace zentari::mailer_entry;
  for (const std::string& argument : arguments) {
    // Arguments of fewer than three characters, or without a leading "-" or "/", are not setting
    // options.
    if (argument.size() < 3 || (argument[0] != '-' && argument[0] != '/')) continue;
    // The code is the two characters after the sign, compared case-sensitively. "-SL" matches
    // nothing.
    const std::string code = argument.substr(1, 2);
    if (code == "sd") {
      settings.WriteString("Get Log", "NG");
      settings.WriteString("Log File", kDefaultLogFile);
      settings.WriteNumber("Port Number", protocol::kDefaultCommandPort);
      settings.WriteNumber("Discovery Port Number", protocol::kDefaultDiscoveryPort);
      settings.WriteString("Location", "");
      settings.WriteString("Contact", "");
      // The mailer's part of the reset goes to its settings file, not to the settings key.
      const zentari::CMailerIni ini(mailer_ini_path);
      ini.WriteBool(kNotification, 0);
      ini.WriteString(kNotificationEmailAddress, "");
      ini.WriteString(kSmtpServerAddress, "");
      ini.WriteInt(kSmtpServerPortNumber, 25);
    } else if (code == "sl") {
      settings.WriteString("Location", OptionValue(argument));
    } else if (code == "sc") {
      settings.WriteString("Contact", OptionValue(argument));
    } else if (code == "sp") {
      settings.WriteNumber("Port Number", PortOptionValue(OptionValue(argument)));
    } else if (code == "sr") {
      settings.WriteString("Current Directory", OptionValue(argument));
    }
    // "sa" is accepted and changes nothing; other words are modes, not settings.
  }
}

std::string ConfiguredCurrentDirectory(const SettingsRegistry& settings) {
  std::string folder;
  // The result of the read is not needed: ReadString empties `folder` first, so an absent,
  // non-string or too-long value yields "".
  settings.ReadString("Current Directory", kSettingBufferSize, folder);
  return folder;
}

void CreateMissingPortValues(const SettingsRegistry& settings) {
  std::uint32_t port = 0;
  // `port` only receives the value. A value that is absent, or not a 4-byte number, is replaced by
  // the default.
  if (!settings.ReadNumber("Port Number", port)) settings.WriteNumber("Port Number", protocol::kDefaultCommandPort);
  if (!settings.ReadNumber("Discovery Port Number", port)) {
    settings.WriteNumber("Discovery Port Number", protocol::kDefaultDiscoveryPort);
  }
}

LogDecision DecideLog(const SettingsRegistry& settings) {
  LogDecision decision;
  std::string get_log;
  // Any failed read counts as absent, including a read that had to create the key. Both values are
  // then reset to their defaults.
  if (!settings.ReadString("Get Log", kSettingBufferSize, get_log)) {
    settings.WriteString("Get Log", "NG");
    settings.WriteString("Log File", kDefaultLogFile);
    // The defaults just written keep the log off for this start as well.
    return decision;
  }
  if (get_log != "OK") return decision;
  std::string path;
  // An absent or too-long "Log File" leaves the log off even when "Get Log" is "OK".
  if (!settings.ReadString("Log File", kSettingBufferSize, path)) return decision;
  decision.on = true;
  decision.path = path;
  return decision;
}

}  // namespace ravlin
