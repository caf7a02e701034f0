#pragma once
// The date text of the device data files ("2026/12/08 11:40:48") turned into a calendar time, and
// back into the fixed 24-character calendar text of the reports.
#include <cstdint>
#include <string>
#include <string_view>

namespace dovrin {

inline constexpr std::int64_t kInvalidTime = -1;

// Local calendar time of the text, or kInvalidTime when a part has the wrong length: a
// four-character year, then month, day, hour, minute and second of one or two characters each,
// separated by '/', '/', ' ', ':', ':'. A '"' or a line feed also ends any part.
std::int64_t parse_date_text(std::string_view text);

// "Tue Dec 08 11:40:48 2026" in local time; empty for kInvalidTime.
std::string calendar_text(std::int64_t time);

}  // namespace dovrin
