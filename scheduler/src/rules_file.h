#pragma once
// The scheduler's rules file ("kalvi.ini"): its settings and its rules, read through the
// machine's INI functions. Every read is bounded: the rule keys by the section buffer, each
// command line and PC_START by the 259 characters of a path.
//
//   [VERSION] Ver=...        required: without it the file is not accepted
//   [DEBUG]   Window=0       non-zero: keep the rule listing where an administrator can read it
//             ErrorDialog=0  non-zero: announce every invalid rule
//   [RULES]   Start=1        non-zero: start PC_START when the scheduler starts
//             <pattern>=<command line> ...
//   [PC_START] start=<command line>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/limits.h"

namespace scheduler {

// The rule keys are read from a buffer of this many bytes (names, each with its NUL, and a final
// NUL); a section beyond it is cut.
inline constexpr std::size_t kRulesBufferBytes = 32768;
// A command line holds at most this many characters.
inline constexpr std::size_t kMaxCommandChars = platform::kMaxPathChars;

inline constexpr const char* kRulesSection = "RULES";

struct RulesFileSettings {
  bool has_version = false;
  int window = 0;
  int error_dialog = 0;
  int start = 1;
  std::string pc_start;
};

// An integer as the INI functions read one: optional blanks and sign, then decimal digits up to
// the first other character; `fallback` when the value is missing or starts with no digit.
// Values beyond the int range are cut to it.
int profile_int(const std::string& text, int fallback);

RulesFileSettings read_rules_settings(const std::string& path);
// Whether the file has "VERSION"/"Ver".
bool has_version(const std::string& path);
// The keys of section RULES in file order ("Start" included), cut to kRulesBufferBytes.
std::vector<std::string> read_rule_keys(const std::string& path);
// The command line of a rule, cut to kMaxCommandChars.
std::string read_rule_command(const std::string& path, const std::string& key);

}  // namespace scheduler
