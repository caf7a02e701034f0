#include "status_monitor_location.h"

#include "platform/registry.h"

namespace launcher {

std::string status_monitor_program(platform::Registry& registry) {
  const platform::RootKey root = platform::RootKey::LocalMachine;
  const char* key = registry.key_exists(root, kStatusMonitorKey) ? kStatusMonitorKey : kStatusWindowKey;
  if (!registry.key_exists(root, key)) return {};
  auto value = registry.get_value(root, key, "Path");
  if (!value || value->type != platform::ValueType::String) return {};
  std::string folder = value->as_string();
  // A value too long for the buffer cannot be read at all.
  if (folder.size() + 1 > kStatusMonitorFolderBytes) return {};
  return folder + kStatusMonitorProgram;
}

}  // namespace launcher
