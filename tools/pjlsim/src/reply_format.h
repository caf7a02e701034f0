#pragma once
// The layout of a PJL reply on the back channel: the echo of the command line, CR LF, each value
// line followed by CR LF, then a form feed. The reply-shaping faults of a profile (NUL bytes,
// a missing form feed, line breaks inside values, padding, unsolicited status inside the reply)
// are applied here.
#include <string>
#include <string_view>
#include <vector>

#include "profile.h"

namespace pjlsim {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kFormFeed = '\f';
// The value line a PJL device gives for a variable or category it does not know.
inline constexpr std::string_view kUnknownValue = "\"?\"";

// `status`: the unsolicited status message that the ustatus_in_replies fault puts after the echo.
std::string format_reply(std::string_view echo, const std::vector<std::string>& lines, const Faults& faults,
                         std::string_view status = {});

// The value line with the value_break fault applied: the break, the break text and the break again,
// in the middle of the value (the text after the line's last "=" or TAB, else the whole line).
std::string break_value(std::string_view line, const Faults& faults);

}  // namespace pjlsim
