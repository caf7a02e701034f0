// The service manager's records and channel messages: file names, the status record's text form,
// which controls a status admits, and the error texts. No OS call.
#include "service_records.h"

#include <charconv>
#include <sstream>

#include "platform/endpoint.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace platform {

// Maps a service error code to its message text; a code with no case here gets a generic text
// built from its number, so 1234 gives "Error 1234.".
std::string service_error_text(std::uint32_t code) {
  switch (code) {
    case service_error::kSuccess: return "The operation completed successfully.";
    case service_error::kFileNotFound: return "The system cannot find the file specified.";
    case service_error::kAccessDenied: return "Access is denied.";
    case service_error::kInvalidParameter: return "The parameter is incorrect.";
    case service_error::kInvalidName: return "The filename, directory name, or volume label syntax is incorrect.";
    case service_error::kInvalidServiceControl: return "The requested control is not valid for this service.";
    case service_error::kServiceRequestTimeout:
      return "The service did not respond to the start or control request in a timely fashion.";
    case service_error::kServiceAlreadyRunning: return "An instance of the service is already running.";
    case service_error::kServiceDisabled:
      return "The service cannot be started, either because it is disabled or because it has no enabled devices "
             "associated with it.";
    case service_error::kServiceDoesNotExist: return "The specified service does not exist as an installed service.";
    case service_error::kServiceCannotAcceptControl: return "The service cannot accept control messages at this time.";
    case service_error::kServiceNotActive: return "The service has not been started.";
    case service_error::kFailedServiceControllerConnect: return "The service process could not connect to the service controller.";
    case service_error::kServiceSpecificError: return "The service has returned a service-specific error code.";
    case service_error::kProcessAborted: return "The process terminated unexpectedly.";
    case service_error::kServiceMarkedForDelete: return "The specified service has been marked for deletion.";
    case service_error::kServiceExists: return "The specified service already exists.";
    default: return "Error " + std::to_string(code) + ".";
  }
}

// Names state codes 1 to 7 for display; any other value shows its number instead of failing, so 9
// gives "UNKNOWN(9)".
std::string service_state_name(std::uint32_t state) {
  switch (state) {
    case 1: return "STOPPED";
    case 2: return "START_PENDING";
    case 3: return "STOP_PENDING";
    case 4: return "RUNNING";
    case 5: return "CONTINUE_PENDING";
    case 6: return "PAUSE_PENDING";
    case 7: return "PAUSED";
    default: return "UNKNOWN(" + std::to_string(state) + ")";
  }
}

namespace service_records {
namespace {

// The predicate text::percent_encode gets for file stems: ASCII letters, digits, '-' and '_'.
bool plain_file_char(char c) { return text::is_ascii_alnum(c) || c == '-' || c == '_'; }

// The name is folded before it is encoded, so two names that fold alike share one status file and
// one log file; the mutex and endpoint names below fold the same way.
std::string file_stem(const std::string& name) { return text::percent_encode(text::fold(name), plain_file_char); }

// Reads whole unsigned numbers separated by blanks.
bool read_numbers(std::istringstream& in, std::initializer_list<std::uint32_t*> fields) {
  // Takes one blank-separated word per field, in order. A missing word fails the read; fields
  // filled before a failure keep their new values, and words after the last field are not read.
  for (std::uint32_t* field : fields) {
    std::string word;
    if (!(in >> word)) return false;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *field);
    // from_chars must use up the whole word and fit the uint32 range, so "12x", "-1" and values
    // above the range all fail.
    if (ec != std::errc() || end != word.data() + word.size()) return false;
  }
  return true;
}

}  // namespace

// The registry key is built from the name as given, unfolded, unlike the identifiers below.
std::string service_key(const std::string& name) { return std::string(kServicesKey) + "\\" + name; }
std::string services_directory(const Machine& machine) { return fs::join(machine.directory(), "services"); }
// Gives <machine directory>/services/<stem>.status, using the same stem as log_path.
std::string status_path(const Machine& machine, const std::string& name) {
  return fs::join(services_directory(machine), file_stem(name) + ".status");
}
std::string log_path(const Machine& machine, const std::string& name) {
  return fs::join(services_directory(machine), file_stem(name) + ".log");
}
// Folded but not percent-encoded, unlike the file stems.
std::string host_mutex_name(const std::string& name) { return "ZentariService-" + text::fold(name); }
std::string endpoint_name(const std::string& name) { return "service/" + text::fold(name); }

// Writes the eight fields in the order decode_status reads them, one space apart; a negative
// process id is written as 0, because the decoder accepts only unsigned words.
std::string encode_status(const ServiceStatus& s) {
  std::ostringstream out;
  out << s.service_type << ' ' << s.current_state << ' ' << s.controls_accepted << ' ' << s.win32_exit_code << ' '
      << s.service_specific_exit_code << ' ' << s.check_point << ' ' << s.wait_hint << ' '
      << static_cast<std::uint32_t>(s.process_id < 0 ? 0 : s.process_id);
  return out.str();
}

