#pragma once
// Small text helpers of the mailer: cutting lines into fields, removing quotes, the decimal and
// hexadecimal readings the data files need. Every reading is total: text that is not a number
// reads as 0 (decimal) or is refused (hexadecimal), never as an exception.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrin {

// Cuts at every occurrence of `separator`; "a,,b" gives three fields, "" gives one empty field.
std::vector<std::string> split(std::string_view text, char separator);
std::string without_quotes(std::string_view text);
// The lines of a text; a line ends at LF (a CR before it is kept: callers read text-mode data).
std::vector<std::string_view> lines_of(std::string_view text);
// The views would outlive a temporary string.
std::vector<std::string_view> lines_of(std::string&& text) = delete;

// The leading decimal digits (after blanks and an optional sign) as a number, 0 when there are
// none, clamped to the 32-bit range; as C's atoi reads what it can.
long long leading_decimal(std::string_view text);
int decimal_int(std::string_view text);
bool all_digits(std::string_view text);  // non-empty and only 0-9
// The whole text as a hexadecimal number of at most 32 bits; nullopt otherwise.
std::optional<std::uint32_t> hex_u32(std::string_view text);

bool contains(std::string_view text, std::string_view part);
// Replaces the first occurrence of `from`; true when one was found.
bool replace_first(std::string& text, std::string_view from, std::string_view to);

}  // namespace dovrin
