#pragma once
// The scheduler's rule listing: one line per rule with its next due time, then the time chosen.
// Kept where an administrator can read it while "DEBUG"/"Window" is set.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "calendar.h"

namespace scheduler {

// The listing holds at most this many bytes; a longer one is cut.
inline constexpr std::size_t kListingBytes = 8192;

// `keys` in file order, evaluated at `now` (local ticks); `utc_now` is the current UTC time in
// ticks (the listing shows each due time's distance from it); `chosen` the winner's due time.
std::string build_listing(const std::vector<std::string>& keys, Ticks now, Ticks utc_now, std::optional<Ticks> chosen);

}  // namespace scheduler
