#include "reply_format.h"

namespace pjlsim {
namespace {

void append_line(std::string& out, std::string_view line, const Faults& faults) {
  out += line;
  out += kLineEnd;
  if (faults.nul_bytes == NulBytes::AfterLines) out += '\0';
}

}  // namespace

std::string format_reply(std::string_view echo, const std::vector<std::string>& lines, const Faults& faults) {
  std::string out;
  append_line(out, echo, faults);
  for (const auto& line : lines) append_line(out, line, faults);
  if (faults.form_feed) out += kFormFeed;
  if (faults.nul_bytes == NulBytes::AfterReply) out += '\0';
  return out;
}

}  // namespace pjlsim
