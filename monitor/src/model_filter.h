#pragma once
// Which printers a script line applies to: a list of model names matched against the printer's
// IEEE 1284 device ID text by case-sensitive substring search.
//
//   empty, "*..." or ",..."   every printer
//   "*-A\B"                   every printer whose ID contains neither A nor B
//   "A\B"                     only printers whose ID contains A or B
#include <cstddef>
#include <string_view>

namespace orvek {

inline constexpr std::size_t kMaxFilterNames = 64;
inline constexpr std::size_t kMaxFilterNameChars = 63;

bool model_filter_matches(std::string_view filter, std::string_view device_id);

}  // namespace orvek
