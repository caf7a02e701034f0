/*
 * Converts between profile text and raw bytes. decode_escapes turns backslash escapes into bytes
 * and stops at the first bad one. escape_for_log renders any bytes in a form that decode_escapes
 * turns back into the same bytes.
 */
#include "escapes.h"

#include <cstdio>

namespace pjlsim {
namespace {

// Gives 0 to 15 for a hex digit of either case, or -1, which the \x case treats as a missing
// digit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> decode_escapes(std::string_view text, std::string* error) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A lone backslash at the end is an error, not a literal backslash.
    if (i + 1 >= text.size()) {
      if (error) *error = "a backslash ends the text (write \\\\ for a backslash)";
      return std::nullopt;
    }
    const char code = text[++i];
    switch (code) {
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 'f': out += '\f'; break;
      case '0': out += '\0'; break;
      case 'e': out += '\x1B'; break;
      case 's': out += ' '; break;
      case '\\': out += '\\'; break;
      case 'x': {
        // Both digits are checked against the end of the text: "\x1b" yields byte 27, and i then
        // moves past the two digits.
        const int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          if (error) *error = "\\x needs two hex digits";
          return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        if (error) *error = std::string("unknown escape \\") + code;
        return std::nullopt;
    }
  }
  return out;
}

std::string escape_for_log(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\f': out += "\\f"; break;
      case '\0': out += "\\0"; break;
      case '\x1B': out += "\\e"; break;
      case '\\': out += "\\\\"; break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        // Only bytes 0x20 to 0x7E pass through unchanged, so a space stays a space and is never
        // written as \s.
        if (byte >= 0x20 && byte < 0x7F) {
          out += c;
        } else {
          char hex[5];
          std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
          out += hex;
        }
      }
    }
  }
  return out;
}

}  // namespace pjlsim
