#pragma once
// The layout of a PJL reply on the back channel: the echo of the command line, CR LF, each value
// line followed by CR LF, then a form feed. The reply-shaping faults of a profile (NUL bytes,
// a missing form feed) are applied here.
#include <string>
#include <string_view>
#include <vector>

#include "profile.h"

namespace pjlsim {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kFormFeed = '\f';
// The value line a PJL device gives for a variable or category it does not know.
inline constexpr std::string_view kUnknownValue = "\"?\"";

std::string format_reply(std::string_view echo, const std::vector<std::string>& lines, const Faults& faults);

}  // namespace pjlsim
