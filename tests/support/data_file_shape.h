#pragma once
// The data file's shape, checked on its bytes: every line ends in CR LF, no other CR or LF stands
// anywhere, and the double quotes of every line pair up. Shared by the tests that feed the monitor
// hostile printer replies.
#include <string>
#include <string_view>

namespace zentari_test {

// "" when the bytes have the shape, else what is wrong and where.
inline std::string data_file_shape_fault(std::string_view bytes) {
  std::size_t line_number = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string_view::npos) return "the last line does not end in CR LF";
    const std::string_view line = bytes.substr(pos, end - pos);
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      return "line " + std::to_string(line_number) + " holds a bare CR or LF";
    }
    std::size_t quotes = 0;
    for (const char c : line) quotes += c == '"' ? 1 : 0;
    if (quotes % 2 != 0) return "line " + std::to_string(line_number) + " has an unpaired quote: " + std::string(line);
    pos = end + 2;
    ++line_number;
  }
  return {};
}

}  // namespace zentari_test
