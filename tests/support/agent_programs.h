#pragma once
// Helpers for cross-program tests of the agent service: free UDP ports, the settings key, and
// running a program of the installation with its console output captured.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "platform/udp.h"
#include "support/installation.h"

namespace zentari_test {

inline constexpr const char* kAgentSettingsKey = "Software\\Velmora\\Zentari\\Settings";

// A UDP port nobody holds at this moment.
inline std::uint16_t free_udp_port() {
  auto probe = platform::net::UdpSocket::create();
  if (!probe || !probe->bind(0)) return 0;
  return probe->local_port();
}

struct Captured {
  int exit_code = -1;
  std::string output;
};

// Runs a shell command line with its output captured; every run is bounded by `timeout`.
inline Captured run_captured(const std::string& command_line, int timeout_seconds = 60) {
  Captured result;
  const std::string command = "timeout " + std::to_string(timeout_seconds) + " " + command_line + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return result;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) result.output.append(buffer, got);
  const int status = ::pclose(pipe.release());
  // The wait status of a normal exit carries the exit code in its second byte.
  result.exit_code = (status & 0x7f) == 0 ? (status >> 8) & 0xff : -1;
  return result;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

inline std::string agent_string(const platform::Machine& machine, const std::string& name) {
  const auto registry_owner = platform::registry_or_unavailable(machine.open_registry());
  platform::Registry& registry = *registry_owner;
  auto value = registry.get_value(platform::RootKey::LocalMachine, kAgentSettingsKey, name);
  return value ? value->as_string() : "<absent>";
}

}  // namespace zentari_test