// Any missing, non-numeric or out-of-range word makes the whole status absent rather than partly
// filled.
std::optional<ServiceStatus> decode_status(const std::string& text) {
  std::istringstream in(text);
  ServiceStatus s;
  std::uint32_t pid = 0;
  if (!read_numbers(in, {&s.service_type, &s.current_state, &s.controls_accepted, &s.win32_exit_code,
                         &s.service_specific_exit_code, &s.check_point, &s.wait_hint, &pid}))
    return std::nullopt;
  // The process id is read as unsigned and only then cast back to int.
  s.process_id = static_cast<int>(pid);
  return s;
}

// Produces one line: the token, "1" or "0", then the status's eight numbers. The token is read
// back as one blank-separated word, so a token holding a blank would not decode to itself.
std::string encode_record(const StatusRecord& record) {
  return record.token + ' ' + (record.connected ? "1" : "0") + ' ' + encode_status(record.status) + '\n';
}

std::optional<StatusRecord> decode_record(const std::string& text) {
  std::istringstream in(text);
  StatusRecord record;
  std::string connected;
  if (!(in >> record.token >> connected)) return std::nullopt;
  // Any word other than "1" reads as not connected.
  record.connected = connected == "1";
  std::string rest;
  // The rest of the line goes to decode_status, so a record with fewer than eight status numbers
  // is rejected whole.
  std::getline(in, rest);
  std::optional<ServiceStatus> status = decode_status(rest);
  if (!status) return std::nullopt;
  record.status = *status;
  return record;
}

// The checks run in a fixed order: the code's range first (kInvalidParameter), then the state
// (kServiceNotActive when stopped, kServiceCannotAcceptControl while starting or stopping), then
// the accept mask. For example, a stop sent to a running service whose controls_accepted lacks
// kServiceAcceptStop gets kInvalidServiceControl.
std::uint32_t control_admissible(const ServiceStatus& status, std::uint32_t control) {
  const bool user_code = control >= kFirstUserControl && control <= kLastUserControl;
  if (!user_code && (control < kServiceControlStop || control > kServiceControlShutdown))
    return service_error::kInvalidParameter;
  switch (status.state()) {
    case ServiceState::Stopped: return service_error::kServiceNotActive;
    case ServiceState::StartPending:
    case ServiceState::StopPending: return service_error::kServiceCannotAcceptControl;
    default: break;
  }
  // Only stop, pause/continue and shutdown need a bit in controls_accepted; user codes and any
  // other code in the standard range need none, so they pass whenever the state allows.
  std::uint32_t needed = 0;
  if (control == kServiceControlStop) needed = kServiceAcceptStop;
  if (control == kServiceControlPause || control == kServiceControlContinue) needed = kServiceAcceptPauseContinue;
  if (control == kServiceControlShutdown) needed = kServiceAcceptShutdown;
  if (needed != 0 && (status.controls_accepted & needed) == 0) return service_error::kInvalidServiceControl;
  return service_error::kSuccess;
}

// The check is a range test on the raw current_state, so any value from the Stopped enumerator to
// the Paused one counts as known.
bool reportable(const ServiceStatus& status) {
  return status.current_state >= static_cast<std::uint32_t>(ServiceState::Stopped) &&
         status.current_state <= static_cast<std::uint32_t>(ServiceState::Paused);
}

// The message always starts with "A", and a TAB comes before each argument: {"x", "y z"} gives
// "A\tx\ty z", and an empty list gives just "A". The whole message is built before the length
// check.
bool encode_arguments(const std::vector<std::string>& arguments, std::string& message) {
  message = "A";
  for (const std::string& argument : arguments) {
    // A TAB would split the argument and a line break could split the message, so either one
    // refuses the whole list.
    if (argument.find_first_of("\t\r\n") != std::string::npos) return false;
    message += '\t';
    message += argument;
  }
  return message.size() <= kMaxEndpointMessage;
}

// Text that does not start with "A" gives no arguments. Each TAB begins an argument that runs to
// the next TAB or to the end, so "A\tx\t\ty" gives "x", "", "y" and "A\t" gives one empty
// argument, matching what encode_arguments writes.
std::vector<std::string> decode_arguments(const std::string& message) {
  std::vector<std::string> arguments;
  if (message.empty() || message[0] != 'A') return arguments;
  std::size_t pos = 1;
  // Parsing stops at the first position that is not a TAB, so an "A" followed by other text gives
  // no arguments.
  while (pos < message.size() && message[pos] == '\t') {
    std::size_t end = message.find('\t', pos + 1);
    if (end == std::string::npos) end = message.size();
    arguments.push_back(message.substr(pos + 1, end - pos - 1));
    pos = end;
  }
  return arguments;
}

// The message names the service in quotes and uses detail when it is given, or else the standard
// text for the code.
ServiceResult failure(std::uint32_t code, const std::string& name, const std::string& detail) {
  ServiceResult result;
  result.error = code;
  result.message = "service \"" + name + "\": " + (detail.empty() ? service_error_text(code) : detail);
  return result;
}

}  // namespace service_records
}  // namespace platform
