/*
 * trim and normalise_command share one notion of blank: space, tab, CR and LF.
 */
#include "text.h"

namespace pjlsim {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr std::string_view kPjlBlanks = " \t\r\n";

}  // namespace

std::string_view trim(std::string_view line) { return text::trim(line, kPjlBlanks); }

// A run of blanks becomes one blank only between two non-'=' characters, so blanks on either side
// of '=' vanish. For example, "a =  b c" gives "A=B C".
std::string normalise_command(std::string_view text) {
  std::string out;
  bool pending_blank = false;
  for (char c : trim(text)) {
    if (is_blank(c)) {
      pending_blank = true;
      continue;
    }
    if (c == '=') {
      pending_blank = false;
      out += '=';
      continue;
    }
    if (pending_blank && !out.empty() && out.back() != '=') out += ' ';
    pending_blank = false;
    out += text::ascii_upper(c);
  }
  return out;
}

}  // namespace pjlsim
