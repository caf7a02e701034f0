#pragma once
// The values of the agent's settings key that the settings program reads and writes.
#include <cstddef>
#include <cstdint>

namespace zencfg {

namespace registry_value {
inline constexpr const char* kInstallDir = "Install Dir";
inline constexpr const char* kPortNumber = "Port Number";
inline constexpr const char* kLocation = "Location";
inline constexpr const char* kContact = "Contact";
inline constexpr const char* kOrder = "Order";
inline constexpr const char* kDefaultValue = "Default Value";
inline constexpr const char* kDefaultPortNumber = "Default Port Number";
// The older mail values, moved into the mailer settings file at start.
inline constexpr const char* kNotificationEmailAddress = "Notification Email Address";
inline constexpr const char* kSmtpServerAddress = "SMTP Server Address";
inline constexpr const char* kSmtpServerPortNumber = "SMTP Server Port Number";
inline constexpr const char* kNotification = "Notification";
inline constexpr const char* kEmailReport = "Email Report";
inline constexpr const char* kReportFormat = "Report Format";
}  // namespace registry_value

inline constexpr const char* kOrderRun = "Run";
inline constexpr const char* kOrderStop = "Stop";
inline constexpr const char* kOrderDown = "Down";

// Strings of the key are read through buffers of this size (255 characters and the terminator).
inline constexpr std::size_t kRegistryStringBuffer = 256;
// "Install Dir" is read through a larger one.
inline constexpr std::size_t kInstallDirBuffer = 512;
// Location and contact hold at most this many characters.
inline constexpr std::size_t kLocationLimit = 255;

inline constexpr std::uint32_t kDefaultAgentPort = 11562;
inline constexpr int kDefaultSmtpPort = 25;
inline constexpr int kLowestPort = 1;
inline constexpr int kHighestPort = 65535;

inline bool is_valid_port(std::int64_t port) { return port >= kLowestPort && port <= kHighestPort; }

}  // namespace zencfg
