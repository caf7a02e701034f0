// Date texts of the data files (see date_text.h). Parts are read by their separators, and each
// part's length is checked before its digits are taken.
#include "date_text.h"

#include <ctime>

#include "text_fields.h"

namespace dovrin {
namespace {

constexpr std::size_t kMaxPartChars = 16;

// The characters from `pos` up to one of `stops`, '"' or LF; `pos` moves past the separator.
std::string_view take_part(std::string_view text, std::size_t& pos, std::string_view stops) {
  const std::size_t start = pos;
  while (pos < text.size() && stops.find(text[pos]) == std::string_view::npos && text[pos] != '"' &&
         text[pos] != '\n' && pos - start < kMaxPartChars + 1) {
    ++pos;
  }
  std::string_view part = text.substr(start, pos - start);
  if (pos < text.size()) ++pos;
  return part;
}

}  // namespace

std::int64_t parse_date_text(std::string_view text) {
  std::size_t pos = 0;
  const auto year = take_part(text, pos, "/");
  const auto month = take_part(text, pos, "/");
  const auto day = take_part(text, pos, " ");
  const auto hour = take_part(text, pos, ":");
  const auto minute = take_part(text, pos, ":");
  const auto second = take_part(text, pos, "");
  auto short_part = [](std::string_view part) { return !part.empty() && part.size() <= 2; };
  if (year.size() != 4 || !short_part(month) || !short_part(day) || !short_part(hour) || !short_part(minute) ||
      !short_part(second)) {
    return kInvalidTime;
  }
  std::tm fields{};
  fields.tm_year = decimal_int(year) - 1900;
  const int month_number = decimal_int(month);
  fields.tm_mon = month_number < 1 ? 0 : month_number - 1;
  fields.tm_mday = decimal_int(day);
  fields.tm_hour = decimal_int(hour);
  fields.tm_min = decimal_int(minute);
  fields.tm_sec = decimal_int(second);
  fields.tm_isdst = -1;
  const std::time_t time = std::mktime(&fields);
  return time == static_cast<std::time_t>(-1) ? kInvalidTime : static_cast<std::int64_t>(time);
}

std::string calendar_text(std::int64_t time) {
  if (time == kInvalidTime) return {};
  const std::time_t t = static_cast<std::time_t>(time);
  const std::tm* local = std::localtime(&t);
  if (local == nullptr) return {};
  char buffer[32] = {};
  if (std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Y", local) == 0) return {};
  return buffer;
}

}  // namespace dovrin
