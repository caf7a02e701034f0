// Reading (and seeding) the scheduler's registry values.
#include "scheduler_registry.h"

#include <algorithm>
#include <optional>

#include "platform/registry.h"
#include "scheduler.h"

namespace scheduler {
namespace {

constexpr platform::RootKey kRoot = platform::RootKey::LocalMachine;

// The DWORD value `name`, written with `fallback` when it is missing.
std::uint32_t read_or_seed(platform::Registry& registry, const char* name, std::uint32_t fallback) {
  platform::Result<platform::RegistryValue> value = registry.get_value(kRoot, kSchedulerKey, name);
  if (!value) {
    registry.set_dword(kRoot, kSchedulerKey, name, fallback);
    return fallback;
  }
  if (value->type != platform::ValueType::Dword) return fallback;
  return value->as_dword().value_or(fallback);
}

}  // namespace

std::int64_t read_reload_interval(platform::Registry& registry) {
  if (!registry.create_key(kRoot, kSchedulerKey)) return kDefaultReloadMs;
  const std::int64_t reload = read_or_seed(registry, "Reload", static_cast<std::uint32_t>(kDefaultReloadMs));
  read_or_seed(registry, "debugflag", 0);
  return std::clamp<std::int64_t>(reload, kMinReloadMs, kMaxReloadMs);
}

}  // namespace scheduler
