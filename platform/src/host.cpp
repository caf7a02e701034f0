// Facts about the emulated machine the programs report: its computer name and OS version, read
// from the registry values seeded by initialise_machine, with the host's own facts as fallback.
#include "platform/host.h"

#include <algorithm>
#include <charconv>

#include "host_name.h"
#include "platform/limits.h"
#include "platform/machine_context.h"
#include "platform/registry.h"

namespace platform {
namespace {

constexpr const char* kComputerNameKey = "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
constexpr const char* kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::string cut_to_name_length(std::string name) {
  if (name.size() > kMaxPathChars) name.resize(kMaxPathChars);
  return name;
}

// A decimal number stored as REG_SZ ("19045"); nullopt unless the whole text is a number.
std::optional<unsigned> number_in_text(const std::string& text) {
  unsigned number = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return number;
}

}  // namespace


std::string computer_name(const MachineContext& machine) {
  if (auto registry = machine.open_registry()) {
    if (auto value = (*registry)->get_value(RootKey::LocalMachine, kComputerNameKey, "ComputerName")) {
      std::string name = value->as_string();
      if (!name.empty()) return cut_to_name_length(name);
    }
  }
  return os::upper_case_host_name();
}

OsVersion os_version(const MachineContext& machine) {
  OsVersion version;
  auto opened = machine.open_registry();
  if (!opened) return version;
  Registry& registry = **opened;
  auto dword = [&](const char* name) -> std::optional<unsigned> {
    auto value = registry.get_value(RootKey::LocalMachine, kVersionKey, name);
    if (!value || value->type != ValueType::Dword) return std::nullopt;
    return value->as_dword();
  };
  if (auto major = dword("CurrentMajorVersionNumber")) version.major = *major;
  if (auto minor = dword("CurrentMinorVersionNumber")) version.minor = *minor;
  if (auto build = registry.get_value(RootKey::LocalMachine, kVersionKey, "CurrentBuildNumber")) {
    if (auto number = number_in_text(build->as_string())) version.build = *number;
  }
  return version;
}

}  // namespace platform
