#pragma once
// The scheduler's values in the registry, HKEY_LOCAL_MACHINE\Software\velmora\kalvi: "Reload"
// (REG_DWORD, milliseconds) and "debugflag" (REG_DWORD, read and kept; no further effect).
// The key is created when missing and a missing value is written with its default.
#include <cstdint>

namespace platform {
class Registry;
}

namespace scheduler {

inline constexpr const char* kSchedulerKey = "Software\\velmora\\kalvi";

// The reload interval in milliseconds, as the registry holds it (cut to 14 days, raised to the
// scheduler's least interval). Defaults when the registry cannot be used; a value of the wrong
// type is left alone and the default used.
std::int64_t read_reload_interval(platform::Registry& registry);

}  // namespace scheduler
