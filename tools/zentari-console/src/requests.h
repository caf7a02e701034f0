#pragma once
// The server's side of the agent protocol: building each request from readable values, and
// reading the agent's replies. Builders refuse values the datagram cannot carry (a field longer
// than a length byte holds, a "[" inside a tagged value, a blank in a fixed-width field) instead
// of sending something the agent would read differently.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

inline constexpr std::uint16_t kDefaultCommandPort = 11562;
inline constexpr std::uint16_t kDefaultDiscoveryPort = 11563;
inline constexpr std::size_t kMaxFieldBytes = 127;
inline constexpr std::size_t kUploadDatagramBytes = 2048;
inline constexpr std::size_t kErrorTypes = 15;
inline constexpr std::size_t kMaxDelayValue = 99999;

// A request, or why it cannot be built.
struct Request {
  std::string bytes;
  std::string error;
  bool ok() const { return error.empty(); }
};

Request SimpleRequest(std::string_view keyword);  // ZAGENTCONNECT:, ZAGENTADD:, ZAREFRESH:, ZAGETINFO:, ZAGENTGET:
Request DiscoverRequest(const std::string& server_name);
Request ScheduleSetRequest(const std::string& target, const std::vector<std::string>& patterns);
Request AddressSetRequest(const std::string& target, const std::string& server, const std::string& port);

struct MailParameters {
  bool notification = false;
  std::string mail_address;
  std::string smtp_server;
  int smtp_port = 25;
};
Request ParametersSetRequest(const std::string& target, const MailParameters& mail, const std::vector<std::string>& patterns);

struct ErrorTypeRule {
  bool send = false;
  int delay = 0;
  bool send_once = false;
};
struct NotificationSettings {
  bool resolved_mail = false;
  bool ignore_sleep = false;
  std::array<ErrorTypeRule, kErrorTypes> rules{};
};
Request NotificationSetRequest(const std::string& target, const NotificationSettings& settings);

// Tag and value pairs, e.g. {"[AUT]", "1"}; values may not hold "[".
using TaggedValues = std::vector<std::pair<std::string, std::string>>;
Request SmtpSecuritySetRequest(const std::string& target, const TaggedValues& values);
Request ReportSetRequest(const std::string& target, const TaggedValues& values);

struct Identity {
  std::string keyword;
  std::string host_name;
  std::string address;
  std::string location;
  std::string contact;
  std::string mac_address;
  std::string version;
};
// An identity reply: the keyword, six length-prefixed fields and a NUL. nullopt when the reply
// is not one (wrong keyword, a field that runs past the end).
std::optional<Identity> ParseIdentityReply(std::string_view reply, std::string_view keyword);
// The identity as an administrator reads it, one value a line.
std::string DescribeIdentity(const Identity& identity);

// Reassembles an upload: datagrams in arrival order. Complete after a datagram shorter than
// kUploadDatagramBytes; a file whose length is a whole multiple ends with the receiver's quiet wait.
class UploadAssembler {
 public:
  // False once the upload is complete.
  bool Add(std::string_view datagram);
  bool complete() const { return complete_; }
  const std::string& data() const { return data_; }
  std::size_t datagrams() const { return datagrams_; }
  // The agent's "no data file" answer: one datagram holding a single line feed.
  bool no_data_file() const { return datagrams_ == 1 && data_ == "\n"; }

 private:
  std::string data_;
  std::size_t datagrams_ = 0;
  bool complete_ = false;
};

}  // namespace console
