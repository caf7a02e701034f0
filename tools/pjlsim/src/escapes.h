#pragma once
// The escapes of profile files, and the readable form of raw bytes used in the log.
#include <optional>
#include <string>
#include <string_view>

namespace pjlsim {

// Decodes \t \r \n \f \0 \e (ESC) \s (a blank) \\ and \xHH. Anything else after a backslash, or a
// backslash at the end, is an error described in *error.
std::optional<std::string> decode_escapes(std::string_view text, std::string* error);

// Shows bytes as text: printable ASCII as it is, the usual controls as \r \n \t \f \0 \e, other
// bytes as \xHH; a backslash as \\.
std::string escape_for_log(std::string_view bytes);

}  // namespace pjlsim
