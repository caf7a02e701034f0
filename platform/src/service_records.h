#pragma once
// What the service manager keeps for each service besides its registry configuration, and the
// messages of its control channel (internal to the platform library):
//
//   <machine>/services/<name>.status   the last status, written only by the service's host
//   named mutex "ZentariService-<name>" held by the host while the service's program runs
//   endpoint "service/<name>"          where controllers send control codes to the host
//
// Channel between the host and the service program (one message each):
//   program -> host  "H" (dispatcher connected), "S <status>", "D" (a control was handled)
//   host -> program  "A\t<arg>\t<arg>..." (start arguments), "C <code>", "Q" (dispatcher may return)
// Controller -> host "C <code>", answered "R <error> <status>".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace platform {
class Machine;
}

namespace platform::service_records {

inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";
// Set on a running service that was deleted; its host removes the key when the service stops.
inline constexpr const char* kDeleteFlagValue = "DeleteFlag";
// How the service program learns its channel: the descriptor number in this variable.
inline constexpr const char* kChannelVariable = "ZENTARI_SERVICE_CHANNEL";

std::string service_key(const std::string& name);
std::string services_directory(const Machine& machine);
std::string status_path(const Machine& machine, const std::string& name);
std::string log_path(const Machine& machine, const std::string& name);
std::string host_mutex_name(const std::string& name);
std::string endpoint_name(const std::string& name);

// The status file's record.
struct StatusRecord {
  std::string token;       // which start wrote it
  bool connected = false;  // the program's dispatcher has connected
  ServiceStatus status;
};
std::string encode_status(const ServiceStatus& status);
std::optional<ServiceStatus> decode_status(const std::string& text);
std::string encode_record(const StatusRecord& record);
std::optional<StatusRecord> decode_record(const std::string& text);

// Whether `control` may be delivered to a service in `status`: kSuccess, or the error a
// controller gets.
std::uint32_t control_admissible(const ServiceStatus& status, std::uint32_t control);
// Whether the status is one a service may report (a known state).
bool reportable(const ServiceStatus& status);

// Start arguments in the "A" message; false when an argument holds a TAB or a line break.
bool encode_arguments(const std::vector<std::string>& arguments, std::string& message);
std::vector<std::string> decode_arguments(const std::string& message);

ServiceResult failure(std::uint32_t code, const std::string& name, const std::string& detail = {});

}  // namespace platform::service_records
