#pragma once
// The packed blocks of the printers' maintenance and counter items: entries of a two-character
// id, an optional two-character type ("01" is the only type that carries a value), a decimal
// length and that many bytes of value in hexadecimal. The block ends at its text's end or at
// the id "FF".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dovrin {

struct PackedEntry {
  std::string id;          // as written, e.g. "31", "7F", "A0"
  std::string value_text;  // the value in decimal
  std::uint32_t value = 0;
};

// A value wider than 32 bits or not hexadecimal is skipped and reading goes on with the next
// entry; a length that is not a number, or an entry cut by the end of the text, ends the block.
std::vector<PackedEntry> ParsePackedBlock(std::string_view text, bool typed);

}  // namespace dovrin
