#pragma once
// The agent's UDP protocol with the management server: keywords, datagram sizes and the fixed
// replies. Datagrams are 8-bit text with length bytes among it; every keyword ends with a colon
// and starts its datagram (case matters).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ravlin::protocol {

inline constexpr std::uint16_t kDefaultCommandPort = 11562;
inline constexpr std::uint16_t kDefaultDiscoveryPort = 11563;

// Receive buffers: one byte more for the terminating NUL.
inline constexpr std::size_t kCommandDatagramBytes = 4096;
inline constexpr std::size_t kDiscoveryDatagramBytes = 1500;
// Replies: identity replies are built in a buffer of this size; the data file travels in
// datagrams of at most kUploadDatagramBytes.
inline constexpr std::size_t kIdentityReplyBytes = 1500;
inline constexpr std::size_t kUploadDatagramBytes = 2048;
// Text fields and work buffers of the agent hold at most this many characters.
inline constexpr std::size_t kWorkBufferChars = 255;
// A discovery request names its server in at most this many characters.
inline constexpr std::size_t kServerNameChars = 255;
// Received length-prefixed fields hold at most this many bytes (the length byte is signed).
inline constexpr std::size_t kMaxFieldBytes = 127;

inline constexpr std::string_view kAgentVersion = "3.2";

inline constexpr std::string_view kGet = "ZAGENTGET:";
inline constexpr std::string_view kScheduleSet = "ZAGENTSCSET:";
inline constexpr std::string_view kAddressSet = "ZAGENTSET:";
inline constexpr std::string_view kParametersSet = "ZAGENTSETALL:";
inline constexpr std::string_view kAdd = "ZAGENTADD:";
inline constexpr std::string_view kConnect = "ZAGENTCONNECT:";
inline constexpr std::string_view kRefresh = "ZAREFRESH:";
inline constexpr std::string_view kGetInfo = "ZAGETINFO:";
inline constexpr std::string_view kNotificationSet = "ZANOTIFICATIONSET:";
inline constexpr std::string_view kSmtpSecuritySet = "ZASMTPSECURITYSET:";
inline constexpr std::string_view kReportSet = "ZAREPORTSET:";
inline constexpr std::string_view kDiscover = "ZAGENTDISCOVER:";

// "OK" and its NUL: 3 bytes.
inline constexpr std::string_view kAcknowledgement{"OK\0", 3};
// The reply to "ZAGENTGET:" when there is no data file.
inline constexpr std::string_view kNoDataFile = "\n";

// Shared files, relative to the agent's folder.
inline constexpr const char* kDataFileName = "Ravlin.dat";
inline constexpr const char* kRulesFileName = "kalvi.ini";
inline constexpr const char* kRulesTempFileName = "Ravlin.tmp";
inline constexpr const char* kMailerIniName = "Dovrin.ini";
// Programs the agent starts.
inline constexpr const char* kCollectCommandLine = "orvek.exe Ravlin";
inline constexpr const char* kSchedulerReloadCommandLine = ".\\kalvi.exe /R";

}  // namespace ravlin::protocol
