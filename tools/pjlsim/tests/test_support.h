#pragma once
// Helpers shared by the simulator's tests: profiles from text, and a connection that replays a
// script of incoming pieces and records what the device wrote (with the virtual time of each write).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "connection.h"
#include "platform/clock.h"
#include "profile.h"

namespace pjlsim::test_support {

inline Profile profile_from(const std::string& text) {
  std::string error;
  auto profile = parse_profile(text, "test.profile", "test", &error);
  EXPECT_TRUE(profile.has_value()) << error;
  return profile ? *profile : Profile{};
}

class ScriptedConnection : public Connection {
 public:
  ScriptedConnection(platform::VirtualClock& clock, std::vector<std::string> incoming)
      : clock_(clock), incoming_(incoming.begin(), incoming.end()) {}

  // One scripted piece per read; after the script the peer has closed the connection.
  long read(char* buffer, std::size_t size, int) override {
    if (incoming_.empty()) return -1;
    std::string& next = incoming_.front();
    const std::size_t n = std::min(size, next.size());
    std::memcpy(buffer, next.data(), n);
    next.erase(0, n);
    if (next.empty()) incoming_.pop_front();
    return static_cast<long>(n);
  }

  bool write(const std::string& bytes) override {
    writes.emplace_back(clock_.monotonic_ms(), bytes);
    return true;
  }

  std::string received() const {
    std::string all;
    for (const auto& write : writes) all += write.second;
    return all;
  }

  std::vector<std::pair<std::int64_t, std::string>> writes;

 private:
  platform::VirtualClock& clock_;
  std::deque<std::string> incoming_;
};

// Serves one scripted connection of `device` on virtual time.
inline std::pair<ConnectionEnd, std::string> serve_script(Device& device, platform::VirtualClock& clock,
                                                          std::vector<std::string> incoming) {
  ScriptedConnection connection(clock, std::move(incoming));
  ConnectionContext context{device, clock, [] { return false; }, nullptr, "test"};
  const ConnectionEnd end = serve_connection(connection, context);
  return {end, connection.received()};
}

}  // namespace pjlsim::test_support
