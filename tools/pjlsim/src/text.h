#pragma once
// Small ASCII text helpers shared by the simulator's parsers.
#include <string>
#include <string_view>

namespace pjlsim {

std::string to_upper(std::string_view text);
// Without leading and trailing blanks and tabs (and CR, LF).
std::string_view trim(std::string_view text);
bool equals_ignoring_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);
// A PJL command text in the form used to compare commands: upper case, words separated by one
// blank, blanks around "=" removed ("set  notifyvmmaintenance = on" -> "SET NOTIFYVMMAINTENANCE=ON").
std::string normalise_command(std::string_view text);

}  // namespace pjlsim
