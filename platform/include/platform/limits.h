#pragma once
// Observable limits shared by every program of the system.
#include <cstddef>

namespace platform {

// Paths and names hold at most this many characters (one more byte for the terminator).
inline constexpr std::size_t kMaxPathChars = 259;
// Private-profile reads deliver at most this many bytes, terminator included.
inline constexpr std::size_t kProfileBufferSize = 2048;

}  // namespace platform
