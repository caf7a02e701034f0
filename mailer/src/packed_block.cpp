// Packed blocks (see packed_block.h).
#include "packed_block.h"

#include "text_fields.h"

namespace dovrin {
namespace {

constexpr std::string_view kEndId = "FF";
constexpr std::string_view kValueType = "01";

}  // namespace

std::vector<PackedEntry> ParsePackedBlock(std::string_view text, bool typed) {
  std::vector<PackedEntry> entries;
  std::size_t pos = 0;
  const std::size_t head = typed ? 6 : 4;
  while (pos + 2 <= text.size()) {
    const std::string_view id = text.substr(pos, 2);
    if (id == kEndId) break;
    if (pos + head > text.size()) break;
    const std::string_view type = typed ? text.substr(pos + 2, 2) : kValueType;
    const std::string_view length_text = text.substr(pos + head - 2, 2);
    if (!all_digits(length_text)) break;
    const std::size_t value_chars = 2 * static_cast<std::size_t>(decimal_int(length_text));
    if (pos + head + value_chars > text.size()) break;
    const std::string_view value_hex = text.substr(pos + head, value_chars);
    pos += head + value_chars;
    if (type != kValueType) continue;
    const auto value = value_chars == 0 ? std::optional<std::uint32_t>(0) : hex_u32(value_hex);
    if (!value) continue;
    entries.push_back({std::string(id), std::to_string(*value), *value});
  }
  return entries;
}

}  // namespace dovrin
