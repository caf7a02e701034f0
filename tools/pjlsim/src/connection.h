#pragma once
// Serves one connection of a simulated printer: reads the byte stream, answers the commands
// and sends unsolicited status, applying the profile's faults.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "device.h"
#include "platform/clock.h"

namespace pjlsim {

// How long one read waits before the loop looks at the stop request and the status timers.
inline constexpr int kPollIntervalMs = 100;
inline constexpr std::size_t kReadChunkBytes = 4096;

// The byte stream of one connection (a TCP stream in the program, a script in tests).
class Connection {
 public:
  virtual ~Connection() = default;
  // Waits at most wait_ms: > 0 bytes read, 0 nothing arrived, -1 the peer closed or failed.
  virtual long read(char* buffer, std::size_t size, int wait_ms) = 0;
  virtual bool write(const std::string& bytes) = 0;
};

// Where the simulator reports what it received and sent (the --log file); may be ignored.
class EventLog {
 public:
  virtual ~EventLog() = default;
  virtual void write(std::string_view line) = 0;
};

enum class ConnectionEnd {
  PeerClosed,   // the client went away
  Dropped,      // the device closed it (drop_after)
  WriteFailed,  // a reply could not be sent
  Stopped,      // the program is stopping
};

struct ConnectionContext {
  Device& device;
  platform::Clock& clock;
  std::function<bool()> stop_requested;
  EventLog* log = nullptr;      // optional
  std::string label;            // the printer's name in log lines
};

ConnectionEnd serve_connection(Connection& connection, const ConnectionContext& context);

}  // namespace pjlsim
