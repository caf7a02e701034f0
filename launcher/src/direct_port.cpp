#include "direct_port.h"

#include <cctype>

namespace launcher {
namespace {

bool is_upper_or_lower(char c, char upper) { return c == upper || c == static_cast<char>(std::tolower(upper)); }

bool starts_without_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (!is_upper_or_lower(text[i], prefix[i])) return false;
  }
  return true;
}

// "LPT1:" and "LPT2:": "L" and "T" in either case, "P" upper case only, the digit 1 or 2, then
// exactly one character that sorts above "9" (the colon).
bool is_parallel_port(std::string_view name) {
  return name.size() == 5 && is_upper_or_lower(name[0], 'L') && name[1] == 'P' && is_upper_or_lower(name[2], 'T') &&
         (name[3] == '1' || name[3] == '2') && static_cast<unsigned char>(name[4]) > '9';
}

// "VMUSB" exactly, or "VMUSB_" and anything after it; letters in either case.
bool is_old_usb_port(std::string_view name) {
  if (!starts_without_case(name, "VMUSB")) return false;
  return name.size() == 5 || name[5] == '_';
}

// "USB" in either case and exactly three digits.
bool is_current_usb_port(std::string_view name) {
  if (name.size() != 6 || !starts_without_case(name, "USB")) return false;
  for (std::size_t i = 3; i < 6; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

}  // namespace

SystemGeneration generation_of(const platform::OsVersion& version) {
  return version.major == 4 && version.minor != 0 ? SystemGeneration::Old : SystemGeneration::Current;
}

bool is_direct_port(std::string_view port_name, SystemGeneration generation) {
  if (is_parallel_port(port_name)) return true;
  return generation == SystemGeneration::Old ? is_old_usb_port(port_name) : is_current_usb_port(port_name);
}

}  // namespace launcher
