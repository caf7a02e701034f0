#pragma once
// The simulator's own text rules on top of the shared ASCII helpers (platform/text.h): what a
// blank is in a PJL line, and the form in which commands are compared.
#include <string>
#include <string_view>

#include "platform/text.h"

namespace pjlsim {

namespace text = platform::text;

// Without leading and trailing blanks and tabs (and CR, LF).
std::string_view trim(std::string_view text);
// A PJL command text in the form used to compare commands: upper case, words separated by one
// blank, blanks around "=" removed ("set  notifyvmmaintenance = on" -> "SET NOTIFYVMMAINTENANCE=ON").
std::string normalise_command(std::string_view text);

}  // namespace pjlsim
